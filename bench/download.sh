#!/usr/bin/env bash
# Download batch against curl: 2,000 files of 64 KiB and 16 of 64 MiB from one
# stand-in world on 127.0.0.1, fetched by our batch (SHA-1 checked) and by
# `curl --parallel --parallel-max 16` in the same run, rounds alternating who
# goes first. Prints wall times, peak resident sizes and the ratio of medians.
#
#   bench/download.sh            (ROUNDS=3, BUILD_DIR=build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
rounds=${ROUNDS:-3}
work=$build/download-bench

cd "$root"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target download_bench >/dev/null
bench=$build/bench/download_bench

rm -rf "$work"
mkdir -p "$work"
"$bench" serve "$work/world" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$work/ours" "$work/curl"
}
trap cleanup EXIT

for _ in $(seq 1200); do
  [[ -f $work/world/ready ]] && break
  kill -0 "$server" 2>/dev/null || { echo "world did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -f $work/world/ready ]] || { echo "world not ready" >&2; exit 1; }
files=$(wc -l <"$work/world/list.tsv")

# run NAME COMMAND...: wall seconds and peak RSS (MiB) into $wall and $rss.
run() {
  local name=$1
  shift
  sync
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$work/$name.time" "$@" >"$work/$name.out" 2>"$work/$name.err" || {
    echo "$name failed:" >&2
    cat "$work/$name.err" >&2
    exit 1
  }
  end=$(date +%s.%N)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/$name.time")
}

ours() {
  rm -rf "$work/ours"
  run ours "$bench" fetch "$work/world" "$work/ours"
  ours_walls+=("$wall")
  printf '  ours  %8.3f s  peak rss %7.1f MiB\n' "$wall" "$rss"
}

ours_walls=()
curl_walls=()
echo "files: $files ($(awk '{ print $1 }' "$work/world/ready"))"
for round in $(seq "$rounds"); do
  echo "round $round"
  if ((round % 2)); then ours; fi
  rm -rf "$work/curl"
  mkdir -p "$work/curl"
  pushd "$work/curl" >/dev/null
  run curl curl --parallel --parallel-max 16 --create-dirs -sS --fail -K "$work/world/curl.cfg"
  popd >/dev/null
  got=$(find "$work/curl" -type f | wc -l)
  [[ $got -eq $files ]] || { echo "curl wrote $got of $files files" >&2; exit 1; }
  curl_walls+=("$wall")
  printf '  curl  %8.3f s  peak rss %7.1f MiB\n' "$wall" "$rss"
  if ! ((round % 2)); then ours; fi
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m_ours=$(median "${ours_walls[@]}")
m_curl=$(median "${curl_walls[@]}")
awk -v o="$m_ours" -v c="$m_curl" \
  'BEGIN { printf "median wall: ours %.3f s, curl %.3f s, ratio ours/curl %.3f (target <= 1.10)\n", o, c, o / c }'
