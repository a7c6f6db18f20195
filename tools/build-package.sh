#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, configures a Release
# build in build-package/, builds it, runs CPack and prints the .deb's path.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j2 --target strellx-editor strellx-pedal-sim strellx
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/*.deb
