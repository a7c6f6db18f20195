#!/usr/bin/env bash
# Builds the editor, the simulator and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the whole suite there.
# The first sanitizer report stops the test that made it, so it fails.
#
#   tools/run-sanitized-tests.sh [ctest arguments]     e.g. -R presets
#
# JOBS (default 2) sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTRELLX_SANITIZE=ON >/dev/null
nice cmake --build "$build" -j"${JOBS:-2}"

# Leaks are not looked for: Qt, fontconfig and the platform plugin keep
# allocations until the process ends, which would drown any report of ours.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
ctest --test-dir "$build" --output-on-failure -j2 "$@"
