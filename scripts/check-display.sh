#!/usr/bin/env bash
# The editor draws in an X window (X11, or XWayland under Wayland); without a
# display Qt would abort. Says so in one line, and how to run it headless: the
# line of no-display.txt, which the editor also says when it starts without one.
set -uo pipefail

fail() {  # what keeps the display from being reached
  local line
  line=$(<"$(dirname "$0")/no-display.txt")
  echo "${line%%\%s*}$1${line#*\%s}" >&2
  exit 1
}

[[ -n ${DISPLAY+set} ]] || fail "DISPLAY is not set"
[[ -n $DISPLAY ]] || fail "DISPLAY is empty"
# xdpyinfo comes with the set-up; before it, the editor checks when it starts.
if command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
  fail "no X server answers at DISPLAY=$DISPLAY"
fi
