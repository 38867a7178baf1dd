#!/usr/bin/env bash
# The web page's tests, run by ctest:
#   web_test.sh setup SOURCE_DIR WORK_DIR
#       builds the page, installs Playwright's runner and copies the tests beside it
#   web_test.sh FEATURE SOURCE_DIR WORK_DIR INTRO_RECORD STUDY_READOUT PACK_FIXTURE
#       runs FEATURE.spec.mjs; its files (screenshots among them) go to WORK_DIR/FEATURE
# Exits with 77 (skipped) where Emscripten, Chromium, node or npm is missing.
set -euo pipefail
step=$1 source_dir=$2 work=$3

missing=()
for tool in emcmake em++ chromium node npm; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the web page's tests need ${missing[*]} (Debian packages emscripten, chromium," \
    "nodejs, npm; scripts/test.sh installs them)"
  exit 77
fi

suite=$work/suite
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
  # The tests beside the runner's packages, which they import.
  rm -rf "$suite"
  mkdir -p "$suite"
  cp -r tests/web/playwright.config.mjs tests/web/*.spec.mjs tests/web/support "$suite/"
  exit 0
fi

feature=$step
[ -f "$suite/$feature.spec.mjs" ] || { echo "no test file $feature.spec.mjs" >&2; exit 2; }
export INTRO_WEB_SITE=$work/build/site INTRO_WEB_WORK=$work/$feature
export INTRO_RECORD=$4 STUDY_READOUT=$5 PACK_FIXTURE=$6
rm -rf "$INTRO_WEB_WORK"
mkdir -p "$INTRO_WEB_WORK"
cd "$suite"
# Plain text in ctest's log.
export FORCE_COLOR=0
exec "$work/node_modules/.bin/playwright" test --config playwright.config.mjs \
  --output "$INTRO_WEB_WORK/results" "$feature.spec.mjs"
