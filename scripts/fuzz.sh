#!/usr/bin/env bash
# Installs what the fuzz target needs (scripts/install-deps.sh --for fuzz:
# clang and its libFuzzer runtime), builds the options fuzz target
# (fuzz/options_fuzz.cpp) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs it from the seed corpus
# fuzz/corpus with the dictionary fuzz/options.dict.
#
#   scripts/fuzz.sh --short          20-second run for the test script; skips
#                                    (status 0) when clang or its fuzzer
#                                    runtime does not work
#   scripts/fuzz.sh [--jobs N] [--runs R] [--time S]
#                                    long run: N workers (default 4), R runs
#                                    per worker (default 250000) or S seconds
#                                    per worker, whichever ends first
#
# A finding (a run longer than 60 s (-timeout) while each solve is capped at
# 0.1 s, sanitizer report, or a claimed solution
# that the harness's own residual rejects) stops the run with a non-zero
# status; the input is written to build-fuzz/findings/.  New corpus entries
# go to build-fuzz/corpus, never into the source tree.  --help prints this
# and does nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/usage.sh
answer_help "$@"

short=0
jobs=4
runs=250000
seconds=0
# count NAME VALUE: VALUE, a whole number of at least 1 (0 for --time too).
count() {
  case "$2" in
    ''|*[!0-9]*) refuse "$1 needs a whole number, not '$2'" ;;
  esac
  if [ "$1" != --time ] && [ "$2" -lt 1 ]; then refuse "$1 needs at least 1"; fi
}
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=1 ;;
    --jobs|--runs|--time)
      [ $# -ge 2 ] || refuse "$1 needs a value"
      count "$1" "$2"
      case "$1" in --jobs) jobs="$2" ;; --runs) runs="$2" ;; --time) seconds="$2" ;; esac
      shift ;;
    *) refuse "unknown argument $1" ;;
  esac
  shift
done

scripts/install-deps.sh --for fuzz

# clang with the libFuzzer runtime (Debian: clang and libclang-rt-14-dev).
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
  > "$probe/probe.cpp"
if ! command -v clang++ >/dev/null 2>&1 ||
   ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz: clang++ with the libFuzzer runtime is not available; skipped"
  exit 0
fi

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLMIR_SANITIZE=ON -DTOLMIR_FUZZ=ON -DTOLMIR_BUILD_TESTS=OFF -DTOLMIR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tolmir_options_fuzz >/dev/null

target="$PWD/$build/fuzz/tolmir_options_fuzz"
mkdir -p "$build/corpus" "$build/findings"
cp -n fuzz/corpus/* "$build/corpus/" 2>/dev/null || true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
common=(-dict="$PWD/fuzz/options.dict" -timeout=60 -max_len=4096
        -artifact_prefix="$PWD/$build/findings/")

if [ "$short" = 1 ]; then
  "$target" "${common[@]}" -max_total_time=20 -print_final_stats=1 "$build/corpus" 2>&1 | tail -n 12
  exit "${PIPESTATUS[0]}"
fi

limits=(-runs="$runs")
[ "$seconds" != 0 ] && limits+=(-max_total_time="$seconds")
cd "$build"
rm -f fuzz-*.log
start=$(date +%s)
status=0
"$target" "${common[@]}" "${limits[@]}" -print_final_stats=1 -jobs="$jobs" -workers="$jobs" corpus || status=$?
end=$(date +%s)
executions=$(for f in fuzz-*.log; do grep '^stat::number_of_executed_units' "$f" | tail -n 1; done |
  awk '{s += $2} END {print s + 0}')
echo "fuzz: $jobs workers, $((end - start)) s, $executions executions in total, status $status"
exit "$status"
