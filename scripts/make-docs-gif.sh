#!/usr/bin/env bash
# Makes docs/intro.gif, the animation the README shows: the key help fading out, the logo
# fading in, the scroller and the message panel at work, and the closing fade; and
# docs/intro-poster.png, one still of it for the page without script, which links to the GIF
# rather than loading it at once.
# KEYS and SCALE override the run (defaults: "400:Esc", 2, which is 640 x 480).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

require_packages "${BUILD_PACKAGES[@]}"

cmake --preset default >/dev/null
cmake --build --preset default -j "$(build_jobs)" --target intro-record

build/default/tools/intro-record/intro-record --keys "${KEYS:-400:Esc}" --scale "${SCALE:-2}" \
  --gif docs/intro.gif
echo "Wrote docs/intro.gif ($(du -h docs/intro.gif | cut -f1))"
build/default/tools/intro-record/intro-record --refreshes 500 --scale 2 \
  --screenshot 500:docs/intro-poster.png
echo "Wrote docs/intro-poster.png ($(du -h docs/intro-poster.png | cut -f1))"
