#!/bin/sh
# Runs the README's recipes for many data sets, as they stand there, on five
# sets: two that write their times file (one with a quote and a blank in its
# name, one with a line end), one whose raw data file ends in the middle of a
# block (status 0 and a times file too), one that fails (no control file:
# diagnostic 24) and one that stops quietly (set number 1000). Then the
# README's jq lines read the run report that the recipe kept.
# Usage: many_sets_recipes.sh PROGRAM README EXAMPLE_DIR [xargs|parallel]
set -u
program=$1 readme=$2 examples=$3 recipe=${4:-xargs}
case $recipe in
  xargs) marker_index=1 ;;
  parallel) marker_index=2
    if ! command -v parallel >/dev/null 2>&1; then echo "GNU parallel is not installed"; exit 77; fi ;;
  *) echo "unknown recipe $recipe"; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/qortimes-sets.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The indented block after the n-th "tested by" marker, without its indent.
block() {
  awk -v want="$1" '
    /<!-- tested by tests\/doc\/many_sets_recipes.sh/ { seen++; inside = (seen == want); started = 0; next }
    inside && /^    / { started = 1; print substr($0, 5); next }
    inside && started && !/^$/ { exit }
    inside && started && /^$/ { exit }
  ' "$readme"
}
block "$marker_index" > "$work/recipe.sh"
[ -s "$work/recipe.sh" ] || fail "no $recipe recipe found in $readme"
block 3 > "$work/report-lines.sh"
grep -q '^jq ' "$work/report-lines.sh" || fail "no jq lines found in $readme"

quoted="$work/sets/it's a set"
newline="$work/sets/two
lines"
mkdir -p "$work/sets/fails" "$work/sets/quiet" "$work/sets/cut" "$quoted" "$newline"
cp "$examples/work/"* "$quoted/"
cp "$examples/work/"* "$newline/"
cp "$examples/work/qor.inp" "$work/sets/cut/"
# Whole blocks, then part of the next one's value rows.
head -c 5200 "$examples/work/QORST017.raw" > "$work/sets/cut/QORST017.raw"
printf 'ABCxyzDE\n1000\n' > "$work/sets/quiet/qor.inp"
# An earlier run's times file, which must not hide the quiet stop.
cp "$examples/times017.dat" "$work/sets/quiet/times017.dat"

bindir=$(cd "$(dirname "$program")" && pwd)
[ "$(basename "$program")" = qortimes ] || fail "the program must be named qortimes: $program"
(cd "$work" && PATH="$bindir:$PATH" HOME="$work" sh recipe.sh >stdout 2>stderr)
status=$?

cat "$work/stderr"
for dir in "$quoted" "$newline"; do
  cmp "$dir/times017.dat" "$examples/times017.dat" || fail "no correct times file in $dir"
done
[ ! -e "$work/sets/quiet/times017.dat" ] || fail "the earlier times file of the quiet set is still there"
grep -q 'forrtl: severe (24): end-of-file during read' "$work/stderr" || fail "no diagnostic of the failing set"
! grep -q '^Image ' "$work/stderr" || fail "a traceback despite FOR_DISABLE_STACK_TRACE"

case $recipe in
  xargs)
    [ "$status" -eq 123 ] || fail "xargs exited with $status, expected 123"
    grep -q '^sets/fails: failed with status 24$' "$work/stderr" || fail "the failing set is not named"
    grep -q '^sets/quiet: stopped quietly, no times file$' "$work/stderr" || fail "the quiet set is not named"
    [ "$(grep -c '^sets/' "$work/stderr")" -eq 2 ] || fail "a set that succeeded is named as failed"
    [ ! -s "$work/stdout" ] || fail "unexpected standard output"
    ;;
  parallel)
    [ "$status" -eq 2 ] || fail "parallel exited with $status, expected 2: two sets went wrong"
    log="$work/qortimes.joblog"
    [ -f "$log" ] || fail "no job log"
    cat "$log"
    # Columns: Seq Host Starttime JobRuntime Send Receive Exitval Signal Command.
    awk -F '\t' 'NR > 1 && $7 != 0 { print $9 }' "$log" > "$work/failed"
    grep -q 'sets/fails' "$work/failed" || fail "the job log does not show the failing set"
    grep -q 'sets/quiet' "$work/failed" || fail "the job log does not show the quiet set"
    [ "$(wc -l < "$work/failed")" -eq 2 ] || fail "the job log shows a set that succeeded as failed"
    grep -q 'sets/quiet: stopped quietly, no times file' "$work/stderr" || fail "the quiet set is not named"
    ;;
esac
# The run report: one line per set, and the README's jq lines find the
# failed set, the cut one and the quiet one.
report="$work/qortimes-report.jsonl"
[ -f "$report" ] || fail "the recipe kept no run report"
[ "$(wc -l < "$report")" -eq 5 ] || fail "the report does not hold one line per set: $(cat "$report")"
if ! command -v jq >/dev/null 2>&1; then echo "jq is not installed: its lines are not tried"; exit 77; fi
(cd "$work" && sh report-lines.sh > jq-output 2>&1) || fail "the jq lines failed: $(cat "$work/jq-output")"
printf '%s\n' "$work/sets/fails: severe 24, status 24" \
  "$work/sets/cut: $(grep -c . "$work/sets/cut/times017.dat") records, cap false, mid-block true" \
  "$work/sets/quiet: set_number_out_of_range, open failure 43, system error 0" > "$work/jq-expected"
cmp "$work/jq-output" "$work/jq-expected" || fail "the jq lines give: $(cat "$work/jq-output")"
echo "ok: the $recipe recipe"
