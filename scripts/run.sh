#!/usr/bin/env bash
# Builds the intro and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

require_packages "${BUILD_PACKAGES[@]}"

cmake --preset default >/dev/null
cmake --build --preset default -j "$(build_jobs)" --target intro
exec build/default/src/frame/intro
