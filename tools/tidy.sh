#!/usr/bin/env bash
# clang-tidy over src/ with the checks in .clang-tidy; any finding fails.
# Usage: tools/tidy.sh [BUILD_DIR]   (a configured build with compile_commands.json)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${CHROMAWICK_BUILD_DIR:-$root/build}}
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
[ -n "$tidy" ] || { echo "run-clang-tidy not found" >&2; exit 1; }
"$tidy" -p "$build" -quiet -j "$(nproc)" "$root/src/.*\.cpp$" >"$build/clang-tidy.log" 2>&1 || {
    grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u >&2
    echo "clang-tidy found problems; see $build/clang-tidy.log" >&2
    exit 1
}
echo "clang-tidy: src/ is clean"
