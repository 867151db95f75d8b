#!/usr/bin/env bash
# Runs the README's Slurm recipe, as it stands there (with K = 5 sets per
# task), on a single-node cluster of its own: munged, slurmctld and slurmd
# with a minimal slurm.conf in a temporary directory, started here and
# stopped by their process ids. Twelve sets make three array tasks of 5, 5
# and 2 sets; the seventh set fails (a set number that is no number: 59) and
# the ninth stops quietly (set number 1000). Checks every times file, each
# task's log byte for byte, and each task's exit code as Slurm recorded it.
# Runs as root (slurmd starts the jobs), and submits as the user nobody;
# needs slurm-wlm and munge.
# Usage: slurm_recipe.sh PROGRAM README EXAMPLE_DIR
set -euo pipefail
program=$(realpath "$1") readme=$2 examples=$3
for tool in munged slurmctld slurmd sbatch squeue scontrol sinfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (slurm-wlm, munge)" >&2; exit 1; }
done
[ "$(id -u)" = 0 ] || { echo "FAIL: the Slurm test needs root, to start slurmd" >&2; exit 1; }
[ "$(basename "$program")" = qortimes ] || { echo "FAIL: the program must be named qortimes: $program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qortimes-slurm.XXXXXX")
chmod 755 "$work"
daemons=()
cleanup() {
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/cluster/*.log; do echo "== $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}

# The indented block after the marker that names it, without its indent.
block() {
  awk -v want="<!-- tested by tests/doc/slurm_recipe.sh: $1 -->" '
    index($0, want) == 1 { inside = 1; next }
    inside && /^    / { started = 1; print substr($0, 5); next }
    inside && started { exit }
  ' "$readme"
}
mkdir "$work/run"
block "the submission" >"$work/run/submit.sh"
block "qortimes-sets.sh" >"$work/run/qortimes-sets.sh"
[ -s "$work/run/submit.sh" ] && [ -s "$work/run/qortimes-sets.sh" ] || fail "no Slurm recipe in $readme"
grep -qx 'k=100' "$work/run/submit.sh" || fail "the submission does not set k=100"
sed -i 's/^k=100$/k=5/' "$work/run/submit.sh"

# The cluster: one node, this machine, on two free ports.
cluster=$work/cluster
mkdir -p "$cluster/state" "$cluster/spool"
host=$(hostname -s)
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("", 0))
print(*(x.getsockname()[1] for x in s))')
dd if=/dev/urandom of="$cluster/munge.key" bs=1024 count=1 status=none
chmod 600 "$cluster/munge.key"
cat >"$cluster/slurm.conf" <<EOF
ClusterName=qortimes-test
SlurmctldHost=$host
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$cluster/munge.socket
CredType=cred/munge
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=600
NodeName=$host CPUs=2 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$cluster/slurm.conf
munged --foreground --force --socket="$cluster/munge.socket" --key-file="$cluster/munge.key" \
  --pid-file="$cluster/munged.pid" --log-file="$cluster/munged.log" --seed-file="$cluster/munged.seed" \
  >"$cluster/munged.out.log" 2>&1 &
daemons+=($!)
for _ in $(seq 50); do [ -S "$cluster/munge.socket" ] && break; sleep 0.1; done
[ -S "$cluster/munge.socket" ] || fail "munged did not start"
slurmctld -D -f "$SLURM_CONF" >"$cluster/slurmctld.out.log" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >"$cluster/slurmd.out.log" 2>&1 &
daemons+=($!)
for _ in $(seq 100); do
  [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
  sleep 0.3
done
[ "$(sinfo -h -o %T 2>/dev/null)" = idle ] || fail "the node did not come up: $(sinfo 2>&1)"

# Twelve sets; the seventh fails, the ninth stops quietly.
for i in $(seq -w 0 11); do
  mkdir -p "$work/run/sets/set$i"
  cp "$examples/work/"* "$work/run/sets/set$i/"
done
printf 'QOR   ST\nx5\n' >"$work/run/sets/set06/qor.inp"
printf 'QOR   ST\n1000\n' >"$work/run/sets/set08/qor.inp"
cp "$examples/times017.dat" "$work/run/sets/set08/"   # an earlier run's

# Submitted by an ordinary user, as on a real cluster: slurmd runs the tasks
# as that user.
chown -R nobody:nogroup "$work/run"
cd "$work/run"
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/run" PATH="$(dirname "$program"):$PATH" \
  bash submit.sh >submit.out 2>&1 || fail "the submission failed: $(cat submit.out)"
job=$(sed -n 's/^Submitted batch job \([0-9]*\)$/\1/p' submit.out)
[ -n "$job" ] || fail "no job id: $(cat submit.out)"
for _ in $(seq 600); do
  [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
  sleep 0.2
done
[ -z "$(squeue -h -j "$job")" ] || fail "the job array did not end: $(squeue)"

# Each task's exit code as Slurm recorded it: the second task failed.
codes=$(scontrol -o show job "$job" | sed -n 's/.*ArrayTaskId=\([0-9]*\) .* ExitCode=\([0-9:]*\) .*/\1 \2/p' | sort -n)
[ "$codes" = $'0 0:0\n1 1:0\n2 0:0' ] || fail "the tasks' exit codes: $codes"

printf '' >expected-0.log
printf 'forrtl: severe (59): list-directed I/O syntax error, unit 1, file %s\r\r\nsets/set06: failed with status 59\nsets/set08: stopped quietly, no times file\n' \
  "$work/run/sets/set06/qor.inp" >expected-1.log
printf '' >expected-2.log
for task in 0 1 2; do
  cmp "qortimes-${job}_$task.log" "expected-$task.log" ||
    fail "the log of task $task: $(od -c "qortimes-${job}_$task.log" | head -n 20)"
done
for i in $(seq -w 0 11); do
  case $i in
    06) [ ! -e sets/set06/times017.dat ] || fail "set06 has a times file" ;;
    08) [ ! -e sets/set08/times017.dat ] || fail "the earlier times file of set08 is still there" ;;
    *) cmp "sets/set$i/times017.dat" "$examples/times017.dat" || fail "set$i: no correct times file" ;;
  esac
done
echo "ok: the Slurm recipe, job $job: 12 sets in 3 tasks, the failing and the quiet set named"
