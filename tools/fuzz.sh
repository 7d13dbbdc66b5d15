#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, address and undefined-behaviour sanitizers) and
# runs each for a given time from its corpus in tests/fuzz/corpus/<target>.
#   tools/fuzz.sh [--keep] [SECONDS] [TARGET...]     default: 60 seconds, every target
# Targets run JOBS at a time (default 2). The corpus in the tree is only read; new inputs go to a
# scratch folder, or with --keep are merged (minimised) into the tree's corpus. A crash, a leak or
# a sanitizer report fails the script and leaves the input under build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
if [ "${1:-}" = --keep ]; then keep=1; shift; fi
seconds=${1:-60}
shift || true
jobs=${JOBS:-2}
cmake --preset fuzz >/dev/null
all=()
for src in tests/fuzz/*_fuzz.cpp; do n=$(basename "$src" _fuzz.cpp); all+=("$n"); done
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
if ! cmake --build --preset fuzz -j "${JOBS:-4}" --target "${targets[@]/#/fuzz_}" >build/fuzz/build.log 2>&1; then
  grep -E 'error|FAILED' build/fuzz/build.log | head -20
  echo "fuzz: the targets did not build (build/fuzz/build.log)"
  exit 1
fi
artifacts=build/fuzz/artifacts
scratch=$(mktemp -d /tmp/sb-fuzz-XXXXXX)
# The targets' own scratch files (the store syncs what it writes: a memory file system is quicker).
files=$(mktemp -d "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo /tmp)/sb-fuzz-files-XXXXXX")
trap 'rm -rf "$scratch" "$files"' EXIT
mkdir -p "$artifacts"

run_one() {
  local t=$1 corpus=tests/fuzz/corpus/$1 out=$scratch/$1
  mkdir -p "$out" "$corpus"
  # -rss_limit_mb and -timeout turn runaway memory and hangs into failures too.
  if TMPDIR=$files build/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$t-" "$out" "$corpus" >"$scratch/$t.log" 2>&1; then
    echo ok >"$scratch/$t.status"
  else
    echo FAILED >"$scratch/$t.status"
  fi
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

failed=0
for t in "${targets[@]}"; do
  status=$(cat "$scratch/$t.status" 2>/dev/null || echo FAILED)
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$scratch/$t.log" | grep -o '[0-9]*$' || echo 0)
  fresh=$(find "$scratch/$t" -type f | wc -l)
  printf 'fuzz %-14s %s: %s executions in %ss, %s new inputs\n' "$t" "$status" "$execs" "$seconds" "$fresh"
  if [ "$status" != ok ]; then
    failed=1
    grep -E 'ERROR|SUMMARY|Test unit written|^    #[0-9]+ ' "$scratch/$t.log" | head -30
  elif [ "$keep" = 1 ] && [ "$fresh" -gt 0 ]; then
    build/fuzz/fuzz_"$t" -merge=1 "tests/fuzz/corpus/$t" "$scratch/$t" >/dev/null 2>&1
  fi
done
exit "$failed"
