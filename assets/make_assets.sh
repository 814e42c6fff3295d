#!/usr/bin/env bash
# Draws every picture the launcher embeds and encodes its background video, from
# nothing but Debian's ImageMagick and ffmpeg (libx264) and the font beside this
# script. Run it again and the same files come out: no random input, no dates in
# the pictures, a single-threaded two-pass encode.
#
#   bash assets/make_assets.sh        (writes into assets/)
#
# The scene is pixel art drawn at 320 x 180 and enlarged four times without
# smoothing: a dusk sky, a low sun, two mountain ridges, green hills with trees,
# and two layers of clouds drifting left at different speeds. The warm light
# breathes with a ten-second period. Clouds cannot be periodic over ten seconds
# at a calm speed, so during the first four seconds each cloud layer fades from
# where it stands at ten seconds to where it stands now: the last picture leads
# into the first without a jump.
set -euo pipefail
cd "$(dirname "$0")"
out=$PWD
font=$out/fonts/Monocraft.ttf

for tool in convert ffmpeg; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install imagemagick ffmpeg)" >&2; exit 1; }
done

# PNG writes without time stamps, so that the files do not change from run to run.
png_opts=(-strip -define png:exclude-chunk=date,time,tIME)


# One picture of the video: bash make_assets.sh --frame WORK INDEX (run by the
# main script, four at a time).
frames=240 fps=24 fade=4
frame() {  # work index
  local work=$1 i=$2
  local far_now far_then near_now near_then a warm
  read -r far_now far_then near_now near_then a warm < <(awk -v i="$i" -v fps=$fps -v fade=$fade 'BEGIN {
    t = i / fps; a = t / fade; if (a > 1) a = 1
    printf "%d %d %d %d %.4f %.2f\n", 12 * t + 0.5, 12 * (t + 10) + 0.5, 24 * t + 0.5, 24 * (t + 10) + 0.5,
      a, 6 + 5 * sin(2 * 3.14159265358979 * t / 10)
  }')
  local b
  b=$(awk -v a="$a" 'BEGIN { printf "%.4f", 1 - a }')
  local layers=()
  layer() {  # file offset alpha
    layers+=(\( "$work/$1" -crop 1280x720+$2+0 +repage -channel A -evaluate multiply "$3" +channel \)
             -composite)
  }
  layer clouds_far4.png "$far_now" "$a"
  [ "$a" != 1.0000 ] && layer clouds_far4.png "$far_then" "$b"
  layers+=("$work/ridge4.png" -composite)
  layer clouds_near4.png "$near_now" "$a"
  [ "$a" != 1.0000 ] && layer clouds_near4.png "$near_then" "$b"
  convert "$work/sky4.png" "$work/far4.png" -composite "${layers[@]}" \
    "$work/land4.png" -composite -fill '#ffb26e' -colorize "$warm%" \
    -alpha off "${png_opts[@]}" "$work/frames/$(printf %03d "$i").png"
}
if [ "${1:-}" = --frame ]; then
  frame "$2" "$3"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------- the scene ---
W=320 H=180 X=4

# Sky: fourteen flat bands from night blue to the peach of the horizon.
sky_args=()
bands=14
for ((i = 0; i < bands; i++)); do
  r=$((34 + (246 - 34) * i / (bands - 1)))
  g=$((46 + (180 - 46) * i / (bands - 1)))
  b=$((96 + (140 - 96) * i / (bands - 1)))
  y0=$((i * 9))
  y1=$((y0 + 8))
  [ $i -eq $((bands - 1)) ] && y1=$((H - 1))
  sky_args+=(-fill "rgb($r,$g,$b)" -draw "rectangle 0,$y0 $((W - 1)),$y1")
done
convert -size ${W}x$H xc:none +antialias "${sky_args[@]}" \
  -fill 'rgba(255,226,170,0.35)' -draw 'circle 236,104 236,130' \
  -fill 'rgba(255,232,180,0.55)' -draw 'circle 236,104 236,122' \
  -fill '#fff0b8' -draw 'circle 236,104 236,116' \
  "$work/sky.png"

