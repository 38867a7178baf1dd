#!/usr/bin/env bash
# Builds the intro and runs every test. With --sanitize: the same under AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

preset=default
[ "${CI:-}" = "true" ] && preset=ci
[ "${1:-}" = "--sanitize" ] && preset=sanitize

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(build_jobs)"
ctest --preset "$preset" -j "$(build_jobs)"
