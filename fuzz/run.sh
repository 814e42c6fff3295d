#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang-16, libc++, ASan+UBSan) and runs
# each one: first every committed seed and regression input once, then fuzzing
# for the given number of seconds. As many targets run at a time as there are
# cores (CORVIND_FUZZ_JOBS to choose).
#
#   bash fuzz/run.sh [seconds per target, default 60] [target ...]
#
# A failing input is saved under build/fuzz/artifacts/<target>/; once the fault
# is fixed, commit it to fuzz/regressions/<target>/ so every test build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
case "$seconds" in '' | *[!0-9]*) echo "usage: bash fuzz/run.sh [seconds] [target ...]" >&2; exit 2 ;; esac

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi
for t in "${targets[@]}"; do
  [ -d "fuzz/corpus/$t" ] || { echo "no fuzz target named $t" >&2; exit 2; }
done

# Only the fuzz binaries and what they link: the window, the video and the
# play run are no part of them.
bash scripts/setup
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/corvind_fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz_one TARGET: its report in $work/TARGET.report, false when it failed.
fuzz_one() {
  local t=$1 binary=build/fuzz/fuzz/corvind_fuzz_$1 artifacts=build/fuzz/artifacts/$1
  mkdir -p "$artifacts" "$work/$t" "fuzz/regressions/$t"
  cp -r "fuzz/corpus/$t/." "$work/$t/"
  echo "== $t: committed inputs, then ${seconds} s" >"$work/$t.report"
  # New inputs go to the scratch copy; the committed corpus stays as it is.
  if ! "$binary" -runs=0 "fuzz/regressions/$t" "fuzz/corpus/$t" 2>"$work/$t.replay" ||
     ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$artifacts/" "$work/$t" "fuzz/regressions/$t" 2>"$work/$t.log"; then
    cat "$work/$t.replay" "$work/$t.log" 2>/dev/null | tail -n 60 >>"$work/$t.report"
    return 1
  fi
  { grep -E '^stat::number_of_executed_units|^Done' "$work/$t.log" | tr '\n' ' '; echo; } \
    >>"$work/$t.report"
}

# Each target fuzzes on one core for its seconds: as many run side by side as
# there are cores, each for the same time as alone.
parallel=${CORVIND_FUZZ_JOBS:-$(nproc)}
failed=()
declare -A target_of=()
finish_one() {
  local pid
  if wait -n -p pid; then
    cat "$work/${target_of[$pid]}.report"
  else
    cat "$work/${target_of[$pid]}.report"
    failed+=("${target_of[$pid]}")
  fi
  unset "target_of[$pid]"
}
for t in "${targets[@]}"; do
  [ ${#target_of[@]} -lt "$parallel" ] || finish_one
  fuzz_one "$t" &
  target_of[$!]=$t
done
while [ ${#target_of[@]} -gt 0 ]; do finish_one; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in build/fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
