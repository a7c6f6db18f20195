#!/usr/bin/env bash
# Renders the editor's PNG icons from its scalable icon. The PNGs are
# committed; run this after changing the SVG (needs rsvg-convert, from the
# Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
id=audio.tavrin.StrellXEditor
icons=packaging/icons/hicolor
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" -o "$icons/${size}x${size}/apps/$id.png" "$icons/scalable/apps/$id.svg"
done
