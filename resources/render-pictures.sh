#!/usr/bin/env bash
# Renders the program icon and the welcome pictures from their SVG sources.
# The PNGs are committed; run this again after changing an SVG.
# Needs rsvg-convert (Debian package librsvg2-bin) and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")"

render() { # svg width height png
  rsvg-convert --width "$2" --height "$3" --output "$4" "$1"
}

# 16 and 24 pixels get the icon drawn with fewer, bolder strokes.
for size in 16 24; do
  render icons/kesta-small.svg "$size" "$size" "icons/kesta-$size.png"
done
for size in 32 48 64 128 256; do
  render icons/kesta.svg "$size" "$size" "icons/kesta-$size.png"
done

# The welcome pictures, and twice as large for screens scaled to 200 %.
render images/accueil.svg 348 272 images/accueil.png
render images/bandeau.svg 533 98 images/bandeau.png
render images/accueil.svg 696 544 images/accueil@2x.png
render images/bandeau.svg 1066 196 images/bandeau@2x.png
