#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build/fuzz, checks
# that each can include only the folders of the layers it links, and runs
# each for SECONDS (default 10), all at once, from its checked-in corpus.
# What a run finds stays in build/fuzz/found/TARGET/; an input that breaks a
# property is written to build/fuzz/failures/ and the script fails.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
shift || true
build=$here/build/fuzz

cmake -S "$here/tests/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j6

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$here"/tests/fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi
if [ ! -x "$build/${targets[0]}" ]; then
    echo "The compiler has no libFuzzer; the fuzz targets were not built." >&2
    exit 1
fi
# A wrong include of a fuzz target must not compile.
ctest --test-dir "$build" --output-on-failure >"$build/include_rule.log" 2>&1 || {
    cat "$build/include_rule.log" >&2
    exit 1
}

mkdir -p "$build/failures"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build/found/$target"
    "$build/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/failures/$target-" \
        "$build/found/$target" "$here/tests/fuzz/corpus/$target" \
        >"$build/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log")
        echo "$target: ${runs:-?} runs in $seconds s, every property held"
    else
        failed=1
        echo "$target FAILED; see $build/$target.log" >&2
        grep -A8 -m1 "property failed\|ERROR: \|runtime error" "$build/$target.log" >&2 || true
    fi
done
exit $failed
