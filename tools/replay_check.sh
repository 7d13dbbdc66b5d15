#!/usr/bin/env bash
# Cross-build replay: run records made by one build replay to the same runs on every other build.
#   tools/replay_check.sh [SEEDS] [RUNS] [WEB_SEEDS]    default: 2 seeds x 3 runs, 1 seed on the web
# The release build records SEEDS autopilot sessions of RUNS runs (continues included) that the
# sanitizer, clang and web builds replay; the web build (the page's WebAssembly simulation as a
# Node.js program, frames as fast as they come) records WEB_SEEDS sessions that the desktop builds
# replay; and the record the page itself made in headless Chromium with taps (build/web/shots/
# page-run.sbrun, written by the browser test) replays on the desktop. A missing build is named
# and fails the check; a missing page record is named only (no browser started here). Prints one
# line per pair: the runs that match of all.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-2}
runs=${2:-3}
webSeeds=${3:-1}
work=$(mktemp -d /tmp/sb-replay-check-XXXXXX)
trap 'rm -rf "$work"' EXIT
declare -A binary=([release]=build/release/switchback [asan]=build/asan/switchback [clang]=build/clang/switchback
                   [web]=build/web/switchback_node.js)
for b in release asan clang web; do
  [ -f "${binary[$b]}" ] || { echo "replay check: ${binary[$b]} is missing (build it first)"; exit 1; }
done

run() {  # build args...
  local b=$1
  shift
  if [ "$b" = web ]; then
    node "${binary[web]}" "$@"
  else
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "${binary[$b]}" "$@"
  fi
}

record() {  # build seed
  run "$1" --headless --autoplay --runs "$runs" --seed "$2" --record "$work/$1-$2.sbrun" --data-dir "$work/data-$1-$2" \
    >/dev/null 2>"$work/$1-$2.err" || { echo "replay check: $1 could not record seed $2"; tail -3 "$work/$1-$2.err"; exit 1; }
}

failed=0
pair() {  # from-name to-build runs-per-record record-files...
  local from=$1 to=$2 per=$3 out code matches=0 total=0 f
  shift 3
  for f in "$@"; do
    code=0
    out=$(run "$to" --replay "$f" --headless 2>/dev/null) || code=$?
    total=$((total + per))
    matches=$((matches + $(grep -c '"match":true' <<<"$out" || true)))
    if [ "$code" != 0 ]; then
      failed=1
      echo "replay check: $(basename "$f") on $to exits $code:"
      grep -v '"match":true' <<<"$out" | head -3
    fi
  done
  [ "$matches" = "$total" ] || failed=1
  printf 'replay check: %-7s -> %-7s %s of %s runs match\n' "$from" "$to" "$matches" "$total"
}

start=$(date +%s)
for s in $(seq 1 "$seeds"); do record release "$s"; done
for s in $(seq 1 "$webSeeds"); do record web "$((1000 + s))"; done
for to in asan clang web; do pair release "$to" "$runs" "$work"/release-*.sbrun; done
for to in release asan clang; do pair web "$to" "$runs" "$work"/web-*.sbrun; done
page=build/web/shots/page-run.sbrun
if [ -f "$page" ]; then
  pair page release 1 "$page"
else
  # The browser test writes it; it skips (with its own message) only where no browser starts.
  echo "replay check: no $page (the browser test did not play here): the page's own run was not replayed"
fi
echo "replay check: $(( $(date +%s) - start )) s"
exit "$failed"
