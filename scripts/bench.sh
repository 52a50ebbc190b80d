#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Not part of the tests.
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
for b in "$BUILD_DIR"/bin/qingli_bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
if [ -x bench/server_load.sh ]; then
  echo "== server_load"
  bash bench/server_load.sh "$BUILD_DIR"
fi
