#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless:
# the Release build, the Debian package, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, and a short run of every fuzz target.
# Any failure or sanitizer report stops it with a non-zero exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

"$root/tools/setup-deps.sh" test

echo "== Release build and tests"
"$root/tools/build.sh"
(cd "${CHROMAWICK_BUILD_DIR:-$root/build}" && ctest --output-on-failure -j "$jobs")

echo "== Debian package"
debs=$(mktemp -d)
trap 'rm -rf "$debs"' EXIT
deb=$("$root/tools/package.sh" "$debs" | tail -n 1)
"$root/tests/deb_check.sh" "$deb"

echo "== clang-tidy"
"$root/tools/tidy.sh" "${CHROMAWICK_BUILD_DIR:-$root/build}"

echo "== Sanitizer build and tests"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
CHROMAWICK_BUILD_DIR="$root/build-asan" "$root/tools/build.sh" -DCMAKE_BUILD_TYPE=Debug \
    -DCHROMAWICK_SANITIZE=ON -DCHROMAWICK_WERROR=ON -DCHROMAWICK_BENCHMARKS=OFF
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs")

echo "== Fuzz targets, ${CHROMAWICK_FUZZ_SECONDS:-10}s each"
"$root/tools/fuzz.sh" "${CHROMAWICK_FUZZ_SECONDS:-10}"

echo "All tests passed."
