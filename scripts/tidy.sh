#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over our sources, warnings as
# errors, from the compile commands of a configured build:
#   scripts/tidy.sh all        every source file under src/ and tests/
#   scripts/tidy.sh [<ref>]    the files changed since <ref> (default: where the branch
#                              left origin/main, else the last commit), and every file
#                              that includes a header changed since then
# The whole tree is about 13 s of CPU a file (364 files); a change is a few files.
# BUILD_DIR (default build) holds compile_commands.json; MV_JOBS files at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
jobs=${MV_JOBS:-$(nproc)}
[ -f "$BUILD_DIR/compile_commands.json" ] || { echo "tidy: no $BUILD_DIR/compile_commands.json; build first" >&2; exit 2; }
command -v clang-tidy >/dev/null || { echo "tidy: clang-tidy is not installed" >&2; exit 2; }

sources() { git ls-files 'src/*.cpp' 'tests/*.cpp'; }
base=${1:-}
if [ -z "$base" ]; then
  base=$(git merge-base HEAD origin/main 2>/dev/null || true)
  if [ -z "$base" ] || [ "$(git rev-parse "$base")" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse -q --verify HEAD~1 || echo all)
  fi
fi
if [ "$base" = all ]; then
  files=$(sources)
else
  echo "tidy: the files changed since $(git rev-parse --short "$base")"
  changed=$(git diff --name-only --diff-filter=d "$base" -- src tests)
  headers=$(printf '%s\n' "$changed" | grep '\.h$' | sed 's|^src/||' || true)
  files=$( {
    printf '%s\n' "$changed" | grep '\.cpp$' || true
    # A changed header is checked in every file that includes it.
    for h in $headers; do
      sources | xargs grep -lF "#include \"$h\"" || true
    done
  } | sort -u)
fi
[ -n "$files" ] || { echo "tidy: no source file to check"; exit 0; }
echo "tidy: $(printf '%s\n' "$files" | wc -l) files, $jobs at a time"
# The tests compile with GCC's precompiled header, which clang cannot read: clang-tidy
# gets the commands without it, and each test includes what it uses.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
python3 - "$BUILD_DIR/compile_commands.json" "$commands/compile_commands.json" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1], encoding="utf-8"))
for e in entries:
    e["command"] = re.sub(r" -Winvalid-pch\b| -include \S*/cmake_pch\.hxx(?!\S)", "", e["command"])
json.dump(entries, open(sys.argv[2], "w", encoding="utf-8"), indent=1)
PY
# clang-tidy counts the warnings it left out (other headers, Qt's) on standard error.
printf '%s\n' $files | xargs -P "$jobs" -n 1 clang-tidy -p "$commands" --quiet --warnings-as-errors='*' \
  2> >(grep -v ' warnings\? generated\.$' >&2)
echo "tidy: clean"
