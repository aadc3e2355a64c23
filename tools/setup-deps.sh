#!/usr/bin/env bash
# Installs what one use of the repository needs, and nothing when it is all
# there already. Debian and Ubuntu.
# Usage: tools/setup-deps.sh [build|package|test]   (default: build)
#   build    building and running the program (tools/run.sh, tools/build.sh)
#   package  that, and what CPack needs for the Debian package (tools/package.sh)
#   test     all of it, and what the whole test command uses (tools/test.sh)
set -euo pipefail

# retroarch-dev: libretro.h, the NES engine's interface (the engine is loaded at run time).
build=(g++ cmake make pkg-config qt6-base-dev libgl-dev libglib2.0-dev zlib1g-dev fonts-liberation retroarch-dev)
package=(dpkg-dev file)
# cc65 builds its NES "hello" sample: a real ROM for the tile preview's and the
# engine's tests. The engine itself is unpacked into the build tree for the tests
# (tools/fetch-nes-core.sh), which needs dpkg-deb and apt-get only.
test=(libbenchmark-dev xvfb xauth xdotool clang clang-tidy libclang-rt-dev
      appstream desktop-file-utils lintian groff-base libglib2.0-bin cc65)

case ${1:-build} in
    build) packages=("${build[@]}") ;;
    package) packages=("${build[@]}" "${package[@]}") ;;
    test) packages=("${build[@]}" "${package[@]}" "${test[@]}") ;;
    *) echo "usage: $0 [build|package|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
