#!/usr/bin/env bash
# The editor draws in an X window (X11, or XWayland under Wayland); without a
# display Qt would abort. Says so in one line, and how to run it headless.
if [[ -z ${DISPLAY:-} ]]; then
  echo "Garvel needs an X display (X11 or XWayland), and DISPLAY is not set. On a headless machine, run it on a" \
    "virtual screen and watch it with a VNC viewer (Debian packages xvfb and x11vnc):" \
    "xvfb-run -n 99 -f /tmp/garvel.auth -s '-screen 0 1280x1024x24' ./run.sh & sleep 2;" \
    "x11vnc -display :99 -auth /tmp/garvel.auth, then connect the viewer to port 5900." >&2
  exit 1
fi
