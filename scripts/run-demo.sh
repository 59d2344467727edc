#!/usr/bin/env bash
# Installs what is missing, builds, and starts Mivory on the demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
DEMO_HOME=${DEMO_HOME:-$HOME/.local/share/Mivory}
DEMO_DB="$DEMO_HOME/Dbs/demo.txdb"
if [ -x "$BUILD_DIR/bin/mivory-demo" ] && [ ! -f "$DEMO_DB" ]; then
  mkdir -p "$DEMO_HOME/Dbs"
  "$BUILD_DIR/bin/mivory-demo" "$DEMO_DB"
fi
if [ -f "$DEMO_DB" ]; then
  exec "$BUILD_DIR/bin/mivory" "$DEMO_DB" 1001
fi
exec "$BUILD_DIR/bin/mivory"
