#!/usr/bin/env bash
# Starts the tool (called by `make run` with the build folder).
#
# When the configured member server is the local default
# (http://127.0.0.1:8765) and nothing answers there, a local qingli-memberd
# is started first, with its data in ~/.local/share/qingli-memberd (or
# $XDG_DATA_HOME/qingli-memberd) and its log in memberd.log there.
#
# The local server keeps running after the tool closes, so the next start
# is instant and a second copy of the tool finds it. Stop it with
#   pkill qingli-memberd
set -euo pipefail

BUILD_DIR=${1:-build}
BIN="$BUILD_DIR/bin"
LOCAL_DEFAULT="http://127.0.0.1:8765"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run: the tool is a desktop program; start it from a desktop session," >&2
  echo "run: or under Xvfb, e.g.: xvfb-run -a make run" >&2
  exit 1
fi

for program in qingli qingli-memberd; do
  if [ ! -x "$BIN/$program" ]; then
    echo "run: $BIN/$program is missing; build first (make build)." >&2
    exit 1
  fi
done

# The member server named in the settings file ([member] server_url).
config=${QINGLI_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/qingli/qingli.ini}
server="$LOCAL_DEFAULT"
if [ -f "$config" ]; then
  configured=$(awk -F= '
    /^[[:space:]]*\[/ { section = $0; gsub(/[[:space:]\[\]]/, "", section); next }
    section == "member" && $1 ~ /^[[:space:]]*server_url[[:space:]]*$/ {
      value = substr($0, index($0, "=") + 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", value); print value; exit
    }' "$config")
  if [ -n "$configured" ]; then server="${configured%/}"; fi
fi

if [ "$server" = "$LOCAL_DEFAULT" ] && ! curl -s -o /dev/null --max-time 2 "$LOCAL_DEFAULT/"; then
  data="${XDG_DATA_HOME:-$HOME/.local/share}/qingli-memberd"
  mkdir -p "$data"
  chmod 700 "$data"
  log="$data/memberd.log"
  touch "$log"
  start_line=$(( $(wc -l < "$log") + 1 ))
  echo "run: starting a local member server (log: $log)"
  setsid "$BIN/qingli-memberd" --listen 127.0.0.1:8765 --data "$data" >>"$log" 2>&1 < /dev/null &
  pid=$!
  for _ in $(seq 1 100); do
    if tail -n +"$start_line" "$log" | grep -q "listening"; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run: the member server did not start:" >&2
      tail -n +"$start_line" "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  if ! tail -n +"$start_line" "$log" | grep -q "listening"; then
    echo "run: the member server did not report listening within 10 s (see $log)" >&2
    exit 1
  fi
  echo "run: member server running (pid $pid); it stays up after the tool closes (pkill qingli-memberd stops it)"
fi

# Chromium refuses to run as root with its sandbox.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$BIN/qingli"
