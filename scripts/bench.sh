#!/usr/bin/env bash
# Builds the benchmarks in Release in build/bench and runs each (or the ones
# named), offscreen. Each prints its figures beside their goals; the script
# names the benchmarks that missed a goal and then fails.
# The machine's other work slows any run: run a miss again before trusting it.
#   scripts/bench.sh [BENCHMARK...]      e.g. scripts/bench.sh upload_bench
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build/bench
all=(arrange_bench byte_view_bench codepage932_bench edit_bench load_bench receive_bench reconnect_bench record_bench startup_bench upload_bench)
benches=("$@")
[ ${#benches[@]} -eq 0 ] && benches=("${all[@]}")

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVELA_WERROR=ON >/dev/null
if ! log=$(cmake --build "$build" -j6 --target "${benches[@]}" 2>&1); then
    echo "$log" >&2
    exit 1
fi

missed=()
for bench in "${benches[@]}"; do
    echo
    QT_QPA_PLATFORM=offscreen "$build/bench/$bench" || missed+=("$bench")
done
echo
if [ ${#missed[@]} -gt 0 ]; then
    echo "missed a goal: ${missed[*]}"
    exit 1
fi
echo "every benchmark met its goals: ${benches[*]}"
