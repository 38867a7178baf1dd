#!/usr/bin/env bash
# The web page's tests, run by ctest:
#   web_test.sh setup SOURCE_DIR WORK_DIR
#       builds the page into WORK_DIR/build and installs Playwright's runner in WORK_DIR
#   web_test.sh FEATURE SOURCE_DIR WORK_DIR INTRO_RECORD STUDY_READOUT PACK_FIXTURE INTRO_PACK
#       runs tests/web/FEATURE.test.mjs; its files (screenshots among them) go to WORK_DIR/FEATURE
# Exits with 77 (skipped) where Emscripten, Chromium, node or npm is missing.
set -euo pipefail
step=$1
# Absolute, as the tests run from the folder of their copy.
source_dir=$(realpath -m "$2") work=$(realpath -m "$3")

missing=()
for tool in emcmake em++ esbuild chromium node npm; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the web page's tests need ${missing[*]} (Debian packages emscripten, esbuild," \
    "chromium, nodejs, npm; scripts/test.sh installs them)"
  exit 77
fi

if [ "$step" = setup ]; then
  mkdir -p "$work"
  # The optimised link runs Emscripten's JavaScript tools, which need Debian's node modules.
  export NODE_PATH=/usr/share/nodejs
  cd "$source_dir"
  emcmake cmake --preset web -B "$work/build" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
  cmake --build "$work/build" -j 4
  cp tests/web/package.json tests/web/package-lock.json "$work/"
  # The tests drive the system's Chromium: the runner's packages bring no browser.
  (cd "$work" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  exit 0
fi

feature=$step
[ $# -eq 7 ] || { echo "usage: $0 FEATURE SOURCE_DIR WORK_DIR INTRO_RECORD STUDY_READOUT PACK_FIXTURE INTRO_PACK" >&2; exit 2; }
[ -f "$source_dir/tests/web/$feature.test.mjs" ] || { echo "no test file $feature.test.mjs" >&2; exit 2; }
export INTRO_WEB_SITE=$work/build/site INTRO_WEB_WORK=$work/$feature INTRO_WEB_SOURCE=$source_dir
INTRO_RECORD=$(realpath -m "$4") STUDY_READOUT=$(realpath -m "$5") PACK_FIXTURE=$(realpath -m "$6")
INTRO_PACK=$(realpath -m "$7")
export INTRO_RECORD STUDY_READOUT PACK_FIXTURE INTRO_PACK
rm -rf "$INTRO_WEB_WORK"
# The tests under the work folder, where they find the runner's packages they import.
suite=$INTRO_WEB_WORK/suite
mkdir -p "$suite"
cp -r "$source_dir"/tests/web/playwright.config.mjs "$source_dir"/tests/web/*.test.mjs \
  "$source_dir"/tests/web/support "$suite/"
cd "$suite"
# Plain text in ctest's log.
export FORCE_COLOR=0
exec "$work/node_modules/.bin/playwright" test --config playwright.config.mjs \
  --output "$INTRO_WEB_WORK/results" "$feature.test.mjs"
