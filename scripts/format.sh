#!/usr/bin/env bash
# Formats every C++ source with the project's .clang-format, or with --check
# lists the files that differ from it and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format || command -v clang-format-14)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find src tools tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
if [ "${1:-}" = "--check" ]; then
  # One run over every file; only when it finds something, one run a file
  # to say which.
  if "$fmt" --dry-run --Werror "${files[@]}" >/dev/null 2>&1; then
    echo "format: ${#files[@]} files follow .clang-format"
    exit 0
  fi
  bad=0
  for f in "${files[@]}"; do
    if ! "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1; then echo "not formatted: $f"; bad=1; fi
  done
  [ $bad -eq 0 ] && echo "format: ${#files[@]} files follow .clang-format"
  exit $bad
fi
"$fmt" -i "${files[@]}"
