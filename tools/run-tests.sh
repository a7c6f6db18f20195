#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, headless. Extra
# arguments go to ctest and run only those tests (e.g. tools/run-tests.sh -R link).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
ctest --test-dir build --output-on-failure -j2 "$@"
if [ $# -eq 0 ]; then
    # The sources' layout, with the pinned clang-format.
    tools/check-format.sh
    # A short pass of every fuzzer (10 s each, clang only).
    if { command -v clang++ || command -v clang++-14; } >/dev/null; then tools/run-fuzz.sh 10; fi
fi
