#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds the
# program and its palette (not the tests), and starts Chromawick with the
# arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
CHROMAWICK_BUILD_TARGETS=chromawick "$root/tools/build.sh"
exec "${CHROMAWICK_BUILD_DIR:-$root/build}/bin/chromawick" "$@"
