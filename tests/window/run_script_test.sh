#!/usr/bin/env bash
# run_script_test.sh SOURCE_DIR: scripts/run.sh builds quietly, so that standard output holds
# the intro's key help alone, and shows all the build said when it fails, starting nothing; it
# hands its arguments to the intro as they are. Run in a copy of the script with a stand-in
# cmake, deps.sh and intro.
set -u
source_dir=$1
fail() {
  echo "FAIL: $*"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/run.sh" "$work/tree/scripts/"
cat >"$work/tree/scripts/deps.sh" <<'DEPS'
BUILD_PACKAGES=(stand-in)
require_packages() { echo "Installing: $*"; }
build_jobs() { echo 2; }
DEPS
# The stand-in cmake talks as make does, on both outputs; FAIL_AT (configure or build) makes that
# step fail. A build that succeeds leaves an intro that prints its key help.
cat >"$work/bin/cmake" <<'CMAKE'
#!/usr/bin/env bash
step=configure
[ "$1" = --build ] && step=build
echo "-- $step: [ 50%] Building CXX object src/frame/CMakeFiles/intro.dir/main.cpp.o"
echo "$step: warning: a note on standard error" >&2
if [ "${FAIL_AT:-}" = "$step" ]; then
  echo "main.cpp:1:1: error: $step broken"
  exit 2
fi
if [ "$step" = build ]; then
  mkdir -p build/default/src/frame
  printf '#!/bin/sh\necho "KEYS: the key help"\nfor a; do echo "argument: $a"; done\n' \
    >build/default/src/frame/intro
  chmod +x build/default/src/frame/intro
fi
CMAKE
chmod +x "$work/bin/cmake"

# name | FAIL_AT | exit status | standard output | a line standard error must hold
cases=(
  "builds|||KEYS: the key help|Installing: stand-in"
  "configure fails|configure|2||main.cpp:1:1: error: configure broken"
  "build fails|build|2||main.cpp:1:1: error: build broken"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name fail_at status stdout line <<<"$case"
  rm -rf "$work/tree/build"
  FAIL_AT=$fail_at PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" \
    >"$work/stdout" 2>"$work/stderr"
  code=$?
  [ "$code" -eq "${status:-0}" ] || fail "$name: exit status $code, not ${status:-0}"
  [ "$(cat "$work/stdout")" = "$stdout" ] ||
    fail "$name: standard output is not \"$stdout\" alone: $(cat "$work/stdout")"
  grep -qxF "$line" "$work/stderr" || fail "$name: standard error lacks \"$line\": $(cat "$work/stderr")"
  if [ -z "$fail_at" ]; then
    ! grep -q "Building\|warning" "$work/stderr" ||
      fail "$name: the build's lines are on standard error: $(cat "$work/stderr")"
  else
    grep -q "warning: a note" "$work/stderr" ||
      fail "$name: not all the build said is on standard error: $(cat "$work/stderr")"
  fi
  echo "$name: as expected"
done

PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" --pack "my pack.intropack" --look crt \
  >"$work/stdout" 2>"$work/stderr" || fail "with arguments: exit status $?"
expected=$(printf '%s\n' "KEYS: the key help" "argument: --pack" "argument: my pack.intropack" \
  "argument: --look" "argument: crt")
[ "$(cat "$work/stdout")" = "$expected" ] ||
  fail "with arguments: the intro was not given them as they are: $(cat "$work/stdout")"
echo "with arguments: handed to the intro as they are"
