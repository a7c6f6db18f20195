#!/usr/bin/env bash
# Installs a build into a scratch root and checks what a Linux desktop finds
# there: the programs, the desktop entry and metainfo (with the validators the
# distributions use), the icons, the udev rule, the man pages and the command
# line's bash completion. Then builds
# the .deb from the same build folder and checks its control data and files.
#
# Usage: tests/packaging/check-install.sh BUILD_DIR APP_ID
# Needs desktop-file-utils, appstream, dpkg-dev, file and groff-base
# (tools/install-deps.sh).
set -euo pipefail

build=$(cd "$1" && pwd)
id=$2
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in "$cmake" "$cpack" desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps file gzip groff; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run tools/install-deps.sh" >&2; exit 1; }
done

# --- install -----------------------------------------------------------------
root=$work/root
prefix=$root/usr
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

programs=(strellx-editor strellx-pedal-sim strellx)
for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done

# The installed editor runs from its new place; its version is the one the
# metainfo announces and the package carries.
version=$("$prefix/bin/strellx-editor" --version 2>/dev/null | sed -n 's/^strellx-editor \([0-9][0-9.]*\)$/\1/p') || true
[ -n "$version" ] || fail "the installed strellx-editor does not print its version"

# --- desktop entry -----------------------------------------------------------
desktop=$prefix/share/applications/$id.desktop
if [ ! -f "$desktop" ]; then
    fail "no desktop entry share/applications/$id.desktop"
else
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    if [ -z "$exec_program" ] || [ ! -x "$prefix/bin/$exec_program" ]; then
        fail "Exec=$exec_program is not an installed program"
    fi
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    # The icon theme looks the name up in every size folder.
    for size in 16 32 48 64 128 256; do
        png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
        if [ ! -f "$png" ]; then
            fail "no ${size}x${size} icon named '$icon'"
        elif ! file -b "$png" | grep -q "^PNG image data, $size x $size,"; then
            fail "${size}x${size}/apps/$icon.png is $(file -b "$png")"
        fi
    done
    svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
    if [ ! -f "$svg" ]; then
        fail "no scalable icon named '$icon'"
    elif ! file -b "$svg" | grep -q '^SVG'; then
        fail "scalable/apps/$icon.svg is $(file -b "$svg")"
    fi
fi

# --- metainfo ------------------------------------------------------------------
metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [ ! -f "$metainfo" ]; then
    fail "no metainfo share/metainfo/$id.metainfo.xml"
else
    # Anything above a pedantic hint fails, except the validator not knowing
    # the .audio top-level domain of the id.
    appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$metainfo" ||
        fail "appstreamcli rejects $id.metainfo.xml"
    # The installed tree as a whole: the launchable's desktop entry and icon.
    appstreamcli validate-tree --no-net --strict --override=cid-maybe-not-rdns=pedantic "$root" ||
        fail "appstreamcli rejects the installed tree"
    newest=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n1 | sed 's/.*version="\([^"]*\)"/\1/') || true
    [ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the editor is '$version'"
fi

# --- udev rule -------------------------------------------------------------------
rules=("$prefix"/lib/udev/rules.d/*strellx*.rules)
if [ ! -f "${rules[0]}" ]; then
    fail "no udev rule in lib/udev/rules.d"
else
    for rule in "${rules[@]}"; do
        name=$(basename "$rule")
        # 73-seat-late.rules turns the uaccess tag into the seat user's access.
        [[ "$name" < "73-seat-late.rules" ]] || fail "$name sorts after 73-seat-late.rules, so uaccess is never applied"
    done
    # One rule (continuation lines joined) must give the bridge's serial port
    # to the seat user and keep ModemManager off it.
    if ! sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "${rules[@]}" | grep -v '^[[:space:]]*#' |
        grep 'SUBSYSTEM=="tty"' | grep 'ATTRS{idVendor}=="0403"' | grep 'ATTRS{idProduct}=="6015"' |
        grep 'TAG+="uaccess"' | grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"'; then
        fail "no udev rule gives the FT230X port (0403:6015) uaccess and ID_MM_DEVICE_IGNORE"
    fi
fi

# --- man pages -------------------------------------------------------------------
for program in "${programs[@]}"; do
    page=$prefix/share/man/man1/$program.1.gz
    if [ ! -f "$page" ] || ! gzip -t "$page" 2>/dev/null; then
        fail "no man page man1/$program.1.gz"
        continue
    fi
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns on $program.1: $warnings"
    # Every option the program takes has its own entry under OPTIONS, where
    # each entry's tag starts a line indented by 7 columns.
    options_section=$(zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null | sed -n '/^OPTIONS$/,/^[A-Z]/p') || true
    [ -x "$prefix/bin/$program" ] || continue
    options=$("$prefix/bin/$program" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u) || true
    [ -n "$options" ] || fail "$program --help lists no options"
    for option in $options; do
        grep -Eq -- "^ {7}(-[a-z], )?$option( |$)" <<<"$options_section" ||
            fail "the man page of $program has no entry for $option"
    done
done

# --- bash completion ---------------------------------------------------------------
completion=$prefix/share/bash-completion/completions/strellx
if [ ! -f "$completion" ]; then
    fail "no bash completion share/bash-completion/completions/strellx"
elif ! bash -n "$completion"; then
    fail "the bash completion of strellx does not parse"
else
    # Completing the first word offers the commands.
    offered=$(PATH=$prefix/bin:$PATH bash -c 'source "$1"; COMP_WORDS=(strellx pre); COMP_CWORD=1; _strellx;
        echo "${COMPREPLY[*]}"' _ "$completion") || true
    [ "$offered" = "preset" ] || fail "the bash completion of strellx completes \"pre\" to \"$offered\""
fi

# --- the Debian package ---------------------------------------------------------------
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the .deb"
else
    debs=("$work"/deb/*.deb)
    deb=${debs[0]}
    info=$(dpkg-deb -I "$deb") || fail "dpkg-deb cannot read $(basename "$deb")"
    depends=$(sed -n 's/^ Depends: //p' <<<"$info")
    [ -n "$depends" ] || fail "the .deb has no Depends: line"
    grep -Eq '(^|, )libqt6widgets6( |,|$)' <<<"$depends" || fail "the .deb does not depend on libqt6widgets6: $depends"
    grep -Eq '(^|, )libqt6serialport6( |,|$)' <<<"$depends" || fail "the .deb does not depend on libqt6serialport6: $depends"
    grep -q '^ Section: sound$' <<<"$info" || fail "the .deb is not in section sound"
    grep -q "^ Version: $version\$" <<<"$info" || fail "the .deb's version is not $version"
    contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
    for path in ./usr/bin/strellx-editor ./usr/bin/strellx-pedal-sim ./usr/bin/strellx \
        ./usr/share/bash-completion/completions/strellx ./usr/share/man/man1/strellx.1.gz \
        "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
        "./usr/share/icons/hicolor/48x48/apps/$id.png" ./usr/lib/udev/rules.d/70-strellx.rules \
        ./usr/share/man/man1/strellx-editor.1.gz; do
        grep -qxF "$path" <<<"$contents" || fail "the .deb lacks $path"
    done
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging check(s) failed" >&2
    exit 1
fi
echo "install tree and .deb ($version) are complete and valid"
