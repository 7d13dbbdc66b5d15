#!/usr/bin/env bash
# Builds the game and saves a screenshot without any display: SDL's offscreen driver renders real
# frames through EGL on Mesa. Usage: tools/screenshot.sh OUT.png [FRAME] [extra switchback options]
# e.g. tools/screenshot.sh /tmp/demo.png 100 --demo backend
# With --xvfb as the first argument it runs in a real X window under Xvfb instead.
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb=0
if [ "${1:-}" = "--xvfb" ]; then xvfb=1; shift; fi
out=${1:?usage: tools/screenshot.sh [--xvfb] OUT.png [FRAME] [options]}
frame=${2:-100}
shift $(( $# >= 2 ? 2 : 1 ))
bash tools/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
data=$(mktemp -d)
args=(--frames $((frame + 5)) --screenshot "$out" --screenshot-frame "$frame" --data-dir "$data" "$@")
if [ "$xvfb" = 1 ]; then
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1200x2000x24" ./build/release/switchback "${args[@]}"
else
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./build/release/switchback "${args[@]}"
fi
echo "saved $out"
