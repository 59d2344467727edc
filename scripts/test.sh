#!/usr/bin/env bash
# Installs what is missing, builds, runs clang-tidy on the changed files and every test. Tests that show windows
# run on a private X display with a window manager (scripts/with-display.sh);
# the others on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
MIVORY_FULL_DEPS=1 bash scripts/install-deps.sh
bash scripts/check-format.sh
MV_WERROR=1 bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
# clang-tidy, warnings as errors, on the files the change touches (MV_TIDY_BASE:
# a branch or commit to compare with, or "all").
BUILD_DIR=$BUILD_DIR bash scripts/tidy.sh ${MV_TIDY_BASE:-}
root=$(pwd)
cd "$BUILD_DIR"
status=0
QT_QPA_PLATFORM=offscreen "$root/scripts/with-display.sh" \
  ctest --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee ctest-output.txt || status=$?
# ctest hides the output of passing tests; a skipped case says why here.
if grep -h "^SKIP " Testing/Temporary/LastTest.log >Testing/Temporary/Skips.txt 2>/dev/null; then
  echo "Skipped test cases and their reasons:"
  cat Testing/Temporary/Skips.txt
fi
# The time each label took, so that a slow folder or window test is seen.
if grep -q "^Label Time Summary" ctest-output.txt; then
  echo "Time per label (seconds of test time, summed over the label's tests):"
  sed -n '/^Label Time Summary/,/^$/p' ctest-output.txt | tail -n +2
fi
exit $status
