#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
MIVORY_FULL_DEPS=1 bash scripts/install-deps.sh
MV_WERROR=1 bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
# ctest hides the output of passing tests; a skipped case says why here.
if grep -h "^SKIP " Testing/Temporary/LastTest.log >Testing/Temporary/Skips.txt 2>/dev/null; then
  echo "Skipped test cases and their reasons:"
  cat Testing/Temporary/Skips.txt
fi
exit $status
