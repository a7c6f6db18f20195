#!/usr/bin/env bash
# Configures and builds in build/: everything (the editor, the simulator, the
# tests and the benchmarks), or only the targets named, e.g.
#   tools/build.sh strellx-editor
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
    cmake --build build -j2 --target "$@"
else
    cmake --build build -j2
fi
