#!/usr/bin/env bash
# Fails when a C++ file does not follow the house style in .clang-format.
# To fix: clang-format -i <file>  (or every file: scripts/check-format.sh --fix)
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
fi
