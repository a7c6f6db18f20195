#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each
# for SECONDS (default 600), one after the other, at low priority.
#
#   tools/run-fuzz.sh [SECONDS] [TARGET...]     e.g. tools/run-fuzz.sh 10
#
# Each target starts from its seed corpus in fuzz/corpus/<target>/ and keeps
# what it learns in build-fuzz/corpus/<target>/, so longer runs build on
# earlier ones without touching the repository. A crash, a sanitizer report
# or a broken check stops that target, keeps the input in
# build-fuzz/artifacts/ and makes the script fail; add the input to
# tests/tst_fuzzregressions.cpp once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true

cxx=""
for c in clang++ clang++-14; do
    if command -v "$c" >/dev/null; then cxx=$(command -v "$c"); break; fi
done
if [ -z "$cxx" ]; then
    echo "run-fuzz: clang++ is missing (tools/install-deps.sh installs it)" >&2
    exit 1
fi

build=build-fuzz
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build "$build" -j2 >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# The pedal's EEPROM dump is 16,385 bytes; every other input is small. A
# bootloader answer is the acknowledge and at most 256 bytes, with noise
# after; a WAV input is one byte that picks the samples asked for, then the file.
max_len() {
    case "$1" in
        fuzz_pedalevents) echo 40000 ;;
        fuzz_wav) echo 16385 ;;
        fuzz_bootloader) echo 1024 ;;
        *) echo 4096 ;;
    esac
}

# Leaks are not looked for: Qt keeps some allocations for the whole run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

mkdir -p "$build/artifacts" "$build/logs"
passed=0
failed=0
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t"
    log="$build/logs/$t.log"
    if nice "$build/$t" "$build/corpus/$t" "fuzz/corpus/$t" \
        -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        echo "$t: ${seconds} s, ${runs:-?} inputs, no finding"
        passed=$((passed + 1))
    else
        echo "$t: FINDING (log: $log)"
        grep -E "ERROR|SUMMARY|check failed|runtime error|Test unit written" "$log" | head -20 || true
        failed=$((failed + 1))
    fi
done
# Worded unlike a test runner's summary: the suite's own count is ctest's.
echo "fuzz targets without a finding: $passed of $((passed + failed))"
[ "$failed" -eq 0 ]
