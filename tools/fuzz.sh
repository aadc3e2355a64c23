#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: tools/fuzz.sh [SECONDS_EACH]   (default 60). Any crash fails the run;
# the input that caused it is left in build-fuzz/ as crash-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${CHROMAWICK_FUZZ_DIR:-$root/build-fuzz}
targets=(fuzz_gototext fuzz_findbyte fuzz_pageview fuzz_palette fuzz_ips fuzz_ines fuzz_changeset fuzz_patternsearch fuzz_bps fuzz_colortablefile fuzz_nesstate fuzz_palettesearch)

# Configured every time: a target added since the last run is otherwise unknown
# to the build tree when it is named on the command line.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCHROMAWICK_FUZZ=ON -DCHROMAWICK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

cd "$build"
for t in "${targets[@]}"; do
    mkdir -p "corpus/$t"
    echo "== $t (${seconds}s)"
    status=0
    "bin/$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "corpus/$t" >"$t.log" 2>&1 || status=$?
    grep -E '^(Done|stat::average_exec_per_sec)|ERROR|SUMMARY|Test unit written' "$t.log" || true
    [ "$status" -eq 0 ] || { echo "$t found a fault (exit $status); see $build/$t.log"; exit 1; }
done
