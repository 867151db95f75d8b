#!/bin/sh
# Runs the README's recipe for a raw data FIFO fed by zcat, as it stands
# there, on four working directories: whole data (the times file, status 0),
# a truncated .gz (zcat's failure named), a times file that cannot be opened
# (diagnostic 9 before the FIFO is read: the writer is ended, the recipe
# does not hang) and a quiet stop (set number 1000: the FIFO is never read).
# Usage: fifo_recipe.sh PROGRAM README EXAMPLE_DIR
set -u
program=$1 readme=$2 examples=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/qortimes-fifo.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The indented block after the marker, without its indent.
awk '
  /<!-- tested by tests\/doc\/fifo_recipe.sh/ { inside = 1; started = 0; next }
  inside && /^    / { started = 1; print substr($0, 5); next }
  inside && started { exit }
' "$readme" > "$work/recipe.sh"
[ -s "$work/recipe.sh" ] || fail "no FIFO recipe found in $readme"

bindir=$(cd "$(dirname "$program")" && pwd)
[ "$(basename "$program")" = qortimes ] || fail "the program must be named qortimes: $program"

gzip -c < "$examples/work/QORST017.raw" > "$work/whole.gz"
size=$(wc -c < "$work/whole.gz")
head -c $((size / 2)) "$work/whole.gz" > "$work/truncated.gz"

# Runs the recipe in a fresh directory of the case; the status, standard
# error and the directory stay for the checks.
run() {
  case_dir="$work/$1"
  mkdir "$case_dir"
  cp "$examples/work/qor.inp" "$case_dir/"
  cp "$work/$2" "$case_dir/data.gz"
  [ -z "${3:-}" ] || (cd "$case_dir" && eval "$3")
  (cd "$case_dir" && PATH="$bindir:$PATH" FOR_DISABLE_STACK_TRACE=1 timeout 60 sh "$work/recipe.sh" \
     >stdout 2>stderr)
  status=$?
  [ "$status" -ne 124 ] || fail "$1: the recipe hung"
  [ ! -s "$case_dir/stdout" ] || fail "$1: unexpected standard output"
  [ ! -e "$case_dir/QORST017.raw" ] || fail "$1: the FIFO is left behind"
}

run whole whole.gz
[ "$status" -eq 0 ] || fail "whole: status $status: $(cat "$case_dir/stderr")"
[ ! -s "$case_dir/stderr" ] || fail "whole: unexpected standard error: $(cat "$case_dir/stderr")"
cmp "$case_dir/times017.dat" "$examples/times017.dat" || fail "whole: the times file differs"

run truncated truncated.gz
[ "$status" -eq 1 ] || fail "truncated: status $status"
grep -q '^zcat failed with status 1: times017.dat may lack blocks$' "$case_dir/stderr" ||
  fail "truncated: zcat's failure is not named: $(cat "$case_dir/stderr")"

run times_file_refused whole.gz 'mkdir times017.dat'
[ "$status" -eq 1 ] || fail "times_file_refused: status $status"
grep -q '^forrtl: severe (9): permission to access file denied, unit 2' "$case_dir/stderr" ||
  fail "times_file_refused: no diagnostic 9: $(cat "$case_dir/stderr")"
grep -q '^qortimes failed with status 9$' "$case_dir/stderr" || fail "times_file_refused: the failure is not named"

run quiet whole.gz "printf 'QOR   ST\n1000\n' > qor.inp"
[ "$status" -eq 1 ] || fail "quiet: status $status"
grep -q '^qortimes stopped quietly, no times file$' "$case_dir/stderr" || fail "quiet: the quiet stop is not named"

echo "ok: the FIFO recipe"
