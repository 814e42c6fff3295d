#!/usr/bin/env bash
# Figures of the Windows build beside the Linux build of the same tree, made
# with the same compiler flags (-O1, the windows preset's):
#   - the size of CorvindLauncher.exe;
#   - the time from start until the launcher's window is shown (mapped) under
#     Xvfb, for CorvindLauncher.exe under wine and corvind-launcher natively;
#   - cold and warm play runs against the same stand-in world, the one of
#     bench/play.sh (play_runs_bench, built for both systems).
# Medians of ROUNDS runs, and the ratio wine / Linux.
#
#   bench/windows.sh   (ROUNDS=3, NATIVE_DIR=build/bench-o1, WINDOWS_DIR=build/windows-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
native=${NATIVE_DIR:-$root/build/bench-o1}
rounds=${ROUNDS:-3}
windows=${WINDOWS_DIR:-$root/build/windows-bench}
cd "$root"

bash scripts/windows-deps >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows --target corvind-launcher >/dev/null
cmake --preset windows -B "$windows" -DCORVIND_BENCH=ON >/dev/null
cmake --build "$windows" --target play_runs_bench >/dev/null
cmake --preset debug -B "$native" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1 \
  -DCORVIND_BENCH=ON >/dev/null
cmake --build "$native" --target corvind-launcher corvind-world play_runs_bench >/dev/null
exe=$root/build/windows/CorvindLauncher.exe
echo "CorvindLauncher.exe: $(stat -c %s "$exe") bytes"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

source scripts/wine-env
trap wine_stop EXIT
wine_display 1280x800 || { echo "bench/windows.sh: needs Xvfb" >&2; exit 1; }
wine_start

# The window: the still background, no saved settings, the world running; the
# screenshot mode ends each run by itself a moment after its first frames.
source tests/e2e/world_start.sh
trap 'world_cleanup; wine_stop' EXIT
world_start "$native/tools/world/corvind-world"
mkdir -p "$scratch/home"
export LIBGL_ALWAYS_SOFTWARE=1 CORVIND_PREVIEW=still
win() { local p=$1; echo "Z:${p//\//\\}"; }
shown_ms() {  # command... -> milliseconds from its start until its window is mapped
  local t0 t1 pid
  t0=$(date +%s%N)
  "$@" </dev/null >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name "Corvind Launcher" >/dev/null
  t1=$(date +%s%N)
  wait "$pid" || true
  echo $(((t1 - t0) / 1000000))
}
wine_shown=() linux_shown=()
for _ in $(seq "$rounds"); do
  # wine sets "APPDATA" from its own profile: given through cmd instead.
  wine_shown+=("$(CORVIND_ENDPOINTS=$(win "$scratch/endpoints.json") \
    CORVIND_SHOT=$(win "$scratch/shot.png") \
    shown_ms wine cmd /c "set APPDATA=$(win "$scratch/home")&& start /wait $(win "$exe")")")
  linux_shown+=("$(CORVIND_ENDPOINTS=$scratch/endpoints.json CORVIND_SHOT=$scratch/shot.png \
    APPDATA=$scratch/home HOME=$scratch/home shown_ms "$native/corvind-launcher")")
done
w=$(printf '%s\n' "${wine_shown[@]}" | median)
l=$(printf '%s\n' "${linux_shown[@]}" | median)
echo "window shown after start: wine ${w} ms, Linux ${l} ms (median of $rounds runs), ratio $(ratio "$w" "$l")"

# The play runs.
seconds() { sed -n "s/^$1 play run median: \([0-9.e+-]*\) s.*/\1/p" "$2"; }
wine "$windows/bench/play_runs_bench.exe" "$rounds" </dev/null 2>&1 | tr -d '\r' >"$scratch/wine.txt"
"$native/bench/play_runs_bench" "$rounds" </dev/null >"$scratch/linux.txt" 2>&1
for kind in cold warm; do
  w=$(seconds $kind "$scratch/wine.txt")
  l=$(seconds $kind "$scratch/linux.txt")
  [ -n "$w" ] && [ -n "$l" ] || { cat "$scratch/wine.txt" "$scratch/linux.txt" >&2; exit 1; }
  echo "$kind play run: wine $w s, Linux $l s (median of $rounds runs), ratio $(ratio "$w" "$l")"
done
