#!/bin/sh
# Checks one script's command line: with --help it prints its usage (naming
# itself) on standard output, exits 0 and starts nothing; with an unknown
# argument it exits 2, prints the usage on standard error and starts
# nothing.  "Starts nothing" is checked with stand-ins, first on the PATH,
# for every program the scripts run to install, configure, build or plot:
# each one that is called writes its name to a log, which must stay empty.
#   check_usage.sh SCRIPT
set -u
script="$1"
name=$(basename "$script")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for program in apt-get sudo dpkg-query cmake ctest make gnuplot clang clang++ git mkoctfile octave-cli; do
  printf '#!/bin/sh\necho %s >> "%s/called"\nexit 97\n' "$program" "$work" > "$work/bin/$program"
  chmod +x "$work/bin/$program"
done
failed=0
fail() { echo "FAIL $name: $1"; failed=1; }

run() {  # run ARGUMENT: the script with that argument, from an empty folder
  rm -f "$work/called"
  (cd "$work" && PATH="$work/bin:$PATH" "$script" "$1" > "$work/out" 2> "$work/err")
  status=$?
  if [ -s "$work/called" ]; then fail "'$1' started $(tr '\n' ' ' < "$work/called")"; fi
}

run --help
[ "$status" = 0 ] || fail "--help ended with status $status: $(cat "$work/err")"
grep -q "$name" "$work/out" || fail "--help printed no usage naming $name: $(cat "$work/out")"
[ -s "$work/err" ] && fail "--help wrote to standard error: $(cat "$work/err")"

run --no-such-option
[ "$status" = 2 ] || fail "an unknown option ended with status $status, not 2"
grep -q -- "--no-such-option" "$work/err" || fail "an unknown option was not named on standard error"
grep -q "$name" "$work/err" || fail "an unknown option printed no usage naming $name: $(cat "$work/err")"
[ -s "$work/out" ] && fail "an unknown option wrote to standard output: $(cat "$work/out")"

[ "$failed" = 0 ] && echo "ok $name"
exit "$failed"
