#!/usr/bin/env bash
# Renders packaging/icons/hetong.svg into the committed PNGs: one per size of
# the hicolor icon theme, and the 256-pixel one the programs carry as their
# window icon (packaging/hetong.png). Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../packaging"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" icons/hetong.svg -o "icons/hetong-$size.png"
done
cp icons/hetong-256.png hetong.png
