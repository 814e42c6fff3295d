#!/usr/bin/env bash
# Game installation against curl: a cold install of a game of realistic shape
# (about 4,000 asset objects, 100 libraries, 300 runtime files) from one
# stand-in world on 127.0.0.1, and `curl --parallel --parallel-max 16` over the
# same requests in the same run; then a second install over the complete
# installation. Prints the figures and the ratio.
#
#   bench/install.sh            (ROUNDS=3, BUILD_DIR=build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
rounds=${ROUNDS:-3}

cd "$root"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target install_bench >/dev/null
exec "$build/bench/install_bench" "$rounds" "$build/install-bench"
