#!/usr/bin/env bash
# The background video against ffmpeg: one thread each, the built-in stream
# decoded to RGBA (the launcher also blurs every picture), in the same run, plus
# blur_background against the straightforward filter. Prints medians, the ratio
# and the share of one core the video thread needs at 24 pictures per second.
#
#   bench/video.sh [ROUNDS]      (BUILD_DIR=build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}

cd "$root"
command -v ffmpeg >/dev/null || { echo "needs ffmpeg (bash scripts/setup)" >&2; exit 1; }
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target video_bench >/dev/null
"$build/bench/video_bench" "$root/assets/background.h264" "${1:-5}"
