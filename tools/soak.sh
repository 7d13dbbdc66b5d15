#!/usr/bin/env bash
# Many autopilot runs in parallel processes: each process plays RUNS runs headless with its own
# seed and data folder. Reports per process the exit code, the runs played, the error and warning
# lines, and the resident memory (VmRSS) sampled every second: at the first second, at each
# quarter of the process's life and at its end, so a rise that levels off shows as such.
#   tools/soak.sh [PROCESSES] [RUNS] [BINARY]     default: 4 processes, 500 runs, build/release/switchback
# SEED (default 1000) is the first process's seed; the others follow. SAMPLES=FILE also writes
# every sample there ("process second KiB"). Fails when a process exits with an error, misses runs
# or logs an error line.
set -euo pipefail
cd "$(dirname "$0")/.."
procs=${1:-4}
runs=${2:-500}
bin=${3:-build/release/switchback}
seed0=${SEED:-1000}
[ -x "$bin" ] || { echo "soak: no binary at $bin (build the release preset first)"; exit 1; }
work=$(mktemp -d /tmp/sb-soak-XXXXXX)
trap 'rm -rf "$work"' EXIT

declare -a pids samples
for ((p = 0; p < procs; p++)); do
  mkdir -p "$work/$p"
  "$bin" --headless --autoplay --runs "$runs" --seed $((seed0 + p)) --data-dir "$work/$p" \
    --report "$work/$p/report.json" >/dev/null 2>"$work/$p/stderr" &
  pids[p]=$!
  samples[p]=""
done
start=$SECONDS

# Resident memory in KiB of a running process, read without forking.
rss() {
  local line
  while IFS= read -r line; do
    if [[ $line =~ ^VmRSS:[[:space:]]+([0-9]+) ]]; then echo "${BASH_REMATCH[1]}"; return; fi
  done <"/proc/$1/status" 2>/dev/null || true
}

alive=$procs
while [ "$alive" -gt 0 ]; do
  sleep 1
  alive=0
  for ((p = 0; p < procs; p++)); do
    [ -d "/proc/${pids[p]}" ] || continue
    r=$(rss "${pids[p]}")
    # A finished process lingers as a zombie without memory until it is waited for.
    [ -n "$r" ] && [ "$r" -gt 0 ] || continue
    samples[p]+="$r "
    alive=$((alive + 1))
    [ -z "${SAMPLES:-}" ] || echo "$p $((SECONDS - start)) $r" >>"$SAMPLES"
  done
done

failed=0 totalRuns=0 totalErrors=0 totalWarnings=0
printf '%-5s %-5s %-5s %-7s %-8s  %s\n' proc exit runs errors warnings "VmRSS KiB: 1 s, 25%, 50%, 75%, end (max)"
for ((p = 0; p < procs; p++)); do
  code=0
  wait "${pids[p]}" || code=$?
  played=0
  if [ -f "$work/$p/report.json" ]; then
    # The totals' run count (the per-run list is also named "runs", but holds an array).
    played=$(grep -o '"runs": [0-9]*' "$work/$p/report.json" | tail -1 | grep -o '[0-9]*$' || echo 0)
  fi
  errors=$(grep -c '^\[error\]' "$work/$p/stderr" || true)
  warnings=$(grep -c '^\[warning\]' "$work/$p/stderr" || true)
  read -r -a s <<<"${samples[p]}"
  n=${#s[@]}
  max=0
  for v in "${s[@]}"; do [ "$v" -gt "$max" ] && max=$v; done
  if [ "$n" -gt 0 ]; then
    q="${s[0]}, ${s[$((n / 4))]}, ${s[$((n / 2))]}, ${s[$((3 * n / 4))]}, ${s[$((n - 1))]} ($max)"
  else
    q="(ended within a second)"
  fi
  printf '%-5s %-5s %-5s %-7s %-8s  %s\n' "$p" "$code" "$played" "$errors" "$warnings" "$q"
  if [ "$errors" -gt 0 ]; then grep '^\[error\]' "$work/$p/stderr" | sort | uniq -c | head -5; fi
  [ "$code" -eq 0 ] && [ "$played" -eq "$runs" ] && [ "$errors" -eq 0 ] || failed=1
  totalRuns=$((totalRuns + played))
  totalErrors=$((totalErrors + errors))
  totalWarnings=$((totalWarnings + warnings))
done
echo "soak: $procs processes, $totalRuns runs in $((SECONDS - start)) s, $totalErrors error lines, $totalWarnings warning lines"
exit "$failed"
