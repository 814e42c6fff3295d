#!/usr/bin/env bash
# Screenshots of CorvindLauncher.exe's window under wine, through
# CORVIND_SHOT, for each face of window_faces.sh at 960 x 600, compared with
# the native build's references: both builds draw the same pixels (the same
# ImGui and stb code, the same Mesa underneath). The stand-in world runs
# natively; the per-user folder of each face is given to the program as
# "APPDATA" through cmd, since wine sets that variable from its own profile.
# The window keeps the size it opened with: unmanaged windows under wine do
# not follow an outside resize, so the minimum size is the native test's.
#
#   wine_window_shots.sh LAUNCHER.exe WORLD COMPARE REFERENCES OUT
#
# Needs DISPLAY and a wine server that knows it (scripts/windows-test starts
# both); without a display it is skipped (exit code 77).
set -euo pipefail
launcher=$1 world=$2 compare=$3 references=$4 out=$5
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
[ -x "$world" ] || { echo "no native world at $world (build the debug preset's corvind-world)"; exit 1; }
mkdir -p "$out"
source "$(dirname "$0")/world_start.sh"
world_start "$world"
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }
export CORVIND_ENDPOINTS=$(windows_path "$scratch/endpoints.json")
export LIBGL_ALWAYS_SOFTWARE=1

source "$(dirname "$0")/window_faces.sh"

failed=0
size=960x600
for entry in "${cases[@]}"; do
  IFS='|' read -r name words settings user <<<"$entry"
  # The video moves at the machine's pace; the still faces are compared.
  [[ " $words " == *" still "* ]] || continue
  home=$scratch/corvind-launcher-window-screenshots/$name-$size${user:+/$user}
  mkdir -p "$home/CorvindLauncher"
  [ -n "$settings" ] && printf '%s' "$settings" >"$home/CorvindLauncher/launcher.json"
  shot=$out/$name-$size.png
  rm -f "$shot"
  CORVIND_PREVIEW=$words CORVIND_SHOT=$(windows_path "$shot") \
    wine cmd /c "set APPDATA=$(windows_path "$home")&& start /wait $(windows_path "$launcher")" \
    </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$shot" ]; then
    echo "$name $size: no screenshot"
    failed=1
  elif ! "$compare" "$shot" "$references/$name-$size.png"; then
    echo "$name $size: differs from its reference (kept in $shot)"
    failed=1
  fi
done
exit $failed
