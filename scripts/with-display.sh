#!/usr/bin/env bash
# Runs a command on a private X display, as a person's desktop would show its windows:
#   scripts/with-display.sh <command> [args...]
# Starts Xvfb on a free display number with openbox as window manager, exports
# DISPLAY for the command, and stops both afterwards. The command's exit status is
# returned. When Xvfb cannot start, the command runs without a display (window
# tests then fall back to Qt's offscreen platform) and stderr says so.
set -u
if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 2
fi

run_plain() {
  echo "with-display: $1; running without a private X display" >&2
  shift
  exec "$@"
}

command -v Xvfb >/dev/null 2>&1 || { set -- "Xvfb is not installed" "$@"; run_plain "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/with-display.XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# -displayfd makes Xvfb pick a free display number and write it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  tail -n 5 "$work/xvfb.log" >&2
  cleanup; trap - EXIT
  set -- "Xvfb did not start" "$@"; run_plain "$@"
fi
export DISPLAY=":$(head -n 1 "$work/display")"

if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # The window manager is ready once it announces itself on the root window; on a
  # machine busy with the other tests that can take several seconds.
  wm_ready=0
  for _ in $(seq 300); do
    if command -v xprop >/dev/null 2>&1; then
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { wm_ready=1; break; }
    else
      sleep 0.5; wm_ready=1; break
    fi
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$wm_pid" 2>/dev/null; then
    echo "with-display: openbox did not start; windows have no manager" >&2
  elif [ "$wm_ready" = 0 ]; then
    echo "with-display: openbox did not announce itself within 30 s; running anyway" >&2
  fi
else
  echo "with-display: openbox is not installed; windows have no manager" >&2
fi

status=0
"$@" || status=$?
exit $status
