#!/usr/bin/env bash
# Builds the intro and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

ensure_packages "${BUILD_PACKAGES[@]}"

cmake --preset default >/dev/null
cmake --build --preset default -j "$(build_jobs)" --target intro intro-record

out=out/run
rm -rf "$out"
build/default/tools/intro-record/intro-record --keys "1200:Esc" --png "$out" \
  --select 1,32,64,96,128,200,300,400,600,800,1000,1200,1232
echo "Recorded a run of the intro; its pictures are in $out/"
