#!/bin/sh
# Runs the README's batch file for many data sets, as it stands there, under
# wine's cmd on four sets: two that write their times file (one named with a
# blank, an ampersand, an exclamation mark, a percent sign and parentheses),
# one that fails (no control file: diagnostic 24) and one that stops quietly
# (set number 1000).
# Usage: many_sets_cmd.sh PROGRAM.exe README EXAMPLE_DIR
set -u
program=$1 readme=$2 examples=$3
command -v wine >/dev/null 2>&1 || { echo "FAIL: wine is missing"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qortimes-cmd.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The indented block after the marker, without its indent, in CR LF lines; a
# blank line inside the block belongs to it.
awk '
  index($0, "<!-- tested by tests/doc/many_sets_cmd.sh: qortimes-sets.cmd -->") == 1 { inside = 1; next }
  inside && /^    / { while (blanks > 0) { printf "\r\n"; blanks-- } started = 1; printf "%s\r\n", substr($0, 5); next }
  inside && started && /^$/ { blanks++; next }
  inside && started { exit }
' "$readme" >"$work/qortimes-sets.cmd"
[ -s "$work/qortimes-sets.cmd" ] || fail "no batch file found in $readme"

odd="$work/sets/a b&c!d%e(f)"
mkdir -p "$work/sets/fails" "$work/sets/quiet" "$work/sets/plain" "$odd"
cp "$examples/work/"* "$work/sets/plain/"
cp "$examples/work/"* "$odd/"
printf 'ABCxyzDE\r\n1000\r\n' >"$work/sets/quiet/qor.inp"
# An earlier run's times file, which must not hide the quiet stop.
cp "$examples/times017.dat" "$work/sets/quiet/times017.dat"

bindir=$(cd "$(dirname "$program")" && pwd)
[ "$(basename "$program")" = qortimes.exe ] || fail "the program must be named qortimes.exe: $program"
(cd "$work" && WINEDEBUG=-all WINEPATH="$(winepath -w "$bindir")" \
  wine cmd /c qortimes-sets.cmd >stdout 2>stderr </dev/null)
status=$?
tr -d '\r' <"$work/stderr" >"$work/stderr.lf"
cat "$work/stderr.lf"

for dir in "$work/sets/plain" "$odd"; do
  cmp "$dir/times017.dat" "$examples/times017.dat" || fail "no correct times file in $dir"
done
[ ! -e "$work/sets/quiet/times017.dat" ] || fail "the earlier times file of the quiet set is still there"
[ "$status" -eq 2 ] || fail "the batch file exited with $status, expected 2: two sets went wrong"
# The lines of the batch file, in the order the folders came; the
# diagnostic line of the failing set comes before its own.
grep -v '^forrtl: ' "$work/stderr.lf" | sort >"$work/named"
printf '%s\n' 'sets\fails: failed with status 24, exit code -1073741800' \
  'sets\quiet: stopped quietly, no times file' >"$work/expected"
cmp "$work/named" "$work/expected" || fail "the sets named are not the failing and the quiet one"
fails_dir=$(winepath -w "$work/sets/fails")
grep -qxF "forrtl: severe (24): end-of-file during read, unit 1, file $fails_dir\\qor.inp" "$work/stderr.lf" ||
  fail "no diagnostic of the failing set"
[ "$(grep -c . "$work/stderr.lf")" -eq 3 ] || fail "other lines on standard error (a traceback?)"
[ ! -s "$work/stdout" ] || fail "unexpected standard output: $(cat "$work/stdout")"
echo "ok: the batch file"
