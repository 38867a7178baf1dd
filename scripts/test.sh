#!/usr/bin/env bash
# Builds the intro and runs every test, warnings as errors as in CI. With --sanitize: the same
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

require_packages "${BUILD_PACKAGES[@]}"
offer_packages "${TEST_PACKAGES[@]}"

preset=default
[ "${1:-}" = "--sanitize" ] && preset=sanitize

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(build_jobs)"
ctest --preset "$preset" -j "$(build_jobs)"
