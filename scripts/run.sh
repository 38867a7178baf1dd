#!/usr/bin/env bash
# Builds the intro and starts it in a window, with the options given (see intro --help). The
# build is quiet, as its lines would mix with the intro's key help; when it fails, all it said
# goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

require_packages "${BUILD_PACKAGES[@]}" >&2

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
{
  cmake --preset default && cmake --build --preset default -j "$(build_jobs)" --target intro
} >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "run.sh: the build failed with $status; nothing was started" >&2
  exit "$status"
fi
rm -f "$log"
trap - EXIT
exec build/default/src/frame/intro "$@"
