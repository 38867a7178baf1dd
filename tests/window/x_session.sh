# Sourced by the window's end-to-end tests: skipping and failing, a virtual X server of its
# own, and finding the intro's window and waiting for its end. Sets work, a temporary folder,
# and DISPLAY; kills what is left in intro_pid and helper_pid at exit.

source "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"
fail() {
  echo "FAIL: $*"
  exit 1
}
# need_tool TOOL DEBIAN_PACKAGE
need_tool() {
  command -v "$1" >/dev/null || skip "$1 is not installed (Debian: apt-get install $2)"
}

work=$(mktemp -d)
xvfb_pid=
intro_pid=
helper_pid=
cleanup() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null
  [ -n "$helper_pid" ] && kill "$helper_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Sleeps until the given millisecond time.
sleep_until() {
  local left=$(($1 - $(now_ms)))
  [ "$left" -gt 0 ] && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
}
# Processor time (user and system, all threads) of a process in milliseconds.
cpu_ms() {
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

# Sets window to the intro's window once it shows, while the intro runs (empty otherwise):
# find_window [TITLE_PATTERN], by default the window's own title.
find_window() {
  window=
  local pattern=${1:-'^VGA intro$'}
  for _ in $(seq 200); do
    # This intro's own: the window of one that has just ended may not be gone yet. (xdotool
    # takes a window that meets any one condition unless told --all.)
    window=$(xdotool search --all --onlyvisible --pid "$intro_pid" --name "$pattern" 2>/dev/null |
      head -n 1)
    [ -n "$window" ] && return
    kill -0 "$intro_pid" 2>/dev/null || return
    sleep 0.02
  done
}
# Waits until the intro has ended or the given millisecond time has come.
wait_until_ended() {
  while kill -0 "$intro_pid" 2>/dev/null && [ "$(now_ms)" -lt "$1" ]; do sleep 0.02; done
}
# Expects the intro to end within MS milliseconds with exit code CODE: expect_exit WHAT MS CODE.
expect_exit() {
  wait_until_ended $(($(now_ms) + $2))
  kill -0 "$intro_pid" 2>/dev/null && fail "$1: the intro still runs after $2 ms"
  wait "$intro_pid"
  local code=$?
  intro_pid=
  [ "$code" -eq "$3" ] || fail "$1: ended with $code, not $3"
}
# Waits until the intro's key help is on standard output (the file given), which marks the
# start of its refresh clock to a few ms, and sets start to that time.
wait_for_key_help() {
  for _ in $(seq 1000); do
    [ -s "$1" ] && break
    kill -0 "$intro_pid" 2>/dev/null || break
    sleep 0.01
  done
  start=$(now_ms)
  [ -s "$1" ]
}

# Whether the server still runs, and the end of its log.
xvfb_state() {
  if kill -0 "$xvfb_pid" 2>/dev/null; then printf 'running; '; else printf 'ended; '; fi
  tail -n 3 "$work/xvfb.log" | tr '\n' ' '
}
# Xvfb picks a free display itself and writes its number. Without -noreset it starts afresh
# whenever its last client leaves, and turns away whoever connects meanwhile: a test's
# programs come and go one after another.
start_xvfb() {
  # The server started before wrote here too; the new one's shell truncates the file only once
  # it has forked, so a number read before then would be the old server's.
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || skip "Xvfb cannot start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
  export DISPLAY=":$(head -n 1 "$work/display")"
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  # The number is written as the server starts to listen; under load its first clients have
  # been turned away, so wait until it answers one.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  xdotool getdisplaygeometry >/dev/null 2>&1 ||
    fail "Xvfb on $DISPLAY does not answer: $(xvfb_state)"
  # Under the sanitizers: the system's X, D-Bus and OpenGL libraries leave allocations behind
  # at exit that are not the intro's; its own code is leak-checked by the headless tests.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}
