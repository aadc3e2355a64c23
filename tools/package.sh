#!/usr/bin/env bash
# Builds the Debian package chromawick_<version>_<arch>.deb with CPack, from a
# Release tree in build-deb/ (or $CHROMAWICK_DEB_DIR) compiled with Debian's
# hardening flags, and copies it into OUTDIR (default: the repository's root).
# Prints the package's path as its last line.
# Usage: tools/package.sh [OUTDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root}" && cd "${1:-$root}" && pwd)
build=${CHROMAWICK_DEB_DIR:-$root/build-deb}
"$root/tools/setup-deps.sh" package

if [ ! -f "$build/CMakeCache.txt" ]; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    # Only what the package holds is built: the install step does not build everything first.
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCHROMAWICK_BENCHMARKS=OFF -DCHROMAWICK_FETCH_NES_CORE=OFF \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
fi
cmake --build "$build" -j "$(nproc)" --target chromawick default_palette icons compressed_docs

rm -f "$build"/chromawick_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
debs=("$build"/chromawick_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single chromawick_*.deb" >&2; exit 1; }
cp -f "${debs[0]}" "$out/"
echo "$out/$(basename "${debs[0]}")"
