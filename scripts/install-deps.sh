#!/usr/bin/env bash
# Installs with apt-get what a fresh Debian 12 machine lacks for the parts of
# Tolmir named; only packages that are not installed yet are asked for, so a
# second run asks for nothing.
#
#   scripts/install-deps.sh [--for PART[,PART...]]... [--dry-run] [--list]
#
# PART is one of
#   lib     the shared library, its headers and the example programs
#           (compiler, CMake, pkg-config, BLAS)
#   tests   the test suite (GoogleTest, a locale tool, UMFPACK for the
#           umfpack basis method)
#   ampl    the AMPL driver tolmirampl (the AMPL Solver Library)
#   octave  the MEX plug-ins lcptolmir and mcptolmir (Octave, mkoctfile)
#   fuzz    the options fuzz target (clang with its libFuzzer runtime)
#   bench   the benchmarks (Google Benchmark)
#   all     all of them (the default: what scripts/test.sh needs)
# Every part brings lib with it.  --dry-run prints what would be installed
# and installs nothing; --list prints every package of the parts, installed
# or not, and installs nothing; --help prints this.
set -euo pipefail

. "$(dirname "$0")/lib/usage.sh"

# The packages of each part.
declare -A part_packages=(
  [lib]="g++ make cmake pkg-config libblas-dev"
  [tests]="libgtest-dev libgmock-dev locales libumfpack5"
  [ampl]="libamplsolver-dev"
  [octave]="octave liboctave-dev"
  [fuzz]="clang libclang-rt-14-dev"
  [bench]="libbenchmark-dev libeigen3-dev"  # Eigen: the iterative-solver benchmark's peer (headers only)
)
all_parts="lib tests ampl octave fuzz bench"

parts=""
given=0
dry_run=0
list=0
answer_help "$@"
while [ $# -gt 0 ]; do
  case "$1" in
    --for)
      [ $# -ge 2 ] || refuse "--for needs a part"
      parts="$parts ${2//,/ }"; given=1; shift ;;
    --for=*) value="${1#--for=}"; parts="$parts ${value//,/ }"; given=1 ;;
    --dry-run) dry_run=1 ;;
    --list) list=1 ;;
    *) refuse "unknown argument $1" ;;
  esac
  shift
done

[ "$given" = 1 ] || parts=all
[ -n "${parts// /}" ] || refuse "--for needs a part"

# The parts asked for, in the order of all_parts, each once.
wanted=" lib "
for p in $parts; do
  if [ "$p" = all ]; then wanted=" $all_parts "; continue; fi
  [ -n "${part_packages[$p]+set}" ] || refuse "unknown part $p"
  wanted="$wanted$p "
done
selected=""
for p in $all_parts; do
  case "$wanted" in *" $p "*) selected="$selected $p" ;; esac
done

packages=()
for p in $selected; do
  # shellcheck disable=SC2206  # the lists are words
  packages+=(${part_packages[$p]})
done

if [ "$list" = 1 ]; then
  echo "${packages[*]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$dry_run" = 1 ]; then
  echo "install-deps: would install ${missing[*]}"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
