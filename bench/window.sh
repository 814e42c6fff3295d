#!/usr/bin/env bash
# The launcher's window against its goals: the time from the start of its
# process to the first frame under Xvfb (under 300 ms), the CPU time of one
# frame update with the video on at 960 x 600 without the GPU driver (under
# 1 ms), and an idle window (video off, no input) using no CPU between events.
#
#   bench/window.sh              (BUILD_DIR=build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
cd "$root"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target window_bench corvind-launcher corvind-world >/dev/null

source tests/e2e/world_start.sh
world_start "$build/tools/world/corvind-world"
mkdir -p "$scratch/home"
export CORVIND_ENDPOINTS=$scratch/endpoints.json APPDATA=$scratch/home HOME=$scratch/home
export LIBGL_ALWAYS_SOFTWARE=1
unset CORVIND_PREVIEW CORVIND_SHOT

# Each start under an X server of its own, as the launcher's first start.
starts=()
for _ in 1 2 3 4 5; do
  line=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/window_bench" first-frame)
  echo "$line"
  starts+=("$(awk '{print $4}' <<<"$line")")
done
printf '%s\n' "${starts[@]}" | sort -n |
  awk '{v[NR] = $1} END {print "median of " NR " starts: " v[int((NR + 1) / 2)] " ms from process start to the first frame (goal: under 300 ms)"}'
"$build/bench/window_bench" update 240

# Idle: the still background, no input; CPU ticks of the process over 5 s once
# the start-up work is done.
CORVIND_PREVIEW=still xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" & pid=$!
  sleep 6
  ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  before=$(ticks); sleep 5; after=$(ticks)
  echo "idle window (video off, no input): $((after - before)) CPU ticks of $(getconf CLK_TCK) per second in 5 s"
  kill $pid' _ "$build/corvind-launcher"
