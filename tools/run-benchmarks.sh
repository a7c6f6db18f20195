#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them
# all, printing their figures. Names given as arguments run only those
# benchmarks, e.g. `tools/run-benchmarks.sh idle_cpu startup`.
# The build goes to build-bench/ (STRELLX_BENCH_BUILD overrides it).
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh || exit 1
build=${STRELLX_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$build" -j2 --target benchmarks || exit 1

export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"

all=(flash_sim flash_pty settings_request console_log idle_cpu event_loop pedal_events unplug startup)
selected=("$@")
[ ${#selected[@]} -eq 0 ] && selected=("${all[@]}")

failed=()
for name in "${selected[@]}"; do
    program="$build/bench/bench_$name"
    if [ ! -x "$program" ]; then
        echo "no benchmark called $name (have: ${all[*]})"
        failed+=("$name")
        continue
    fi
    echo
    echo "######## $name"
    if [ "$name" = startup ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        # A real X server as well as offscreen: the first paint then goes
        # through the whole window system.
        xvfb-run -a -s "-screen 0 1600x1200x24" "$program" || failed+=("$name")
    else
        "$program" || failed+=("$name")
    fi
done

echo
if [ ${#failed[@]} -ne 0 ]; then
    echo "benchmarks that failed: ${failed[*]}"
    exit 1
fi
echo "all benchmarks ran"