# Two mountain ridges, the far one paler, with snow on the high peaks.
convert -size ${W}x$H xc:none +antialias \
  -fill '#8a7bb0' -draw 'polygon 0,120 22,104 38,110 60,88 76,98 96,84 118,100 140,92 160,106 186,80 204,94 222,90 246,108 270,86 290,98 320,90 320,180 0,180' \
  -fill '#f2e6ee' -draw 'polygon 60,88 66,92 70,92 76,98 72,96 64,96' \
  -fill '#f2e6ee' -draw 'polygon 186,80 192,85 196,84 204,94 198,90 190,90' \
  -fill '#f2e6ee' -draw 'polygon 270,86 276,90 280,89 290,98 284,94 274,94' \
  "$work/far.png"
convert -size ${W}x$H xc:none +antialias \
  -fill '#5d5a8c' -draw 'polygon 0,128 30,112 52,120 80,104 106,118 130,110 150,122 176,106 200,118 232,112 256,124 286,108 320,118 320,180 0,180' \
  "$work/ridge.png"

# Hills and trees in front, then the near meadow.
trees=()
for tree in 18,126 34,130 52,124 150,134 166,130 262,128 278,132 298,126; do
  x=${tree%,*} y=${tree#*,}
  trees+=(-fill '#1f4a2a' -draw "polygon $((x - 5)),$y $x,$((y - 14)) $((x + 5)),$y")
  trees+=(-fill '#2b5e33' -draw "polygon $((x - 4)),$((y - 5)) $x,$((y - 18)) $((x + 4)),$((y - 5))")
  trees+=(-fill '#4a3020' -draw "rectangle $x,$y $((x + 1)),$((y + 3))")
done
convert -size ${W}x$H xc:none +antialias \
  -fill '#4f8f3c' -draw 'polygon 0,134 40,126 80,132 120,138 160,130 200,136 240,128 280,134 320,128 320,180 0,180' \
  "${trees[@]}" \
  -fill '#3a7431' -draw 'polygon 0,150 50,146 100,152 160,148 220,154 270,148 320,152 320,180 0,180' \
  -fill '#2d5e2a' -draw 'polygon 0,164 60,160 130,166 200,161 260,166 320,162 320,180 0,180' \
  -fill '#5aa046' -draw 'rectangle 40,158 41,159' -draw 'rectangle 96,170 97,171' \
  -draw 'rectangle 150,162 151,163' -draw 'rectangle 212,172 213,173' -draw 'rectangle 280,168 281,169' \
  -fill '#e8d66a' -draw 'point 70,168' -draw 'point 182,170' -draw 'point 244,176' \
  "$work/land.png"

# A cloud made of flat blocks: a lit body over a shaded base.
clouds() {  # file alpha x,y,width...
  local file=$1 alpha=$2 args=() x y w h
  shift 2
  for cloud in "$@"; do
    IFS=, read -r x y w <<<"$cloud"
    h=$((w / 4))
    args+=(-fill '#d9c9d8' -draw "rectangle $x,$((y + h)) $((x + w)),$((y + h + 3))"
           -fill '#fff4ec' -draw "rectangle $x,$((y + 2)) $((x + w)),$((y + h))"
           -draw "rectangle $((x + w / 6)),$((y - h / 2)) $((x + w * 3 / 4)),$((y + 2))"
           -draw "rectangle $((x + w / 3)),$((y - h)) $((x + w / 2 + 4)),$((y - h / 2))")
  done
  convert -size 448x$H xc:none +antialias "${args[@]}" \
    -channel A -evaluate multiply "$alpha" +channel "$work/$file"
}
clouds clouds_far.png 0.75 12,30,34 92,20,26 150,36,40 226,24,30 300,34,36 372,22,28 420,38,22
clouds clouds_near.png 0.95 30,52,56 150,44,44 250,56,60 350,48,48

for layer in sky far ridge land clouds_far clouds_near; do
  convert "$work/$layer.png" -filter point -resize 400% "$work/${layer}4.png"
done

# ----------------------------------------------------------------- pictures ---
mkdir -p "$work/frames"
seq 0 $((frames - 1)) | xargs -P 4 -I{} bash "$0" --frame "$work" {}

# ------------------------------------------------------------------- video ---
# Baseline 5.0, one IDR then P pictures only, one slice each, limited-range
# BT.601; about 3.6 Mbit/s gives a stream of about 4.5 MB.
encode() {  # pass
  (cd "$work" && ffmpeg -hide_banner -loglevel error -y -framerate $fps -i frames/%03d.png \
    -vf 'scale=out_color_matrix=bt601:out_range=tv:flags=bicubic,format=yuv420p' \
    -c:v libx264 -threads 1 -preset slow -profile:v baseline -level 5.0 -b:v 3600k \
    -x264-params "keyint=infinite:scenecut=0:slices=1:aud=0:pass=$1:stats=x264.log" \
    -color_range tv -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m \
    -f h264 "$2")
}
encode 1 /dev/null
encode 2 "$out/background.h264"

# The still background is the video's first picture, at the size the window
# was drawn for.
convert "$work/frames/000.png" -filter triangle -resize '1672x941!' -strip \
  -interlace none -sampling-factor 2x2 -quality 90 "$out/background.jpg"

# -------------------------------------------------------------------- logo ---
# The name in the pixel font: at 144 px one pixel of the font is 16 pixels, so
# every stroke lands on whole pixels. A dark rim of half a font pixel, a drop
# shadow under it and a light band across the middle of the letters.
convert -size 900x319 xc:none +antialias -font "$font" -gravity center \
  -pointsize 144 -fill '#f4ead2' -annotate +0-36 'Corvind' \
  -pointsize 48 -fill '#e8b84a' -annotate +0+76 'LAUNCHER' "$work/logo_body.png"
convert "$work/logo_body.png" -alpha extract -morphology Dilate Square:8 \
  -background '#241a12' -alpha shape "$work/logo_rim.png"
convert "$work/logo_rim.png" \
  \( +clone -fill black -colorize 100% -channel A -evaluate multiply 0.55 +channel -roll +8+8 \) \
  +swap -composite "$work/logo_body.png" -composite \
  \( "$work/logo_body.png" -alpha extract -fill black -draw 'rectangle 0,0 899,130' \
     -draw 'rectangle 0,175 899,318' -background white -alpha shape \) -composite \
  "${png_opts[@]}" PNG32:"$out/logo.png"

# ------------------------------------------------------------------- icons ---
# The window icon: a grass block seen from the front with a dark "C" on it,
# drawn at 32 x 32 and enlarged eight times.
convert -size 32x32 xc:none +antialias \
  -fill '#2a1e16' -draw 'rectangle 2,2 29,29' \
  -fill '#8b5a34' -draw 'rectangle 4,4 27,27' \
  -fill '#a06a3e' -draw 'rectangle 6,14 9,16' -draw 'rectangle 18,20 21,22' -draw 'rectangle 12,24 14,25' \
  -fill '#5aa046' -draw 'rectangle 4,4 27,11' \
  -fill '#4f8f3c' -draw 'rectangle 4,10 7,13' -draw 'rectangle 12,10 15,12' -draw 'rectangle 22,10 25,14' \
  -fill '#7cc45a' -draw 'rectangle 4,4 27,5' \
  -fill '#f4ead2' -draw 'rectangle 10,14 21,15' -draw 'rectangle 10,14 11,25' -draw 'rectangle 10,24 21,25' \
  -filter point -resize 800% "${png_opts[@]}" PNG32:"$out/icon.png"

# Social marks of our own drawing, 16 x 16 enlarged six times. "X" is a plain
# cross; "GitHub" is a branch glyph (two commits and a branch joining them);
# "Discord" is a speech bubble with two eyes.
mark() {  # name grey|colour drawing...
  local name=$1 kind=$2
  shift 2
  local format=(-colorspace gray -define png:color-type=4) prefix=PNG
  [ "$kind" = colour ] && format=() prefix=PNG32
  convert -size 16x16 xc:none +antialias "$@" -filter point -resize 600% \
    "${format[@]}" "${png_opts[@]}" "$prefix:$out/social_$name.png"
}
mark x grey -fill '#e6e6e6' \
  -draw 'polygon 2,2 5,2 13,13 13,14 10,14 2,3' -draw 'polygon 11,2 14,2 14,3 5,14 2,14 2,13'
mark github grey -fill '#e6e6e6' \
  -draw 'rectangle 4,3 5,13' -draw 'rectangle 3,11 6,14' -draw 'rectangle 3,2 6,4' \
  -draw 'rectangle 10,3 13,6' -draw 'rectangle 11,6 12,8' -draw 'rectangle 8,8 11,9' \
  -draw 'rectangle 6,9 8,10'
mark discord colour -fill '#8c9cff' \
  -draw 'rectangle 2,3 13,11' -draw 'rectangle 3,2 12,12' -draw 'polygon 4,12 7,12 4,15' \
  -fill '#20243a' -draw 'rectangle 5,6 6,8' -draw 'rectangle 9,6 10,8'

ls -l "$out"/*.png "$out"/*.jpg "$out"/*.h264
