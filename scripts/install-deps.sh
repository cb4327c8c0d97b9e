#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Tolmir.
# Idempotent: only packages that are not installed yet are passed to apt-get.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev  # the iterative-solver benchmark's peer (headers only, benchmarks only)
  libblas-dev
  locales
  libumfpack5
  libamplsolver-dev
  octave liboctave-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
