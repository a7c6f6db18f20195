#!/usr/bin/env bash
# Installs the Debian packages that are missing. Quick and silent when
# everything is already there.
#
#   tools/install-deps.sh editor   what building and running the editor needs
#   tools/install-deps.sh          that, and what the tests, fuzzers,
#                                  benchmarks, packaging checks and the format
#                                  check need
set -euo pipefail

editor=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-webengine-dev qcoro-qt6-dev libgl-dev
    qt6-l10n-tools
    fonts-liberation
)
testing=(
    stm32flash xvfb xauth
    clang libclang-rt-dev clang-format-14
    desktop-file-utils appstream dpkg-dev file groff-base
)

packages=("${editor[@]}")
[ "${1:-all}" = editor ] || packages+=("${testing[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
