#!/usr/bin/env bash
# One run of the editor inside an X server, for tools/take-screenshots.sh:
# opens every window and cuts each from the screen.
#   screenshot-session.sh EDITOR SITE OUTDIR SCALE LOOK
set -euo pipefail
editor=$1 site=$2 out=$3 scale=$4 look=$5
suffix="scale$scale-look$look"

"$editor" --simulate --website "$site" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The id of the visible window titled exactly $1 (the widest when several are,
# or the narrowest with "narrowest").
window() {
    local best="" bestWidth=0 id width
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
        if [ -z "$best" ] || { [ "${2:-}" = narrowest ] && [ "$width" -lt "$bestWidth" ]; } \
            || { [ "${2:-}" != narrowest ] && [ "$width" -gt "$bestWidth" ]; }; then
            best=$id bestWidth=$width
        fi
    done
    echo "$best"
}

waitFor() {
    for _ in $(seq 1 60); do
        [ -n "$(window "$1")" ] && return 0
        sleep 0.25
    done
    echo "no window \"$1\"" >&2
    return 1
}

shoot() { # name, window id
    import -window "$2" "$out/$1-$suffix.png"
}

# Keys go to the window that has the focus; there is no window manager.
press() { # window id, keys
    xdotool windowfocus --sync "$1"
    xdotool key --clearmodifiers "${@:2}"
}

# A click at client coordinates of the design (scaled here).
clickAt() { # window id, x, y
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --sync $((X + $2 * scale)) $((Y + $3 * scale)) click 1
}

# At start: the new-version window (the local site has 9.9), the main window
# and the simulated pedal's panel.
waitFor "Strell X Editor"
waitFor "New Version"
sleep 1
shoot new-version "$(window "New Version")"
xdotool windowunmap --sync "$(window "New Version")"
main=$(window "Strell X Editor")
shoot main "$main"
shoot pedal-panel "$(window "Pedal")"

# Connection > Scan and Link: the stored effect's parameter window.
press "$main" ctrl+l
waitFor "Analog Delay v3"
sleep 1
shoot main-linked "$main"
shoot parameters "$(window "Analog Delay v3")"

# Another effect, previewed: Gain, then its first effect.
clickAt "$main" 230 36
sleep 0.5
clickAt "$main" 230 181
waitFor "Velvet Boost"
sleep 1
shoot parameters-preview "$(window "Velvet Boost" narrowest)"

# "?": the effect's page, beside the parameter window.
clickAt "$main" 170 372
sleep 6
info=$(window "Velvet Boost")
[ -n "$info" ] && shoot effect-info "$info" && xdotool windowunmap --sync "$info"

# Ctrl+Shift+P: the debug console.
press "$main" ctrl+shift+p
waitFor "Debug Console"
sleep 1
shoot debug-console "$(window "Debug Console")"
xdotool windowunmap --sync "$(window "Debug Console")"

# Firmware Upgrade > Upgrade Mode (Yes, then OK), then Start Firmware Upgrade.
press "$main" alt+u
sleep 0.5
xdotool key --clearmodifiers u
sleep 1
xdotool key --clearmodifiers Return
sleep 2
xdotool key --clearmodifiers Return
sleep 1
press "$main" alt+u
sleep 0.5
xdotool key --clearmodifiers s
waitFor "Firmware Upgrade"
sleep 1
shoot firmware "$(window "Firmware Upgrade")"

# The whole screen, every window where the editor placed it.
import -window root "$out/desktop-$suffix.png"
