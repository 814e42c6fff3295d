# Sourced by the scripts that run the launcher against the stand-in world
# (tests/e2e, bench): a scratch folder, removed at exit with the world stopped.
#
#   source tests/e2e/world_start.sh; world_start WORLD
#   -> $scratch, and the world's endpoint file at $scratch/endpoints.json
scratch=$(mktemp -d)
world_pid=
world_cleanup() {
  [ -n "$world_pid" ] && kill "$world_pid" 2>/dev/null && wait "$world_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap world_cleanup EXIT

# Starts WORLD in the background and waits (10 s at most) for its endpoint file.
world_start() {
  "$1" --endpoints "$scratch/endpoints.json" 2>/dev/null &
  world_pid=$!
  for _ in $(seq 100); do [ -f "$scratch/endpoints.json" ] && break; sleep 0.1; done
}
