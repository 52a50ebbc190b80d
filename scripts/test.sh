#!/usr/bin/env bash
# Runs the whole suite. GUI and browser tests need a display: they run under
# Xvfb (started here) with a window manager for the tray and focus.
set -euo pipefail
BUILD_DIR=${1:-build}
cd "$BUILD_DIR"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QUICK_BACKEND=software
ctest --output-on-failure --timeout 300 -j 2
