#!/bin/sh
# Installs the peer solvers the benchmark compares against, from Debian's
# packages: Siconos numerics (lexicographic Lemke, Newton Fischer-Burmeister),
# PETSc with TAO (semismooth and active-set complementarity solvers), and
# gnuplot for the plot (plot.sh).  Run as root (or through sudo).
#   bench/peers/install_peers.sh [--help]
# --help prints this and does nothing else.
set -e
. "$(dirname "$0")/../../scripts/lib/usage.sh"
no_arguments "$@"
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  libsiconos-numerics-dev libpetsc-real-dev gnuplot-nox pkg-config
