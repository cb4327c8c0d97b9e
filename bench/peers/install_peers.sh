#!/bin/sh
# Installs the peer solvers the benchmark compares against, from Debian's
# packages: Siconos numerics (lexicographic Lemke, Newton Fischer-Burmeister),
# PETSc with TAO (semismooth and active-set complementarity solvers), and
# gnuplot for the plot.  Run as root (or through sudo).
set -e
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  libsiconos-numerics-dev libpetsc-real-dev gnuplot-nox pkg-config
