#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
ctest --test-dir build --output-on-failure -j2 "$@"
# A full run ends with a short pass of every fuzzer (10 s each, clang only).
if [ $# -eq 0 ] && { command -v clang++ || command -v clang++-14; } >/dev/null; then tools/run-fuzz.sh 10; fi
