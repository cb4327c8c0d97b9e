#!/usr/bin/env bash
# Installs what the library needs (scripts/install-deps.sh --for lib: the
# compiler, CMake, pkg-config and BLAS), builds the shared library and the
# example programs only, in build-example/ (no tests, benchmarks, AMPL
# driver or plug-ins), and runs the example host program
# examples/tolmir_example.c in examples/.
#
#   scripts/run-example.sh [OPTIONS_FILE]
#
# The example reads its options from OPTIONS_FILE, by default
# examples/tolmir.opt.  --help prints this and does nothing else.
set -euo pipefail
. "$(dirname "$0")/lib/usage.sh"
answer_help "$@"

options=()
for a in "$@"; do
  case "$a" in
    -*) refuse "unknown option $a" ;;
    *)
      [ ${#options[@]} -eq 0 ] || refuse "one options file only"
      [ -f "$a" ] || refuse "no options file $a"
      options=("$(cd "$(dirname "$a")" && pwd)/$(basename "$a")") ;;
  esac
done

cd "$(dirname "$0")/.."
scripts/build.sh --for lib build-example --target examples
cd examples
../build-example/examples/tolmir_example "${options[@]}"
