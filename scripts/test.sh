#!/usr/bin/env bash
# Installs everything (scripts/install-deps.sh --for all), builds every part
# and runs every test: once in an optimised build (build/) and once under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then a
# short run of the options fuzz target.  CI (.ci/run) runs exactly this.
#
#   scripts/test.sh [--help]
#
# --help prints this and does nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/usage.sh
no_arguments "$@"
scripts/install-deps.sh --for all
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLMIR_BUILD_TESTS=ON -DTOLMIR_BUILD_BENCH=ON \
  -DTOLMIR_BUILD_AMPL=ON -DTOLMIR_BUILD_OCTAVE=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTOLMIR_SANITIZE=ON -DTOLMIR_BUILD_TESTS=ON \
  -DTOLMIR_BUILD_BENCH=OFF -DTOLMIR_BUILD_AMPL=ON -DTOLMIR_BUILD_OCTAVE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

# A short run of the options fuzz target (skipped without clang's fuzzer runtime).
scripts/fuzz.sh --short
