#!/usr/bin/env bash
# Installs what is missing, builds, and runs the example host program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build
cd examples
../build/examples/tolmir_example "$@"
