#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy over every source of the tree, in parallel, from the
# clang build's compile commands (build it first: cmake --preset clang && cmake --build --preset clang).
# A source that passed before is skipped while its text, the headers of the tree it includes and
# .clang-tidy are unchanged (stamps in <build>/tidy-passed/), so a run after a small change is quick.
# Usage: tools/tidy.sh [build-dir]   (JOBS sets the parallelism; TIDY_ALL=1 ignores the stamps)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/clang}
jobs=${JOBS:-$(nproc)}
tidy=${CLANG_TIDY:-clang-tidy}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build the clang preset first"; exit 1; }
stamps="$build/tidy-passed"
mkdir -p "$stamps"
# clang-tidy parses every source on its own includes: the precompiled header the build used, if
# any, is left out of the commands it reads (it would only hide a missing #include; it makes no
# check quicker, every declaration it holds is matched all the same).
db=$build
if grep -q -- '-include-pch' "$build/compile_commands.json"; then
  db=$build/tidy-commands
  mkdir -p "$db"
  sed -E 's# -Winvalid-pch##g; s# -Xclang -include-pch -Xclang [^ ]+ -Xclang -include -Xclang [^ ]+##g' \
    "$build/compile_commands.json" >"$db/compile_commands.json"
fi
[ "${TIDY_ALL:-0}" = 1 ] && rm -f "$stamps"/*

# One line per compiled source of the tree: the source, then the headers of the tree it includes;
# the sources that include the most headers (the slowest to check) first, so that no long check
# starts last and runs alone.
mapfile -t units < <(ninja -C "$build" -t deps | awk -v root="$root/" '
  function flush() { if (line != "") print n, line; line = ""; n = 0 }
  /^[^ ]/ { flush(); next }
  /^ +/ { n++; p = $1; if (index(p, root) == 1 && index(p, root "build/") != 1) line = (line == "" ? p : line " " p) }
  END { flush() }' | sort -s -k1,1nr | cut -d' ' -f2-)

todo=()
keys=()
for u in "${units[@]}"; do
  read -r -a files <<<"$u"
  src=${files[0]}
  case "$src" in *.cpp) ;; *) continue ;; esac
  key=$(cat .clang-tidy "${files[@]}" 2>/dev/null | sha1sum | cut -c1-40)
  [ -e "$stamps/$key" ] && continue
  todo+=("$src")
  keys+=("$key")
done
echo "clang-tidy: ${#todo[@]} of ${#units[@]} sources to check"
[ ${#todo[@]} -eq 0 ] && exit 0

failed="$build/tidy-failed"
rm -f "$failed"
run_one() {  # source key
  local out
  if out=$("$tidy" -p "$db" --quiet "$1" 2>&1); then
    touch "$stamps/$2"
  else
    printf '%s\n' "$out" | grep -v '^[0-9]* warnings\? generated' >&2
    echo "$1" >>"$failed"
  fi
}
export -f run_one
export tidy db stamps failed
for i in "${!todo[@]}"; do printf '%s %s\n' "${todo[$i]}" "${keys[$i]}"; done |
  xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"'
if [ -e "$failed" ]; then
  echo "clang-tidy found problems in:"
  sort "$failed" | sed 's/^/  /'
  exit 1
fi
echo "clang-tidy: clean"
