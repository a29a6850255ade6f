#!/usr/bin/env bash
# Builds Korvela and runs every test: once in a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the libFuzzer
# targets with clang and runs each for a short while from its corpus.
#   ./test.sh          both builds and the fuzz targets
#   ./test.sh --quick  the normal build only
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
need_packages build-essential cmake qt6-base-dev qt6-serialport-dev fonts-noto-cjk

jobs=$(nproc)
run_build() {
    local dir=$1; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$(( jobs < 8 ? jobs : 8 ))")
}

run_build "$here/build/normal"
if [ "${1:-}" != "--quick" ]; then
    # Leaks inside the system's font and display libraries are not ours.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_build "$here/build/sanitize" -DKORVELA_SANITIZE=ON
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

    need_packages clang libclang-rt-14-dev
    "$here/scripts/fuzz.sh" 10
fi
