#!/usr/bin/env bash
# Set-up, build and start the editor; the first run opens a sample archive.
set -euo pipefail
cd "$(dirname "$0")"

scripts/check-display.sh
scripts/setup.sh
mkdir -p build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/configure.log 2>&1 || { cat build/configure.log; exit 1; }
cmake --build build -j "$(nproc)" --target garvel garvel_sample >build/build.log 2>&1 ||
  { grep -E 'error|Error' -A3 build/build.log | head -60; exit 1; }
scripts/first-run.sh build/sample/garvel_sample build/app build/sample-archive
# The 3D view is an X window: the editor runs on Qt's xcb platform (X11 or XWayland).
export QT_QPA_PLATFORM=xcb
exec build/app/garvel
