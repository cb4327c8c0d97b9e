#!/usr/bin/env bash
# Installs what the parts named need (scripts/install-deps.sh), configures a
# build of exactly those parts and builds it.
#
#   scripts/build.sh [--for PART[,PART...]]... [DIR] [-DNAME=VALUE...] [--target TARGET]
#
# PART is lib, tests, ampl, octave, bench or all (the default), as for
# scripts/install-deps.sh: lib alone builds the shared library, its LUSOL
# library, the examples and the options reference; tests, ampl, octave and
# bench add the test suite, tolmirampl, the MEX plug-ins and the benchmarks
# (TOLMIR_BUILD_TESTS, TOLMIR_BUILD_AMPL, TOLMIR_BUILD_OCTAVE,
# TOLMIR_BUILD_BENCH).  DIR is the build folder (default build); -D
# settings go to cmake after the script's own; --target builds one target
# only.  For example, the library and tolmirampl, then their installation:
#   scripts/build.sh --for lib,ampl build-install &&
#     cmake --install build-install --prefix /usr/local
# --help prints this and does nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib/usage.sh
answer_help "$@"
parts=""
dir=""
target=()
settings=()
while [ $# -gt 0 ]; do
  case "$1" in
    --for)
      [ $# -ge 2 ] || refuse "--for needs a part"
      parts="$parts ${2//,/ }"; shift ;;
    --for=*) value="${1#--for=}"; parts="$parts ${value//,/ }" ;;
    --target)
      [ $# -ge 2 ] || refuse "--target needs a target"
      target=(--target "$2"); shift ;;
    -D?*) settings+=("$1") ;;
    -*) refuse "unknown option $1" ;;
    *)
      [ -z "$dir" ] || refuse "one build folder only ($dir, then $1)"
      dir="$1" ;;
  esac
  shift
done
dir=${dir:-build}
[ -n "${parts// /}" ] || parts=all

# The build options of the parts; lib is always built.
declare -A part_option=([tests]=TOLMIR_BUILD_TESTS [ampl]=TOLMIR_BUILD_AMPL
                        [octave]=TOLMIR_BUILD_OCTAVE [bench]=TOLMIR_BUILD_BENCH)
declare -A on=()
for p in $parts; do
  case "$p" in
    all) for q in "${!part_option[@]}"; do on[$q]=1; done ;;
    lib) ;;
    *) [ -n "${part_option[$p]+set}" ] || refuse "unknown part $p (fuzz: scripts/fuzz.sh)"
       on[$p]=1 ;;
  esac
done
options=()
for p in "${!part_option[@]}"; do
  options+=("-D${part_option[$p]}=$([ -n "${on[$p]+set}" ] && echo ON || echo OFF)")
done

deps=(--for lib)
for p in "${!on[@]}"; do deps+=(--for "$p"); done
scripts/install-deps.sh "${deps[@]}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" "${settings[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${target[@]}"
