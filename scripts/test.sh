#!/usr/bin/env bash
# Runs the whole suite from the build folder given as $1.
#
# Widget and browser tests run on Qt's offscreen platform by default. An Xvfb
# display with a small window manager (for the tray and window focus) is
# started as well and exported as DISPLAY; a test that needs a real X server
# switches itself to the xcb platform.
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)

export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QUICK_BACKEND=software
export QT_QPA_PLATFORM=offscreen

cleanup() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      if command -v icewm >/dev/null 2>&1; then
        icewm >/dev/null 2>&1 &
        WM_PID=$!
        sleep 1
      fi
      break
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
fi

cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 -j 2
