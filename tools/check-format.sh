#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as .clang-format says; lists the files
# that are not (fix them with clang-format -i). Exit status 1 when any is off.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
fi
# One run over every file; each unformatted spot is reported as "FILE:LINE:COL: error: ...".
report=$("$format" --dry-run --Werror "${files[@]}" 2>&1 || true)
mapfile -t bad < <(printf '%s\n' "$report" | grep -E '^[^ ]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "${#files[@]} files formatted"
