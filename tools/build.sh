#!/usr/bin/env bash
# Configures and builds a Release tree in build/ (or $CHROMAWICK_BUILD_DIR),
# installing first what building and running need. Everything, tests and
# benchmarks included, unless $CHROMAWICK_BUILD_TARGETS names the targets to
# build (with what they need), as tools/run.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CHROMAWICK_BUILD_DIR:-$root/build}
"$root/tools/setup-deps.sh" build
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@"
fi
targets=()
for t in ${CHROMAWICK_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
