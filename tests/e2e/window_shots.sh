#!/usr/bin/env bash
# Screenshots of the launcher's real window under Xvfb, through CORVIND_SHOT,
# for each preview word at 960 x 600 and at the minimum size 860 x 540,
# against the stand-in world (ads, skins, the event code VERANO), compared
# with the references in REFERENCES (corvind-shot-compare's tolerance).
#
#   window_shots.sh LAUNCHER WORLD COMPARE REFERENCES OUT [--update]
#
# --update writes the new pictures over the references instead of comparing.
set -euo pipefail
launcher=$1 world=$2 compare=$3 references=$4 out=$5 update=${6:-}
mkdir -p "$out"
source "$(dirname "$0")/world_start.sh"
world_start "$world"
export CORVIND_ENDPOINTS=$scratch/endpoints.json
export LIBGL_ALWAYS_SOFTWARE=1

source "$(dirname "$0")/window_faces.sh"

failed=0
for size in 960x600 860x540; do
  for entry in "${cases[@]}"; do
    IFS='|' read -r name words settings user <<<"$entry"
    # The overlay shows the folder's tail: keep it the same on every machine.
    home=$scratch/corvind-launcher-window-screenshots/$name-$size${user:+/$user}
    mkdir -p "$home/CorvindLauncher"
    [ -n "$settings" ] && printf '%s' "$settings" >"$home/CorvindLauncher/launcher.json"
    shot=$out/$name-$size.png
    rm -f "$shot"
    APPDATA=$home HOME=$home CORVIND_PREVIEW=$words CORVIND_SHOT=$shot \
      xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        "$1" & pid=$!
        if [ "$2" != 960x600 ]; then
          xdotool search --sync --name "Corvind Launcher" windowsize "${2%x*}" "${2#*x}" >/dev/null
        fi
        wait $pid' _ "$launcher" "$size"
    if [ ! -f "$shot" ]; then
      echo "$name $size: no screenshot"
      failed=1
    elif [ "$update" = --update ]; then
      cp "$shot" "$references/$name-$size.png"
    elif ! if [ "$name" = none ]; then
      "$compare" "$shot" "$references/$name-$size.png" 110 2
    else
      "$compare" "$shot" "$references/$name-$size.png"
    fi; then
      echo "$name $size: differs from its reference (kept in $shot)"
      failed=1
    fi
  done
done
exit $failed
