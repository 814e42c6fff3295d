#!/usr/bin/env bash
# Play runs against curl, over one stand-in world on 127.0.0.1 serving a game
# of realistic shape (about 4,400 files) and the generated pack of about 200
# mods: cold runs from play_worker's start to the game started, beside
# `curl --parallel --parallel-max 16` fetching the same files in the same run;
# then warm runs over the complete installation, beside a floor of the same
# requests made once each by curl plus one metadata query of every installed
# file. Prints the figures and both ratios.
#
#   bench/play.sh            (ROUNDS=3, BUILD_DIR=build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
rounds=${ROUNDS:-3}

cd "$root"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target play_bench >/dev/null
exec "$build/bench/play_bench" "$rounds" "$build/play-bench"
