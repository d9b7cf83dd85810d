#!/usr/bin/env bash
# Renders the icon's PNG sizes from hdvistrel.svg (run after changing the drawing; the PNGs are kept in
# the tree so that building and installing need no SVG renderer). Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here}"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "$out/hdvistrel-$size.png" "$here/hdvistrel.svg"
done
