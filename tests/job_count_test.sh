#!/usr/bin/env bash
# cmake/job-count against made-up cgroup trees: the quota of the process's
# own cgroup or of one above it lowers the count, "max" and -1 do not, and
# QOR_JOBS overrides everything. Prints "N passed, N failed".
set -u
script=$(cd "$(dirname "$0")/.." && pwd)/cmake/job-count
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpus=$(nproc)

# row: expected | QOR_JOBS | membership line | file=content ... (paths under the root)
rows=(
  "$cpus||0::/|cgroup.controllers=cpu|cpu.max=max 100000"
  "1||0::/job|cgroup.controllers=cpu|job/cpu.max=50000 100000"
  "2||0::/batch/job|cgroup.controllers=cpu|batch/cpu.max=150000 100000|batch/job/cpu.max=max 100000"
  "1||0::/job|unified/cgroup.controllers=cpu|unified/job/cpu.max=100000 100000"
  "3||1:cpu,cpuacct:/job|cpu,cpuacct/job/cpu.cfs_quota_us=250000|cpu,cpuacct/job/cpu.cfs_period_us=100000"
  "$cpus||1:cpu:/|cpu/cpu.cfs_quota_us=-1|cpu/cpu.cfs_period_us=100000"
  "7|7|0::/job|cgroup.controllers=cpu|job/cpu.max=100000 100000"
)
passed=0 failed=0
for index in "${!rows[@]}"; do
  IFS='|' read -r -a fields <<< "${rows[$index]}"
  root="$work/$index"
  mkdir -p "$root"
  printf '%s\n' "${fields[2]}" > "$root/membership"
  for entry in "${fields[@]:3}"; do
    mkdir -p "$(dirname "$root/tree/${entry%%=*}")"
    printf '%s\n' "${entry#*=}" > "$root/tree/${entry%%=*}"
  done
  mkdir -p "$root/tree"
  got=$(QOR_JOBS="${fields[1]}" QOR_CGROUP_ROOT="$root/tree" QOR_PROC_CGROUP="$root/membership" bash "$script")
  expected=${fields[0]}
  # A quota above the CPUs there are gives the CPUs.
  (( expected > cpus )) && [ -z "${fields[1]}" ] && expected=$cpus
  if [ "$got" = "$expected" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "row $index (${rows[$index]}): got $got, expected $expected"
  fi
done
# taskset narrows what nproc sees, and so the count: one CPU of those this
# test may use.
if command -v taskset >/dev/null; then
  first=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
  got=$(QOR_JOBS= QOR_CGROUP_ROOT="$work/none" taskset -c "$first" bash "$script")
  if [ "$got" = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "taskset -c $first: got $got"; fi
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
