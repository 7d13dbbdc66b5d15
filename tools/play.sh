#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window (extra arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/switchback "$@"
