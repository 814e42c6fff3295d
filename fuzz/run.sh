#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang-16, libc++, ASan+UBSan) and runs
# each one: first every committed seed and regression input once, then fuzzing
# for the given number of seconds. Targets run one after another.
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

bash scripts/setup
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  binary=build/fuzz/fuzz/corvind_fuzz_$t
  [ -x "$binary" ] || { echo "no fuzz target named $t" >&2; exit 2; }
  artifacts=build/fuzz/artifacts/$t
  mkdir -p "$artifacts" "$work/$t" "fuzz/regressions/$t"
  cp -r "fuzz/corpus/$t/." "$work/$t/"
  echo "== $t: committed inputs, then ${seconds} s"
  # New inputs go to the scratch copy; the committed corpus stays as it is.
  if ! "$binary" -runs=0 "fuzz/regressions/$t" "fuzz/corpus/$t" 2>"$work/$t.replay" ||
     ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$artifacts/" "$work/$t" "fuzz/regressions/$t" 2>"$work/$t.log"; then
    cat "$work/$t.replay" "$work/$t.log" 2>/dev/null | tail -n 60
    failed+=("$t")
    continue
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$work/$t.log" | tr '\n' ' '
  echo
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in build/fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
