#!/usr/bin/env bash
# Installs what building, running and testing Chromawick needs, and nothing
# when it is all there already. Debian and Ubuntu.
set -euo pipefail

packages=(g++ cmake make qt6-base-dev libgl-dev fonts-liberation libbenchmark-dev xvfb xauth xdotool
          clang clang-tidy libclang-rt-dev)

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
