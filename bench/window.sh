#!/usr/bin/env bash
# The launcher's window against its goals: the time from the start of its
# process to the first frame under Xvfb (under 300 ms), beside a bare GLFW
# window that only clears and swaps (window_bare_bench) started the same way in
# the same run, with the launcher's ratio to it (goal: at most 1.25); the CPU
# time of one frame update with the video on at 960 x 600 without the GPU
# driver (under 1 ms); and an idle window (video off, no input) using no CPU
# between events.
#
#   bench/window.sh [STARTS]     (BUILD_DIR=build/release; 7 starts of each)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
rounds=${1:-7}
cd "$root"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target window_bench window_bare_bench corvind-launcher corvind-world \
  >/dev/null

source tests/e2e/world_start.sh
world_start "$build/tools/world/corvind-world"
mkdir -p "$scratch/home"
export CORVIND_ENDPOINTS=$scratch/endpoints.json APPDATA=$scratch/home HOME=$scratch/home
export LIBGL_ALWAYS_SOFTWARE=1
unset CORVIND_PREVIEW CORVIND_SHOT

# Each start under an X server of its own, as the launcher's first start; the
# two windows take turns, so that a busy moment of the machine falls on both.
shown() { xvfb-run -a -s "-screen 0 1280x1024x24" "$1" first-frame; }
launcher=() bare=() ratios=()
for _ in $(seq "$rounds"); do
  b=$(shown "$build/bench/window_bare_bench")
  l=$(shown "$build/bench/window_bench")
  echo "$b"
  echo "$l"
  bare+=("$(awk '{print $6}' <<<"$b")")
  launcher+=("$(awk '{print $4}' <<<"$l")")
  ratios+=("$(awk -v l="${launcher[-1]}" -v b="${bare[-1]}" 'BEGIN {printf "%.3f", l / b}')")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
echo "median of $rounds starts: $(median "${launcher[@]}") ms from process start to the first" \
  "frame (goal: under 300 ms); bare window $(median "${bare[@]}") ms"
echo "launcher / bare window, median of $rounds pairs: $(median "${ratios[@]}") (goal: at most 1.25)"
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
