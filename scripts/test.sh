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
status=0
ctest --preset "$preset" -j "$(build_jobs)" || status=$?
# ctest names the skipped tests; their own output says why.
log=build/$preset/Testing/Temporary/LastTest.log
if [ -f "$log" ] && grep -qE '^SKIPPED: |: Skipped$' "$log"; then
  echo "Why they were skipped:"
  { grep -hE '^SKIPPED: ' "$log" | sed 's/^SKIPPED: //' || true
    grep -hA1 -E ': Skipped$' "$log" | grep -vE ': Skipped$|^--$|^\[|^$' || true
  } | sort -u | sed 's/^/  /'
fi
exit "$status"
