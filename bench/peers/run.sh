#!/bin/sh
# Builds and runs the peer benchmark; writes results.csv, results.md and
# plot.png into bench/peers/results (or the folder given as $1).
#   bench/peers/run.sh [OUTPUT_DIR] [--quick] [--install]
# --install first installs the peers from Debian's packages (needs root or
# sudo); --quick uses smaller sizes (no n = 10^5 obstacle, random LCPs up
# to 1600).
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
OUT="$HERE/results"
QUICK=""
for a in "$@"; do
  case "$a" in
    --quick) QUICK="--quick" ;;
    --install) sh "$HERE/install_peers.sh" ;;
    *) OUT="$a" ;;
  esac
done
BUILD="${TOLMIR_PEERS_BUILD:-$ROOT/build-peers}"
cmake -S "$HERE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD" -j"$(nproc)" --target peers_bench > /dev/null
# OpenMPI (under PETSc) refuses to start as root unless told.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# One thread per solver: timings compare the algorithms, not the BLAS.
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1
SICONOS_DATA="${TOLMIR_TESTDATA_DIR:-$ROOT/../shared/testdata}/siconos"
mkdir -p "$OUT"
# Progress goes to stderr; stdout only carries messages of the peers' BLAS.
"$BUILD/peers_bench" "$OUT" $QUICK --siconos-dir "$SICONOS_DATA" > "$OUT/peers_stdout.log"
