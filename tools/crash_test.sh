#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments while the autopilot plays many short runs (each
# lost run saves the progress), and checks after every kill that the store still parses cleanly
# and that no save that had reached the disk was lost.
#   tools/crash_test.sh [KILLS] [BINARY]        default: 200 kills, build/release/switchback
# One data folder serves the whole test, so progress accumulates from kill to kill. While the game
# runs, the store file is read over and over: every version seen there is a finished save (writes
# go through a temporary file and a rename). Gems and the best score only grow under the pilot, so
# after a kill the store must hold at least the largest values seen before it. Half the kills wait
# for a write to start and land inside it; a kill that leaves the temporary file behind landed
# inside a write, and the next start must discard it quietly.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-200}
bin=${2:-build/release/switchback}
[ -x "$bin" ] || { echo "crash test: no binary at $bin (build the release preset first)"; exit 1; }
data=$(mktemp -d /tmp/sb-crash-XXXXXX)
trap 'rm -rf "$data"' EXIT
store=$data/prefs.json

gems=0 best=0          # the largest values seen in a finished save so far
seen=0 midwrite=0 lost=0 bad=0
last=""
RANDOM=${CRASH_SEED:-$$}

# Reads the store as it is on disk now (no process forked: this runs in a tight loop).
observe() {
  local text="" g b
  [ -f "$store" ] || return 0
  IFS= read -r -d '' text <"$store" || true
  [ -n "$text" ] || return 0
  if [ "$text" != "$last" ]; then seen=$((seen + 1)); last=$text; fi
  g=0 b=0
  [[ $text =~ \"GEM\":\ ([0-9]+) ]] && g=${BASH_REMATCH[1]}
  [[ $text =~ \"BEST\":\ ([0-9]+) ]] && b=${BASH_REMATCH[1]}
  if [ "$g" -gt "$gems" ]; then gems=$g; fi
  if [ "$b" -gt "$best" ]; then best=$b; fi
}

for ((i = 1; i <= kills; i++)); do
  "$bin" --headless --autoplay --runs 1000000 --seed "$i" --data-dir "$data" >/dev/null 2>"$data/stderr" &
  pid=$!
  # After 20 ms to about 1 s, long enough for several lost runs (and saves). Every other kill
  # waits, from a random moment on, for a write to begin (its temporary file to appear) and
  # lands inside it.
  delay=$((20 + RANDOM % 1000))
  end=$((${EPOCHREALTIME/./} / 1000 + delay))
  while [ "$((${EPOCHREALTIME/./} / 1000))" -lt "$end" ]; do observe; done
  if ((i % 2 == 0)); then
    until [ -e "$store.tmp" ] || [ "$((${EPOCHREALTIME/./} / 1000))" -gt "$((end + 3000))" ]; do :; done
  fi
  kill -KILL "$pid" 2>/dev/null || { echo "crash test: the game ended by itself before kill $i"; cat "$data/stderr"; exit 1; }
  wait "$pid" 2>/dev/null || true
  if grep -q '^\[\(warning\|error\)\]' "$data/stderr"; then
    echo "crash test: kill $i: the game logged a fault before it was killed:"; grep '^\[\(warning\|error\)\]' "$data/stderr" | head -5
    bad=$((bad + 1))
  fi
  [ -e "$store.tmp" ] && midwrite=$((midwrite + 1))

  # The store parses cleanly: --print-prefs reads it (only reads) and warns about any flaw.
  if ! json=$("$bin" --print-prefs --data-dir "$data" 2>"$data/print-stderr"); then
    echo "crash test: kill $i: --print-prefs failed"; bad=$((bad + 1))
  fi
  if grep -q '^\[\(warning\|error\)\]' "$data/print-stderr" || compgen -G "$store.corrupt-*" >/dev/null; then
    echo "crash test: kill $i: the store is damaged:"; cat "$data/print-stderr"; ls "$data"
    bad=$((bad + 1))
  fi
  g=0 b=0
  [[ $json =~ \"GEM\":\ ([0-9]+) ]] && g=${BASH_REMATCH[1]}
  [[ $json =~ \"BEST\":\ ([0-9]+) ]] && b=${BASH_REMATCH[1]}
  if [ "$g" -lt "$gems" ] || [ "$b" -lt "$best" ]; then
    echo "crash test: kill $i: a finished save was lost (GEM $g after $gems was on disk, BEST $b after $best)"
    lost=$((lost + 1))
  fi
  observe
done

# The next start after all this: a leftover temporary file is discarded, nothing is set aside.
"$bin" --headless --frames 1 --data-dir "$data" >/dev/null 2>"$data/stderr" || bad=$((bad + 1))
if grep -q '^\[\(warning\|error\)\]' "$data/stderr"; then cat "$data/stderr"; bad=$((bad + 1)); fi

echo "crash test: $kills kills ($midwrite inside a write), $seen saves seen on disk, GEM $gems BEST $best at the end;" \
     "$lost lost saves, $bad damaged stores or fault lines"
[ "$lost" -eq 0 ] && [ "$bad" -eq 0 ]
