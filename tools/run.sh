#!/usr/bin/env bash
# Installs what is missing, builds, and starts Chromawick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
exec "${CHROMAWICK_BUILD_DIR:-$root/build}/bin/chromawick"
