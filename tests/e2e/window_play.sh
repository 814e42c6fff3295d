#!/usr/bin/env bash
# A player's run through the launcher's real window under Xvfb, against the
# stand-in world, typed in with xdotool: an offline name, Enter ("Entrar"),
# "Jugar"; the stand-in Java starts with its command line in last-launch.log
# and the window asks to be minimised (seen as the WM_CHANGE_STATE request on
# the root window, as a window manager would receive it). Then "--autoplay"
# with the preview word "account": the run starts by itself and the window
# closes once the game has started.
#
#   window_play.sh LAUNCHER WORLD
set -euo pipefail

if [ "${1:-}" = --inside ]; then  # under Xvfb
  launcher=$2 scratch=$3
  game=$APPDATA/CorvindLauncher/game
  wait_for() {  # seconds, then a command that must come true
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
  }
  fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

  xev -root -event substructure >"$scratch/root-events.txt" 2>/dev/null &
  xev_pid=$!
  "$launcher" >"$scratch/launcher.out" 2>&1 &
  pid=$!
  window=$(xdotool search --sync --name "Corvind Launcher" | head -1)
  # The offline-name field and then "Jugar", where the card puts them at 960 x 600.
  # On a loaded machine the window can appear well before its card is drawn,
  # and a click before the field is laid out is lost: the name is typed again,
  # over whatever the field holds, until it signs in.
  signed_in() { grep -q 'Vandrelle' "$APPDATA/CorvindLauncher/launcher.json" 2>/dev/null; }
  for _ in 1 2 3 4 5; do
    sleep 1
    xdotool mousemove --window "$window" 240 346 click 1
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 40 Vandrelle
    xdotool key Return
    wait_for 10 signed_in && break
  done
  signed_in || fail "Enter did not sign in"
  sleep 0.5
  xdotool mousemove --window "$window" 240 443 click 1
  wait_for 180 grep -q -- '--username' "$game/last-launch.log" 2>/dev/null ||
    fail "no game started: $(cat "$scratch/launcher.out")"
  grep -q -- 'Vandrelle' "$game/last-launch.log" || fail "the command line lacks the name"
  wait_for 10 grep -q WM_CHANGE_STATE "$scratch/root-events.txt" || fail "the window was not minimised"
  kill -0 "$pid" 2>/dev/null || fail "the window closed instead of minimising"
  kill "$pid"
  wait "$pid" 2>/dev/null || true

  # --autoplay with the preview account: no input at all.
  rm -rf "$game"
  CORVIND_PREVIEW=account "$launcher" --autoplay >"$scratch/autoplay.out" 2>&1 &
  pid=$!
  wait_for 180 bash -c "! kill -0 $pid 2>/dev/null" || fail "--autoplay did not close the window"
  wait "$pid" || fail "--autoplay ended with code $?"
  grep -q -- 'Vandrelle' "$game/last-launch.log" || fail "--autoplay started no game"
  kill "$xev_pid" 2>/dev/null || true
  echo "window play: signed in, started, minimised; autoplay started and closed"
  exit 0
fi

launcher=$1 world=$2
source "$(dirname "$0")/world_start.sh"
world_start "$world"
mkdir -p "$scratch/home"
export CORVIND_ENDPOINTS=$scratch/endpoints.json APPDATA=$scratch/home HOME=$scratch/home
export LIBGL_ALWAYS_SOFTWARE=1
unset CORVIND_PREVIEW CORVIND_SHOT
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$launcher" "$scratch"
