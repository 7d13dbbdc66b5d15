#!/usr/bin/env bash
# Installs what is missing, builds the optimised and the sanitizer builds and runs every test in
# both (the format check among them), builds the clang preset (-Wshadow) and runs clang-tidy, then
# builds the web page and plays it in a headless browser; last, records of every build replay on
# the others.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
jobs=${JOBS:-$(nproc)}
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
# The readers of outside input under the fuzzer from the corpus in the tree, and the store under
# SIGKILL while the pilot saves: short versions of tools/fuzz.sh and tools/crash_test.sh.
JOBS=$jobs bash tools/fuzz.sh "${FUZZ_SECONDS:-15}"
bash tools/crash_test.sh "${CRASH_KILLS:-60}"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"
JOBS="$jobs" bash tools/tidy.sh build/clang
# The web build, played in headless Chromium as a phone.
JOBS=$jobs bash tools/web.sh test
# Run records made by each build replay to the same runs on the others (a sample; about a minute).
bash tools/replay_check.sh
