#!/usr/bin/env bash
# Pack resolution against curl: the real austere pack (191 files) served by one
# stand-in world on 127.0.0.1, resolved cold by the launcher and fetched by
# `curl --parallel --parallel-max 16` in the same run, then one warm resolution
# (2 requests, no worker thread). Prints medians and the ratio.
#
#   bench/pack.sh [ROUNDS]      (BUILD_DIR=build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}

cd "$root"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target pack_bench >/dev/null
"$build/bench/pack_bench" "${1:-7}"
