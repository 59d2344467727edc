#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR). With CI=true or MV_WERROR=1
# compiler warnings are errors. MV_JOBS limits parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
WERROR=OFF
if [ "${CI:-}" = true ] || [ "${MV_WERROR:-0}" = 1 ]; then
  WERROR=ON
fi
if [ ! -f "$BUILD_DIR/build.ninja" ] || ! grep -qx "MV_WERROR:BOOL=$WERROR" "$BUILD_DIR/CMakeCache.txt"; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMV_WERROR=$WERROR
fi
cmake --build "$BUILD_DIR" -j "${MV_JOBS:-$(nproc)}"
