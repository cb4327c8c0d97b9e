#!/bin/sh
# Draws plot.png from the results of the peer benchmark: solve time against n
# for each scalable family (one panel per family), every solver a series of
# its own colour and marker, the legend in a panel of its own.  Solved runs
# are joined by lines; a failed run is a cross, and a run that failed at the
# time cap a triangle on the dashed cap line, both in the colour of their
# series.
#   bench/peers/plot.sh [RESULTS_DIR] [--help]
# RESULTS_DIR (default: the folder results beside this script) holds
# results.csv and results.md; plot.png is written there.  The time cap and
# the run's date and commit are read from results.md (cap 120 s when it does
# not say).  Needs gnuplot (gnuplot-nox) and awk.
# --help prints this and does nothing else.
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/lib/usage.sh"
answer_help "$@"
RESULTS="$HERE/results"
for a in "$@"; do
  case "$a" in
    -*) refuse "unknown option $a" ;;
    *) RESULTS="$a" ;;
  esac
done
CSV="$RESULTS/results.csv"
if [ ! -f "$CSV" ]; then echo "plot.sh: no $CSV" >&2; exit 1; fi
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "plot.sh: gnuplot is not installed (apt-get install gnuplot-nox)" >&2
  exit 1
fi

CAP=""
RUN=""
if [ -f "$RESULTS/results.md" ]; then
  CAP=$(sed -n 's/.*time_limit \([0-9.][0-9.]*\) s.*/\1/p' "$RESULTS/results.md" | head -n 1)
  RUN=$(sed -n '1s/^Run of \(.* at commit [^ ]*\).*/\1/p' "$RESULTS/results.md")
fi
CAP=${CAP:-120}

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# results.csv (quoted fields may hold commas) to one tab-separated line per
# run of a scalable family that ran:
#   family  n  series  class  seconds
# series numbers the solvers in sorted order (the same in every panel);
# class 0 solved, 1 failed, 2 failed at the time cap.  series.gp names the
# families and the series for the plot script.
awk -v cap="$CAP" -v data="$TMP/runs.tsv" -v names="$TMP/series.gp" '
function split_csv(line, f,    n, i, c, field, quoted) {
  n = 0; field = ""; quoted = 0
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (quoted) {
      if (c == "\"" && substr(line, i + 1, 1) == "\"") { field = field c; i++ }
      else if (c == "\"") quoted = 0
      else field = field c
    } else if (c == "\"") quoted = 1
    else if (c == ",") { f[++n] = field; field = "" }
    else field = field c
  }
  f[++n] = field
  return n
}
function quote(s) { gsub(/"/, "\\\"", s); return "\"" s "\"" }
NR == 1 { split_csv($0, head); for (k in head) col[head[k]] = k; next }
{
  sub(/\r$/, "")
  split_csv($0, f)
  family = f[col["family"]]; seconds = f[col["seconds"]]
  if (family !~ /^(obstacle|torsion|journal_bearing|nonlinear_obstacle|random_lcp)$/ || seconds == "") next
  outcome = f[col["outcome"]]
  class = outcome == "solved" ? 0 : (seconds + 0 >= 0.99 * cap ? 2 : 1)
  if (seconds + 0 < 1e-5) seconds = 1e-5
  nrun++
  run_family[nrun] = family; run_n[nrun] = f[col["n"]]; run_solver[nrun] = f[col["solver"]]
  run_class[nrun] = class; run_seconds[nrun] = seconds
  if (!(family in fam_seen)) { fam_seen[family] = 1; fam[++nfam] = family }
  if (!(run_solver[nrun] in sol_seen)) { sol_seen[run_solver[nrun]] = 1; sol[++nsol] = run_solver[nrun] }
}
END {
  for (i = 2; i <= nsol; i++)        # insertion sort: a fixed order of series
    for (j = i; j > 1 && sol[j - 1] > sol[j]; j--) { t = sol[j]; sol[j] = sol[j - 1]; sol[j - 1] = t }
  for (i = 1; i <= nsol; i++) index_of[sol[i]] = i
  for (r = 1; r <= nrun; r++)
    printf "%s\t%s\t%d\t%d\t%s\n", run_family[r], run_n[r], index_of[run_solver[r]], run_class[r], run_seconds[r] > data
  printf "nfamilies = %d\narray families[%d]\n", nfam, nfam > names
  for (i = 1; i <= nfam; i++) printf "families[%d] = %s\n", i, quote(fam[i]) > names
  printf "nseries = %d\narray series[%d]\n", nsol, nsol > names
  for (i = 1; i <= nsol; i++) printf "series[%d] = %s\n", i, quote(sol[i]) > names
}' "$CSV"

if [ ! -s "$TMP/runs.tsv" ]; then echo "plot.sh: no runs of a scalable family in $CSV" >&2; exit 1; fi
# Rows of one series in order of n, so that its line runs left to right.
sort -t "$(printf '\t')" -k1,1 -k3,3n -k2,2n "$TMP/runs.tsv" > "$TMP/runs_sorted.tsv"

# A series without runs of some class in a panel is normal; gnuplot's
# warning about it is dropped, anything else it says is shown.
status=0
gnuplot -c "$HERE/plot.gp" "$TMP/runs_sorted.tsv" "$TMP/series.gp" "$RESULTS/plot.png" "$CAP" "$RUN" \
  2> "$TMP/gnuplot.err" || status=$?
grep -v -e 'Skipping data file with no valid points' -e '^ *$' "$TMP/gnuplot.err" >&2 || true
if [ "$status" != 0 ]; then echo "plot.sh: gnuplot failed ($status)" >&2; exit 1; fi
echo "wrote $RESULTS/plot.png"
