#!/usr/bin/env bash
# Installs what is missing, builds the shared library and the example
# programs only (not the tests or benchmarks), and runs the example host
# program in examples/ (its options file tolmir.opt is read from there).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target examples
cd examples
../build/examples/tolmir_example "$@"
