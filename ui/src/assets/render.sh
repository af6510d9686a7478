#!/bin/sh
# Renders the drawn pictures of the AI Studio from their SVG sources beside
# them: the garment silhouettes (768 x 512) and the starter fabric swatches.
# The PNGs are kept with their sources, so the build itself needs no renderer;
# run this after changing a source (rsvg-convert comes with librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for source in garments/*.svg swatches/*.svg; do
  rsvg-convert --format png --output "${source%.svg}.png" "$source"
done
