#!/usr/bin/env bash
# Load on qingli-memberd over loopback, next to nginx answering a fixed
# reply of the same size (the ceiling for one HTTP request on this machine).
#   bash bench/server_load.sh [BUILD_DIR]
# Seeds 10,000 members (3 accounts each), then runs wrk with 1, 16 and 64
# connections against account edits (/useraccount.php) and sign-ins
# (/loginmember.php), and prints requests per second and p50/p99 latency.
# DURATION (wrk -d, default 8s) and MEMBERS (default 10000) may be set.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(cd "${1:-build}" && pwd)
DURATION=${DURATION:-8s}
MEMBERS=${MEMBERS:-10000}
for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "server_load: $tool is missing" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

WORK=$(mktemp -d /tmp/qingli-server-load.XXXXXX)
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "seeding $MEMBERS members ..."
start=$(date +%s.%N)
"$BUILD_DIR/bin/qingli-memberd-seed" "$WORK/data" "$MEMBERS" "$WORK/members.txt"
printf "seeded in %.1f s\n" "$(echo "$(date +%s.%N) - $start" | bc)"

cat > "$WORK/memberd.ini" <<INI
[server]
threads = 96
access_log = $WORK/access.log
[limits]
signin_failures_per_minute = 1000000
INI
"$BUILD_DIR/bin/qingli-memberd" --listen 127.0.0.1:0 --data "$WORK/data" --config "$WORK/memberd.ini" \
  > "$WORK/server.out" 2> "$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q "listening on" "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
SERVER_URL=$(sed -n 's/^listening on //p' "$WORK/server.out")
[ -n "$SERVER_URL" ] || { echo "server_load: qingli-memberd did not start" >&2; cat "$WORK/server.err" >&2; exit 1; }

# Reply sizes of the two requests, for nginx's fixed replies.
read -r NAME PASSWORD CODE ID SITE < "$WORK/members.txt"
SIGNIN_BYTES=$(curl -s -d "username=$NAME&password=$PASSWORD&programver=1.0&" "$SERVER_URL/loginmember.php" | wc -c)
EDIT_BYTES=$(curl -s -d "username=$NAME&password=$PASSWORD&programver=1.0&logincode=$CODE&a_username=7573657230&a_password=00&a_question=6E756C6C&a_answer=6E756C6C&a_acc_site=$SITE&a_id=$ID&a_type=edit&a_acc_use=796573&" "$SERVER_URL/useraccount.php" | wc -c)

NGINX_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$WORK/nginx/logs" "$WORK/nginx/tmp"
filler() { head -c "$1" /dev/zero | tr '\0' 'x'; }
cat > "$WORK/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/tmp;
  keepalive_requests 100;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    default_type text/plain;
    location = /loginmember.php { return 200 "$(filler "$SIGNIN_BYTES")"; }
    location = /useraccount.php { return 200 "$(filler "$EDIT_BYTES")"; }
  }
}
CONF
"$NGINX" -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -g "daemon off;" &
NGINX_PID=$!
for _ in $(seq 50); do curl -s -o /dev/null -X POST "http://127.0.0.1:$NGINX_PORT/useraccount.php" && break; sleep 0.1; done

run() {  # url script kind connections
  local threads=$(( $4 < 2 ? 1 : 2 ))
  MEMBERS_FILE="$WORK/members.txt" LOAD_KIND="$3" \
    wrk -t "$threads" -c "$4" -d "$DURATION" --timeout 30s -s "$2" "$1" | sed -n 's/^RESULT //p'
}

echo
echo "reply sizes: sign-in $SIGNIN_BYTES bytes, account edit $EDIT_BYTES bytes; wrk -d $DURATION; $(nproc) cores"
printf "%-8s %5s | %10s %9s %9s %6s | %10s %9s %9s | %7s\n" \
  request conns "memberd/s" "p50 ms" "p99 ms" "bad" "nginx/s" "p50 ms" "p99 ms" "ratio"
for kind in edit signin; do
  path=/useraccount.php
  [ "$kind" = signin ] && path=/loginmember.php
  for conns in 1 16 64; do
    read -r rps p50 p99 bad errors <<< "$(run "$SERVER_URL$path" "$HERE/server_load.lua" "$kind" "$conns")"
    read -r nrps np50 np99 _ nerrors <<< "$(run "http://127.0.0.1:$NGINX_PORT$path" "$HERE/static_load.lua" "$kind" "$conns")"
    printf "%-8s %5s | %10s %9s %9s %6s | %10s %9s %9s | %6.1f%%\n" \
      "$kind" "$conns" "$rps" "$p50" "$p99" "$((bad + errors))" "$nrps" "$np50" "$np99" \
      "$(echo "100 * $rps / $nrps" | bc -l)"
  done
done
echo "bad: replies without stats \"ok\" plus socket errors. ratio: memberd/s of nginx/s."
