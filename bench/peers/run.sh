#!/bin/sh
# Builds and runs the peer benchmark; writes results.csv, results.md and
# plot.png (drawn by plot.sh) into bench/peers/results (or the folder given).
#   bench/peers/run.sh [OUTPUT_DIR] [--quick] [--install] [--jobs=N] [--help]
# --install first installs the peers from Debian's packages (needs root or
# sudo); --quick uses smaller sizes (no grids of n = 10^5, random LCPs up
# to 1600); --jobs=N runs N problems at once (each in a process of its own,
# every solver on one thread; default 1).
# --help prints this and does nothing else.  The results record the
# project's commit (git describe, "-dirty" with uncommitted changes).
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
OUT="$HERE/results"
QUICK=""
INSTALL=""
JOBS=1
. "$ROOT/scripts/lib/usage.sh"
answer_help "$@"
OUT_GIVEN=""
for a in "$@"; do
  case "$a" in
    --quick) QUICK="--quick" ;;
    --install) INSTALL=1 ;;
    --jobs=*)
      JOBS="${a#--jobs=}"
      case "$JOBS" in
        ''|*[!0-9]*|0) refuse "--jobs needs a whole number of at least 1, not '$JOBS'" ;;
      esac ;;
    -*) refuse "unknown option $a" ;;
    *)
      if [ -n "$OUT_GIVEN" ]; then refuse "one output folder only ($OUT_GIVEN, then $a)"; fi
      OUT="$a"; OUT_GIVEN="$a" ;;
  esac
done
if [ -n "$INSTALL" ]; then sh "$HERE/install_peers.sh"; fi
TOLMIR_PEERS_COMMIT=$(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo unknown)
export TOLMIR_PEERS_COMMIT
BUILD="${TOLMIR_PEERS_BUILD:-$ROOT/build-peers}"
cmake -S "$HERE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD" -j"$(nproc)" --target peers_bench > /dev/null
# OpenMPI (under PETSc) refuses to start as root unless told.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# One thread per solver: timings compare the algorithms, not the BLAS.
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1
SICONOS_DATA="${TOLMIR_TESTDATA_DIR:-$ROOT/../shared/testdata}/siconos"
mkdir -p "$OUT"
# Progress goes to stderr; stdout carries a line naming each peer run and
# whatever the peers' BLAS prints during it (see README.md).
"$BUILD/peers_bench" "$OUT" $QUICK --jobs "$JOBS" --siconos-dir "$SICONOS_DATA" > "$OUT/peers_stdout.log"
sh "$HERE/plot.sh" "$OUT" || echo "run.sh: the results are written, but no plot was drawn" >&2
