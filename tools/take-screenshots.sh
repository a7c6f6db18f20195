#!/usr/bin/env bash
# Screenshots of every window of the editor, against the simulated pedal, at
# scale factors 1 and 2 and in looks 0 and 4, into docs/screenshots/ (the
# README shows them). Run it after a build to refresh them:
#
#   tools/take-screenshots.sh [path/to/strellx-editor]
#
# Each run is a fresh X server (xvfb-run) of 1600 x 1000 device-independent
# pixels, so that the windows lie side by side at either scale, with a fresh
# home folder; the windows are opened from the keyboard and the mouse as a user
# opens them (xdotool), and each is cut from the screen with ImageMagick's
# `import`. A small local web server stands in for the maker's site, so that
# the new-version window and an effect's page have something to show.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
editor=$(realpath "${1:-$root/build/strellx-editor}")
out=$root/docs/screenshots

missing=()
for tool in xvfb-run xdotool import python3; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]} (Debian: apt-get install xvfb xauth xdotool imagemagick python3)" >&2
    exit 1
fi
[ -x "$editor" ] || { echo "no editor at $editor; build it first (tools/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# The maker's site: a newer version, and a page for every effect.
site=$work/site
mkdir -p "$site/download/strellx/fxinfo"
printf '9.9' > "$site/download/strellx/strell-x-version.php"
for effect in "Analog Delay" "Velvet Boost"; do
    cat > "$site/download/strellx/fxinfo/$effect-info.html" <<HTML
<html><body style="font-family: sans-serif; background: #f4f4f4">
<h1>$effect</h1><p>The effect's description, as the maker's site shows it.</p></body></html>
HTML
done
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >/dev/null 2>&1 &
server=$!

mkdir -p "$out"
for scale in 1 2; do
    for look in 0 4; do
        home=$work/home-$scale-$look
        mkdir -p "$home/Documents/Tavrin"
        printf '%s' "$look" > "$home/Documents/Tavrin/style.txt"
        echo "scale factor $scale, look $look"
        HOME=$home QT_SCALE_FACTOR=$scale QTWEBENGINE_DISABLE_SANDBOX=1 \
            QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
            xvfb-run -a -s "-screen 0 $((1600 * scale))x$((1000 * scale))x24" \
            "$root/tools/screenshot-session.sh" "$editor" "http://127.0.0.1:$port" "$out" "$scale" "$look"
    done
done
echo "screenshots in $out"
