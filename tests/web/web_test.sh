#!/usr/bin/env bash
# The web page's tests, run by ctest:
#   web_test.sh setup  SOURCE_DIR WORK_DIR           builds the page and installs the test driver
#   web_test.sh page   SOURCE_DIR WORK_DIR
#   web_test.sh screens SOURCE_DIR WORK_DIR INTRO_RECORD   screenshots in WORK_DIR/screens
#   web_test.sh frames SOURCE_DIR WORK_DIR INTRO_RECORD STUDY_READOUT
#   web_test.sh study  SOURCE_DIR WORK_DIR INTRO_RECORD STUDY_READOUT
#   web_test.sh pack   SOURCE_DIR WORK_DIR STUDY_READOUT PACK_FIXTURE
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

site=$work/build/site
case $step in
  setup)
    mkdir -p "$work"
    # The optimised link runs Emscripten's JavaScript tools, which need Debian's node modules.
    export NODE_PATH=/usr/share/nodejs
    cd "$source_dir"
    emcmake cmake --preset web -B "$work/build" >"$work/configure.log" 2>&1 ||
      { cat "$work/configure.log"; exit 1; }
    cmake --build "$work/build" -j 4
    cp tests/web/package.json tests/web/package-lock.json "$work/"
    (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
    ;;
  page)
    exec node "$source_dir/tests/web/web_test.mjs" page --site "$site" --modules "$work"
    ;;
  screens)
    exec node "$source_dir/tests/web/web_test.mjs" screens --site "$site" --modules "$work" \
      --record "$4" --work "$work/screens"
    ;;
  frames)
    exec node "$source_dir/tests/web/web_test.mjs" frames --site "$site" --modules "$work" \
      --record "$4" --readout "$5" --work "$work/frames"
    ;;
  study)
    exec node "$source_dir/tests/web/web_test.mjs" study --site "$site" --modules "$work" \
      --record "$4" --readout "$5" --work "$work/study"
    ;;
  pack)
    exec node "$source_dir/tests/web/web_test.mjs" pack --site "$site" --modules "$work" \
      --readout "$4" --fixture "$5" --work "$work/pack"
    ;;
  *)
    echo "unknown step $step" >&2
    exit 2
    ;;
esac
