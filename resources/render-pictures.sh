#!/usr/bin/env bash
# Renders the program icon and the welcome pictures from their SVG sources.
# The PNGs are committed; run this again after changing an SVG.
# Needs rsvg-convert (Debian package librsvg2-bin), the DejaVu fonts and, for the
# Windows icon, ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"

render() { # svg width height png [rsvg-convert option...]
  rsvg-convert --width "$2" --height "$3" --output "$4" "${@:5}" "$1"
}

# 16 and 24 pixels get the icon drawn with fewer, bolder strokes.
for size in 16 24; do
  render icons/kesta-small.svg "$size" "$size" "icons/kesta-$size.png"
done
for size in 32 48 64 128 256; do
  render icons/kesta.svg "$size" "$size" "icons/kesta-$size.png"
done

# The welcome pictures, and twice as large for screens scaled to 200 %. They
# are drawn on the window's colour (WindowColour in Look.cpp) and saved
# without an alpha channel: an opaque picture is decoded and drawn at a third
# of the cost, at start-up.
window_colour='#f0f0f0'
for picture in "accueil 348 272" "bandeau 533 98" "bandeau_en 533 98"; do
  set -- $picture
  render "images/$1.svg" "$2" "$3" "images/$1.png" --background-color "$window_colour"
  render "images/$1.svg" $(($2 * 2)) $(($3 * 2)) "images/$1@2x.png" --background-color "$window_colour"
done

# The Windows executables' icon, from the same sizes (needs ImageMagick's convert).
convert icons/kesta-16.png icons/kesta-24.png icons/kesta-32.png icons/kesta-48.png \
  icons/kesta-64.png icons/kesta-128.png icons/kesta-256.png icons/kesta.ico
