#!/usr/bin/env bash
# The install-folder picker as the shell's dialog under wine, driven from
# outside with xdotool: cancelled with Escape, and a folder chosen by typing
# its name into the dialog's name field, which the dialog reads against the
# folder it opened at. What comes back is what the launcher would store (the
# "Corvind" folder rule applied), from corvind-folder-probe.
#
#   wine_folder_dialog.sh FOLDER_PROBE.exe
#
# Letters beyond ASCII come in through the folder the dialog opens at: xdotool
# cannot type them reliably into a wine window. Needs DISPLAY and a wine server
# that knows it (scripts/windows-test starts both); without a display it is
# skipped (exit code 77).
set -euo pipefail
probe=$1
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

start=$scratch/Juegos/Montaña\ Ñandú
mkdir -p "$start/juegos" "$start/Corvind" "$scratch/plain"
S=$(windows_path "$start")

# pick INITIAL KEYS...: opens the picker at INITIAL and, once its window is
# there, clicks into the name field and types each KEYS item ("key:NAME" is a
# key, anything else text); prints the probe's answer.
pick() {
  local initial=$1 id= item
  shift
  wine "$probe" "$initial" >"$scratch/answer" 2>/dev/null </dev/null &
  local pid=$!
  for _ in $(seq 200); do
    id=$(xdotool search --name "Select Folder" 2>/dev/null | head -1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { kill "$pid"; echo "no dialog"; return; }
  sleep 0.5
  xdotool windowfocus --sync "$id"
  xdotool mousemove --window "$id" 500 468 click 1  # the name field
  sleep 0.3
  for item in "$@"; do
    if [[ $item == key:* ]]; then xdotool key "${item#key:}"; else xdotool type --delay 30 "$item"; fi
  done
  wait "$pid" || true
  cat "$scratch/answer"
}

failed=0
expect() {  # label, wanted answer, then pick's arguments
  local label=$1 want=$2 got
  shift 2
  got=$(pick "$@")
  if [ "$got" != "$want" ]; then
    echo "$label: got [$got], want [$want]"
    failed=1
  fi
}

expect "cancelled" "none" "$S" key:Escape
# The folder picked inside the start folder: the dialog opened there, the
# verbatim prefix taken off first; the rule appends "Corvind".
expect "a folder inside the start" "chosen $S\\juegos\\Corvind" "\\\\?\\$S" juegos key:Return
expect "a folder named Corvind" "chosen $S\\Corvind" "$S" Corvind key:Return
# A start folder that does not exist: the dialog still opens, at its own place.
expect "a start that does not exist" "chosen $(windows_path "$scratch/plain")\\Corvind" \
  "$S\\missing" "$(windows_path "$scratch/plain")" key:Return
exit $failed
