#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds, and
# starts Chromawick with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
exec "${CHROMAWICK_BUILD_DIR:-$root/build}/bin/chromawick" "$@"
