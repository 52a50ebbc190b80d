#!/usr/bin/env bash
# Pictures for the documentation: the member sign-in dialog and the main
# window with three site tabs, saved as signin.png and main.png.
#
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]   (defaults: build, docs/screenshots)
#
# Everything runs locally: a member server with a temporary data folder, a
# member seeded with three sites and a few accounts through qingli-cli, the
# fixture site server standing in for every web site, and the real qingli
# under Xvfb. The password is typed into the sign-in dialog with xdotool;
# the tool saves its own windows (QINGLI_SCREENSHOT_DIR).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${2:-$ROOT/docs/screenshots}
BIN="$BUILD_DIR/bin"
MEMBER="青栎会员"
PASSWORD="demo-pass-1"

for tool in Xvfb xdotool iconv curl; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/setup-deps.sh)" >&2; exit 1; }
done
for program in qingli qingli-memberd qingli-cli qingli-fixture-sites; do
  [ -x "$BIN/$program" ] || { echo "screenshots: $BIN/$program is missing; build first" >&2; exit 1; }
done

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# wait_for FILE PATTERN SECONDS: until a line of FILE matches.
wait_for() {
  for _ in $(seq 1 $(( $3 * 10 ))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "screenshots: no '$2' in $1 within $3 s:" >&2
  cat "$1" >&2 || true
  return 1
}

"$BIN/qingli-memberd" --listen 127.0.0.1:0 --data "$WORK/memberd" >"$WORK/memberd.log" 2>&1 &
PIDS+=($!)
wait_for "$WORK/memberd.log" "listening on" 10
SERVER=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$WORK/memberd.log" | head -n 1)

"$BIN/qingli-fixture-sites" --port 0 >"$WORK/sites.log" 2>&1 &
PIDS+=($!)
wait_for "$WORK/sites.log" "listening on" 10
SITES_PORT=$(grep -o '127\.0\.0\.1:[0-9]*' "$WORK/sites.log" | head -n 1 | cut -d: -f2)

cli() { QINGLI_CONFIG="$WORK/none.ini" QINGLI_PASSWORD="$PASSWORD" "$BIN/qingli-cli" --server "$SERVER" "$@" >/dev/null; }
cli register "$MEMBER"
cli select-sites "$MEMBER" 开心网 人人网 新浪网
QINGLI_SITE_PASSWORD=site-pass-1 cli add-account "$MEMBER" --site 开心网 --user 小明
QINGLI_SITE_PASSWORD=site-pass-2 cli add-account "$MEMBER" --site 开心网 --user xiaohong@example.com
QINGLI_SITE_PASSWORD=site-pass-3 cli add-account "$MEMBER" --site 开心网 --user 旧账号 --disabled
QINGLI_SITE_PASSWORD=site-pass-4 cli add-account "$MEMBER" --site 人人网 --user 小明

# The remembered member name, so the dialog only needs the password.
mkdir -p "$WORK/docs"
printf '%s\r\n' "$MEMBER" | iconv -f UTF-8 -t GB18030 >"$WORK/docs/登陆器账户.txt"

DISPLAY_NUMBER=""
for n in $(seq 140 170); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -e "/tmp/.X11-unix/X$n" ]; then DISPLAY_NUMBER=$n; break; fi
done
[ -n "$DISPLAY_NUMBER" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"

mkdir -p "$OUT"
rm -f "$OUT/signin.png" "$OUT/main.png"
env QINGLI_CONFIG="$WORK/none.ini" QINGLI_DOCUMENTS_DIR="$WORK/docs" \
  QINGLI_SCREENSHOT_DIR="$OUT" QINGLI_SCREENSHOT_DELAY=6000 \
  QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  "$BIN/qingli" --server "$SERVER" --webEngineArgs "--host-resolver-rules=MAP * 127.0.0.1:$SITES_PORT" \
  >"$WORK/qingli.log" 2>&1 &
PIDS+=($!)

wait_for "$WORK/qingli.log" "screenshot: .*signin.png" 30
window=$(xdotool search --sync --name "登陆软件" | head -n 1)
xdotool windowfocus --sync "$window"
xdotool type --delay 40 "$PASSWORD"
xdotool key Return
wait_for "$WORK/qingli.log" "screenshot: .*main.png" 60

ls -l "$OUT/signin.png" "$OUT/main.png"
