#!/usr/bin/env bash
# The intro in its window under a virtual X server: types "+", "3" and Escape as a person
# would, captures the window after the fade-in and checks what it shows, and expects the
# program to end with 0 within the 64-refresh fade-out plus a second; then counts the pictures
# presented a second with one llvmpipe thread, and ends the intro by killing its window.
# Usage: window_end_to_end.sh INTRO CAPTURE_CHECK
set -u
intro=$1
capture_check=$2

# Exit code 77 tells ctest the test was skipped. In CI a skip would hide a broken set-up.
skip() {
  if [ "${CI:-}" = "true" ]; then
    echo "FAIL: $* (CI must run this test)"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAIL: $*"
  exit 1
}

for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (Debian: apt-get install xvfb xdotool x11-apps)"
done

work=$(mktemp -d)
xvfb_pid=
intro_pid=
cleanup() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null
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

# Sets window to the intro's window once it shows, while the intro runs (empty otherwise).
find_window() {
  window=
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^VGA intro$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && return
    kill -0 "$intro_pid" 2>/dev/null || return
    sleep 0.02
  done
}
# Waits until the intro has ended or the given millisecond time has come.
wait_until_ended() {
  while kill -0 "$intro_pid" 2>/dev/null && [ "$(now_ms)" -lt "$1" ]; do sleep 0.02; done
}

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb cannot start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
export DISPLAY=":$(head -n 1 "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
# Under the sanitizers: the system's X, D-Bus and OpenGL libraries leave allocations behind at
# exit that are not the intro's; its own code is leak-checked by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

"$intro" >"$work/stdout" 2>"$work/stderr" &
intro_pid=$!

# The key help on standard output marks the start of the refresh clock, to a few ms.
for _ in $(seq 1000); do
  [ -s "$work/stdout" ] && break
  kill -0 "$intro_pid" 2>/dev/null || break
  sleep 0.01
done
start=$(now_ms)
[ -s "$work/stdout" ] || fail "no key help on standard output; stderr: $(cat "$work/stderr")"
grep -q "KEYS:" "$work/stdout" || fail "the key help is not on standard output"

find_window
[ -n "$window" ] || fail "no window titled \"VGA intro\""
# A window wider than 4:3: the picture must stay 4:3 between black bars. Wholly on the
# screen, or xwd captures only the part that is.
xdotool windowmove "$window" 0 0 windowsize "$window" 1500 960
xdotool windowfocus --sync "$window"

# The fade-in ends with refresh 128, at 1.83 s; the colour swing then starts moving the
# logo's orange towards blue, so the capture comes soon after.
sleep_until $((start + 1800))
xdotool type --delay 20 "+3"
sleep_until $((start + 1950))
kill -0 "$intro_pid" 2>/dev/null || fail "the intro ended before Escape; stderr: $(cat "$work/stderr")"
xwd -silent -id "$window" -out "$work/window.xwd" || fail "xwd could not capture the window"
captured=$(($(now_ms) - start))

xdotool key Escape
typed=$(now_ms)
deadline=$((typed + 64 * 1000 / 70 + 1000))
wait_until_ended "$deadline"
if kill -0 "$intro_pid" 2>/dev/null; then
  fail "the intro still runs $((deadline - typed)) ms after Escape"
fi
wait "$intro_pid"
code=$?
intro_pid=
took=$(($(now_ms) - typed))
[ "$code" -eq 0 ] || fail "the intro ended with $code; stderr: $(cat "$work/stderr")"
echo "intro ended with 0, $took ms after Escape; window captured at $captured ms"

"$capture_check" "$work/window.xwd" || fail "the capture does not show the intro's screen"

# With standard output closed, the next descriptor opened must not be the X connection: the
# intro opens its window, runs, and ends at once on SIGTERM.
"$intro" >&- 2>"$work/stderr-closed" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "standard output closed: no window; stderr: $(cat "$work/stderr-closed")"
sleep 0.3
kill -TERM "$intro_pid"
wait_until_ended $(($(now_ms) + 2000))
kill -0 "$intro_pid" 2>/dev/null && fail "standard output closed: the intro ignores SIGTERM"
wait "$intro_pid"
code=$?
intro_pid=
[ "$code" -eq 0 ] || fail "standard output closed: ended with $code after SIGTERM"

# With one llvmpipe thread: the pictures presented, printed at exit, over about three seconds
# from the key help to SIGTERM.
LP_NUM_THREADS=1 INTRO_COUNT_PRESENTS=1 "$intro" >"$work/stdout-count" 2>"$work/stderr-count" &
intro_pid=$!
for _ in $(seq 1000); do
  [ -s "$work/stdout-count" ] && break
  kill -0 "$intro_pid" 2>/dev/null || break
  sleep 0.01
done
start=$(now_ms)
[ -s "$work/stdout-count" ] || fail "counting: no key help; stderr: $(cat "$work/stderr-count")"
sleep_until $((start + 3000))
kill -TERM "$intro_pid"
stopped=$(now_ms)
wait "$intro_pid"
code=$?
intro_pid=
[ "$code" -eq 0 ] || fail "counting: ended with $code after SIGTERM"
presented=$(sed -n 's/^intro: \([0-9]*\) pictures presented$/\1/p' "$work/stderr-count")
[ -n "$presented" ] || fail "counting: no count on standard error: $(cat "$work/stderr-count")"
per_second=$((presented * 1000 / (stopped - start)))
# Never more pictures than refreshes. How close to all 70 one llvmpipe thread comes depends on
# the machine's load; bench/window_cost.sh shows the rate.
[ "$per_second" -ge 1 ] && [ "$per_second" -le 72 ] ||
  fail "counting: $presented pictures in $((stopped - start)) ms ($per_second a second)"
echo "one llvmpipe thread: $presented pictures in $((stopped - start)) ms"

# A window destroyed from outside ends the intro with one line on standard error and 1.
"$intro" >/dev/null 2>"$work/stderr-killed" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "killed window: no window; stderr: $(cat "$work/stderr-killed")"
sleep 0.3
xdotool windowkill "$window"
wait_until_ended $(($(now_ms) + 2000))
kill -0 "$intro_pid" 2>/dev/null && fail "killed window: the intro still runs"
wait "$intro_pid"
code=$?
intro_pid=
[ "$code" -eq 1 ] || fail "killed window: ended with $code, not 1"
[ "$(wc -l <"$work/stderr-killed")" -eq 1 ] ||
  fail "killed window: not one line on standard error: $(cat "$work/stderr-killed")"

# An empty SDL_VIDEODRIVER is no choice of driver: without a display the intro says so.
output=$(env -u DISPLAY SDL_VIDEODRIVER= "$intro" 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "SDL_VIDEODRIVER empty, no display: exit code $code, not 1"
[ -n "$output" ] || fail "SDL_VIDEODRIVER empty, no display: no message"
echo "closed standard output and an empty SDL_VIDEODRIVER handled"
