#!/usr/bin/env bash
# Makes docs/packs.png, the README's picture of an intro pack: the built-in intro and the ember
# example side by side at the same refresh. REFRESH and SCALE override it (360, 2).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

require_packages "${BUILD_PACKAGES[@]}" ffmpeg

cmake --preset default >/dev/null
cmake --build --preset default -j "$(build_jobs)" --target intro-record intro-pack

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=build/default/tools
refresh=${REFRESH:-360}
"$bin/intro-pack/intro-pack" examples/ember -o "$work/ember.intropack" >/dev/null 2>&1
"$bin/intro-record/intro-record" --keys "$((refresh + 1)):Esc" --scale "${SCALE:-2}" \
  --screenshot "$refresh:$work/builtin.png" >/dev/null
"$bin/intro-record/intro-record" --pack "$work/ember.intropack" --keys "$((refresh + 1)):Esc" \
  --scale "${SCALE:-2}" --screenshot "$refresh:$work/ember.png" >/dev/null
# A black gap between the two, as wide as the letterbox of one.
ffmpeg -loglevel error -y -i "$work/builtin.png" -i "$work/ember.png" \
  -filter_complex "[0]pad=iw+16:ih:0:0:black[a];[a][1]hstack" -frames:v 1 docs/packs.png
echo "Wrote docs/packs.png ($(du -h docs/packs.png | cut -f1))"
