#!/bin/sh
# Runs a test that shows windows on Qt's xcb platform when an X display answers
# (scripts/with-display.sh gives the test run one), else on the offscreen platform.
# Each window test gets a private display of its own, so that tests running side by
# side never take each other's focus or windows.
here=$(dirname "$0")
if [ -n "${DISPLAY:-}" ] && { ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; }; then
  QT_QPA_PLATFORM=xcb
  export QT_QPA_PLATFORM
  exec "$here/../../scripts/with-display.sh" "$@"
fi
QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM
exec "$@"
