#!/usr/bin/env bash
# png_to_ico.sh IN.png OUT.ico: an icon file holding IN.png as its one image.
# Windows reads PNG images inside icons, and at 256 x 256 that is the usual
# form, so the window icon's PNG goes in unchanged.
set -euo pipefail
in=$1 out=$2
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
size=$(stat -c %s "$in")
{
  printf '\x00\x00\x01\x00\x01\x00'          # reserved, type 1 (icon), one image
  printf '\x00\x00\x00\x00\x01\x00\x20\x00'  # 256 x 256 (written 0), no palette, 1 plane, 32 bits
  le32 "$size"                               # bytes of the image
  le32 22                                    # where they start: after this 22-byte header
  cat "$in"
} >"$out.part"
mv "$out.part" "$out"
