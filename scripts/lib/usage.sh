# Command-line helpers shared by the project's scripts; sourced (POSIX sh),
# never run.  The usage of a script is the comment block at its top, from
# its second line to the first line that is not a comment.
#   usage                print that usage on standard output
#   refuse TEXT          print "<script>: TEXT" and the usage on standard
#                        error and exit with status 2
#   answer_help ARGS...  when one of ARGS is --help or -h: print the usage
#                        and exit with status 0 (before anything is started)
#   no_arguments ARGS... for a script that takes none: answer_help, then
#                        refuse any argument
usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; }
refuse() { echo "$(basename "$0"): $1" >&2; usage >&2; exit 2; }
answer_help() {
  for tolmir_argument in "$@"; do
    case "$tolmir_argument" in -h|--help) usage; exit 0 ;; esac
  done
}
no_arguments() {
  answer_help "$@"
  if [ $# -gt 0 ]; then refuse "unknown argument $1"; fi
}
