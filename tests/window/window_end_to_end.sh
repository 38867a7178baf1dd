#!/usr/bin/env bash
# The intro in its window under a virtual X server: types "+", "3", a burst of keys and Escape
# as a person would, captures the window after the fade-in and checks what it shows, and expects
# the program to end with 0 within its closing, far sooner than the burst would take to be read
# one key a frame; runs it with a console that stops reading; pauses, steps and screenshots it
# and compares the screenshots and the window's pixels with intro-record's, also through SDL's
# software renderer; counts the pictures presented a second with one llvmpipe thread; ends the
# intro by killing its window and by ending the X server; and checks what it says of the video
# drivers it is given.
# Usage: window_end_to_end.sh INTRO CAPTURE_CHECK INTRO_RECORD [MINIMAL_WINDOW [WINDOW_DESTROY]]
set -u
intro=$(realpath "$1")  # also run from another folder
capture_check=$2
record=$3
minimal_window=${4:-}
window_destroy=${5:-}
source "$(dirname "$0")/x_session.sh"

need_tool Xvfb xvfb
need_tool xdotool xdotool
need_tool xwd x11-apps
need_tool xprop x11-utils
start_xvfb

"$intro" >"$work/stdout" 2>"$work/stderr" &
intro_pid=$!
wait_for_key_help "$work/stdout" || fail "no key help on standard output; stderr: $(cat "$work/stderr")"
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

# The intro's closing: the 64-refresh fade-out and the 350 ms the text mode stays, then the
# window's teardown. On a loaded machine its frames wake late for their retraces, and a late one
# skips the retrace it missed, so the fade can take twice its time and more: three times, and the
# teardown's second.
closing_ms=$(((64 * 1000 / 70 + 350) * 3 + 1000))

# A burst of keys, read one a frame, would keep Escape waiting behind it for 14 s; the keyboard's
# buffer keeps 15 and drops the rest, as the machine's did, and has read them all well within
# half a second.
burst_from=$(now_ms)
xdotool type --delay 0 "$(printf '3%.0s' $(seq 1000))"
burst_took=$(($(now_ms) - burst_from))
sleep 0.5

xdotool key Escape
typed=$(now_ms)
deadline=$((typed + closing_ms))
wait_until_ended "$deadline"
if kill -0 "$intro_pid" 2>/dev/null; then
  fail "the intro still runs $((deadline - typed)) ms after Escape"
fi
wait "$intro_pid"
code=$?
intro_pid=
took=$(($(now_ms) - typed))
[ "$code" -eq 0 ] || fail "the intro ended with $code; stderr: $(cat "$work/stderr")"
echo "intro ended with 0, $took ms after Escape that followed 1000 keys typed in $burst_took ms;" \
  "window captured at $captured ms"

"$capture_check" "$work/window.xwd" || fail "the capture does not show the intro's screen"

# With standard output (or all three standard descriptors) closed, the next descriptor opened
# must not be the X connection: the intro opens its window, runs, and ends at once on SIGTERM.
for closed in "standard output" "standard input, output and error"; do
  : >"$work/stderr-closed"
  if [ "$closed" = "standard output" ]; then
    "$intro" >&- 2>"$work/stderr-closed" &
  else
    "$intro" <&- >&- 2>&- &
  fi
  intro_pid=$!
  find_window
  [ -n "$window" ] || fail "$closed closed: no window; stderr: $(cat "$work/stderr-closed")"
  sleep 0.3
  kill -TERM "$intro_pid"
  expect_exit "$closed closed, SIGTERM" 2000 0
done

# A console that stops reading ends nothing: not a pipe whose reader has gone before the key
# help (intro | true), nor one that stops after its first line (intro | head -1) before a
# screenshot's line; the screenshot is written all the same and Escape ends the run with 0.
mkfifo "$work/gone"
exec 7<>"$work/gone" 8>"$work/gone" 7<&-
"$intro" >&8 8>&- 2>"$work/stderr-gone" &
intro_pid=$!
exec 8>&-
find_window
[ -n "$window" ] || fail "a reader gone: no window; stderr: $(cat "$work/stderr-gone")"
sleep 0.5
kill -0 "$intro_pid" 2>/dev/null || { wait "$intro_pid"; fail "a reader gone: the intro ended with $?"; }
kill -TERM "$intro_pid"
expect_exit "a reader gone, SIGTERM" 2000 0
mkdir "$work/shots-head"
XDG_PICTURES_DIR=$work/shots-head "$intro" > >(head -n 1 >"$work/head") 2>"$work/stderr-head" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "head -1: no window; stderr: $(cat "$work/stderr-head")"
for _ in $(seq 250); do [ -s "$work/head" ] && break; sleep 0.02; done
[ -s "$work/head" ] || fail "head -1: no key help"
start=$(now_ms)
sleep 0.3
xdotool windowfocus --sync "$window" key Print
for _ in $(seq 250); do [ -e "$work/shots-head/intro-0001.png" ] && break; sleep 0.02; done
sleep 0.2
kill -0 "$intro_pid" 2>/dev/null || { wait "$intro_pid"; fail "head -1: the intro ended with $? after Print Screen"; }
[ -s "$work/shots-head/intro-0001.png" ] || fail "head -1: no screenshot; stderr: $(cat "$work/stderr-head")"
# Read once the fade-in is over.
sleep_until $((start + 1900))
xdotool windowfocus --sync "$window" key Escape
expect_exit "head -1, Escape" "$closing_ms" 0
echo "a console that stops reading: the intro runs on and ends with 0"

# Pause, a step, screenshots and the key that ends the pause, in a folder that already has
# another program's intro-0001.png; XDG_PICTURES_DIR set but empty counts as unset. No key
# reaches the intro, so its refreshes are those intro-record makes without keys.
mkdir "$work/shots"
echo "not the intro's" >"$work/shots/intro-0001.png"
(cd "$work/shots" && XDG_PICTURES_DIR='' exec "$intro") >"$work/stdout-pause" 2>"$work/stderr-pause" &
intro_pid=$!
wait_for_key_help "$work/stdout-pause" || fail "pause: no key help; stderr: $(cat "$work/stderr-pause")"
find_window
[ -n "$window" ] || fail "pause: no window"
xdotool windowfocus --sync "$window"
# The screenshots printed so far, one "NAME (refresh N)" a line.
shots() { grep -E '^intro-[0-9]{4}\.png \(refresh [0-9]+\)$' "$work/stdout-pause"; }
# Types Print Screen and sets shot and shot_refresh to the file written and its refresh.
screenshot() {
  local count
  count=$(shots | wc -l)
  xdotool key Print
  local until=$(($(now_ms) + 5000))
  while [ "$(shots | wc -l)" -le "$count" ] && [ "$(now_ms)" -lt "$until" ]; do sleep 0.02; done
  local line
  line=$(shots | sed -n "$((count + 1))p")
  [ -n "$line" ] || fail "pause: Print Screen wrote nothing; stderr: $(cat "$work/stderr-pause")"
  shot=$work/shots/${line%% *}
  shot_refresh=$(echo "$line" | sed 's/.*(refresh \([0-9]*\))$/\1/')
}
title_is() {
  [ "$(xdotool getwindowname "$window")" = "$1" ] || fail "pause: the title is \"$(xdotool getwindowname "$window")\", not \"$1\""
}

# Soon after the fade-in, as for the capture above.
sleep_until $((start + 1900))
xdotool key Pause
sleep 0.3
title_is "VGA intro (paused)"
screenshot
first=$shot
paused_at=$shot_refresh
[ "$(basename "$first")" = intro-0002.png ] || fail "pause: the first screenshot is $(basename "$first")"
[ "$(cat "$work/shots/intro-0001.png")" = "not the intro's" ] || fail "pause: intro-0001.png was overwritten"
cpu_before=$(cpu_ms "$intro_pid")
paused_from=$(now_ms)
sleep 1
cpu_paused=$(($(cpu_ms "$intro_pid") - cpu_before))
paused_for=$(($(now_ms) - paused_from))
screenshot
[ "$shot_refresh" -eq "$paused_at" ] || fail "pause: refresh $shot_refresh shown a second after $paused_at"
cmp -s "$first" "$shot" || fail "pause: the picture changed while paused"
[ "$(basename "$shot")" = intro-0003.png ] || fail "pause: the second screenshot is $(basename "$shot")"
# Paused, the window waits on its events.
[ "$cpu_paused" -le $((paused_for / 20)) ] ||
  fail "pause: $cpu_paused ms of processor time in $paused_for ms paused"

# Resized while paused, the window draws the frozen picture again at its new size.
xdotool windowmove "$window" 0 0 windowsize "$window" 1500 960
sleep 0.5
xwd -silent -id "$window" -out "$work/paused.xwd" || fail "pause: xwd could not capture the window"
"$capture_check" "$work/paused.xwd" || fail "pause: the resized window does not show the frozen picture"
screenshot
[ "$shot_refresh" -eq "$paused_at" ] || fail "pause: resizing moved on to refresh $shot_refresh"

xdotool key Pause
sleep 0.3
screenshot
stepped=$shot
[ "$shot_refresh" -eq $((paused_at + 1)) ] || fail "pause: a step from $paused_at showed $shot_refresh"
# Alt+C while paused draws the same refresh in the other look and stays paused.
xdotool key alt+c
sleep 0.3
screenshot
crt=$shot
[ "$shot_refresh" -eq $((paused_at + 1)) ] || fail "pause: Alt+C moved on to refresh $shot_refresh"
xwd -silent -id "$window" -out "$work/paused-crt.xwd" || fail "pause: xwd could not capture the crt look"
title_is "VGA intro (paused)"

"$record" --refreshes $((paused_at + 2)) --screenshot "$paused_at:$work/record-paused.png" \
  --screenshot "$((paused_at + 1)):$work/record-stepped.png" >"$work/record-count" ||
  fail "pause: intro-record failed"
"$record" --refreshes $((paused_at + 2)) --look crt \
  --screenshot "$((paused_at + 1)):$work/record-crt.png" >"$work/record-count" || fail "pause: intro-record --look crt failed"
# The window's own pixels, 1280 x 960 between bars 110 wide: the sharp picture is intro-record's
# at scale 4, the crt look its picture of the screen.
"$record" --refreshes $((paused_at + 1)) --scale 4 \
  --screenshot "$paused_at:$work/record-paused-4.png" >"$work/record-count" ||
  fail "pause: intro-record --scale 4 failed"
"$capture_check" "$work/paused.xwd" "$work/record-paused-4.png" 110 0 ||
  fail "pause: the window's pixels differ from intro-record --scale 4 --screenshot $paused_at"
"$capture_check" "$work/paused-crt.xwd" "$work/record-crt.png" 110 0 ||
  fail "pause: the window's crt pixels differ from intro-record --look crt"
cmp -s "$first" "$work/record-paused.png" ||
  fail "pause: the screenshot differs from intro-record --screenshot $paused_at"
cmp -s "$stepped" "$work/record-stepped.png" ||
  fail "pause: the stepped screenshot differs from intro-record's refresh $((paused_at + 1))"
cmp -s "$crt" "$work/record-crt.png" ||
  fail "pause: the crt screenshot differs from intro-record --look crt"

# "x" ends the pause and nothing else: given to the intro it would end the run in 1.3 s.
xdotool key x
sleep 1.5
kill -0 "$intro_pid" 2>/dev/null || fail "pause: the key that ended the pause reached the intro"
title_is "VGA intro"
screenshot
[ "$shot_refresh" -ge $((paused_at + 1 + 50)) ] ||
  fail "pause: only at refresh $shot_refresh 1.5 s after going on from $((paused_at + 1))"
# Paused again, SIGTERM still ends the program at once.
xdotool key Pause
sleep 0.2
kill -TERM "$intro_pid"
expect_exit "pause: SIGTERM" 1000 0
echo "paused at refresh $paused_at, $cpu_paused ms of processor time in $paused_for ms; stepped, screenshots and the window's pixels equal intro-record's"

# Asked for SDL's software renderer, the window draws through it, with the same pixels.
(cd "$work/shots" && SDL_RENDER_DRIVER=software INTRO_COUNT_PRESENTS=1 exec "$intro") \
  >"$work/stdout-software" 2>"$work/stderr-software" &
intro_pid=$!
# SDL shows a window for its software renderer and then makes it anew for the renderer that
# puts the pictures on the screen: the one to use is there once the key help is.
wait_for_key_help "$work/stdout-software" ||
  fail "software: no key help; stderr: $(cat "$work/stderr-software")"
find_window
[ -n "$window" ] || fail "software: no window; stderr: $(cat "$work/stderr-software")"
xdotool windowmove "$window" 0 0 windowsize "$window" 1500 960
xdotool windowfocus --sync "$window"
sleep 1
xdotool key Pause
sleep 0.3
xdotool key Print
for _ in $(seq 250); do grep -q '(refresh [0-9]*)$' "$work/stdout-software" && break; sleep 0.02; done
software_at=$(sed -n 's/.*(refresh \([0-9]*\))$/\1/p' "$work/stdout-software" | head -n 1)
[ -n "$software_at" ] || fail "software: Print Screen wrote nothing; stderr: $(cat "$work/stderr-software")"
xwd -silent -id "$window" -out "$work/software.xwd" || fail "software: xwd could not capture the window"
kill -TERM "$intro_pid"
expect_exit "software: SIGTERM" 1000 0
grep -qx "intro: drawn through software" "$work/stderr-software" ||
  fail "software: not drawn through SDL's software renderer: $(cat "$work/stderr-software")"
"$record" --refreshes $((software_at + 1)) --scale 4 \
  --screenshot "$software_at:$work/record-software.png" >"$work/record-count" ||
  fail "software: intro-record --scale 4 failed"
"$capture_check" "$work/software.xwd" "$work/record-software.png" 110 0 ||
  fail "software: the window's pixels differ from intro-record --scale 4 --screenshot $software_at"
echo "SDL's software renderer: refresh $software_at pixel for pixel"

# Without an OpenGL library the window still opens, and SDL's renderer draws it.
SDL_OPENGL_LIBRARY=$work/missing/libGL.so.1 INTRO_COUNT_PRESENTS=1 "$intro" \
  >/dev/null 2>"$work/stderr-no-gl" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "no OpenGL: no window; stderr: $(cat "$work/stderr-no-gl")"
sleep 0.5
kill -TERM "$intro_pid"
expect_exit "no OpenGL: SIGTERM" 1000 0
drawn_through=$(sed -n 's/^intro: drawn through //p' "$work/stderr-no-gl")
[ -n "$drawn_through" ] && [ "$drawn_through" != "own opengl" ] ||
  fail "no OpenGL: drawn through \"$drawn_through\"; stderr: $(cat "$work/stderr-no-gl")"
grep -qE '^intro: [1-9][0-9]* pictures presented$' "$work/stderr-no-gl" ||
  fail "no OpenGL: nothing presented; stderr: $(cat "$work/stderr-no-gl")"
echo "without an OpenGL library: drawn through $drawn_through"

# With one llvmpipe thread: the pictures presented a second, printed at exit, over four
# seconds from the time the window shows to SIGTERM. The window should show all 70. Bursts of
# other work on a shared machine cost it pictures (two busy threads, the intro's and llvmpipe's,
# where a bare SDL program has one), so it gets three tries at 66; failing those, the machine is
# loaded, and it must show 85 % of what a bare SDL program shows then, which a window that waited
# for llvmpipe's drawing fell well short of (docs/performance.md).
# Runs PROGRAM with one llvmpipe thread for 4 s from the time its window shows; sets per_second.
count_presents() {
  local name=$1
  shift
  LP_NUM_THREADS=1 INTRO_COUNT_PRESENTS=1 "$@" >"$work/stdout-count" 2>"$work/stderr-count" &
  intro_pid=$!
  local shown=
  for _ in $(seq 500); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 && shown=1 && break
    kill -0 "$intro_pid" 2>/dev/null || break
    sleep 0.01
  done
  [ -n "$shown" ] || fail "counting: no window for $*; stderr: $(cat "$work/stderr-count")"
  local from
  from=$(now_ms)
  sleep_until $((from + 4000))
  kill -TERM "$intro_pid"
  local stopped
  stopped=$(now_ms)
  wait "$intro_pid"
  local code=$?
  intro_pid=
  [ "$code" -eq 0 ] || fail "counting: $* ended with $code after SIGTERM"
  local presented
  presented=$(sed -n 's/^intro: \([0-9]*\) pictures presented$/\1/p' "$work/stderr-count")
  [ -n "$presented" ] || fail "counting: no count from $*: $(cat "$work/stderr-count")"
  per_second=$((presented * 1000 / (stopped - from)))
  echo "one llvmpipe thread: $presented pictures in $((stopped - from)) ms from $*" \
    "($(sed -n 's/^intro: drawn through //p' "$work/stderr-count"))"
}
intro_rate=0
for _ in 1 2 3; do
  count_presents '^VGA intro$' "$intro"
  [ "$per_second" -le 71 ] || fail "counting: $per_second pictures a second, more than the refreshes"
  [ "$per_second" -gt "$intro_rate" ] && intro_rate=$per_second
  [ "$intro_rate" -ge 66 ] && break
done
if [ "$intro_rate" -lt 66 ]; then
  [ -n "$minimal_window" ] || fail "counting: $intro_rate pictures a second"
  count_presents '^minimal$' "$minimal_window"
  [ "$intro_rate" -ge $((per_second * 85 / 100)) ] ||
    fail "counting: $intro_rate pictures a second where a bare SDL program shows $per_second"
  echo "the machine is loaded: $intro_rate pictures a second, a bare SDL program $per_second"
fi

# A window destroyed from outside ends the intro with one line on standard error and 1.
"$intro" >/dev/null 2>"$work/stderr-killed" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "killed window: no window; stderr: $(cat "$work/stderr-killed")"
sleep 0.3
xdotool windowkill "$window"
expect_exit "killed window" 2000 1
[ "$(cat "$work/stderr-killed")" = "intro: the window was closed from outside" ] ||
  fail "killed window: not the one line on standard error: $(cat "$work/stderr-killed")"

# A window destroyed by another client, its connection kept: the next request on it fails, an
# OpenGL one (an error of the GLX extension) or, through SDL's software renderer, a core one.
# Either is the window closed from outside, not another error of the server's.
if [ -n "$window_destroy" ]; then
  for renderer in "" software; do
    # A file of its own for each: the one before may still be read before this one is emptied.
    out=$work/stdout-destroyed-${renderer:-gl}
    SDL_RENDER_DRIVER=$renderer "$intro" >"$out" 2>"$work/stderr-destroyed" &
    intro_pid=$!
    # The window that stays, as above: SDL's software renderer replaces the first one.
    wait_for_key_help "$out" || fail "destroyed window: no key help; stderr: $(cat "$work/stderr-destroyed")"
    find_window
    [ -n "$window" ] || fail "destroyed window: no window; stderr: $(cat "$work/stderr-destroyed")"
    sleep 0.3
    "$window_destroy" "$window" || fail "destroyed window: window_destroy failed"
    expect_exit "destroyed window ${renderer:-own opengl}" 2000 1
    [ "$(cat "$work/stderr-destroyed")" = "intro: the window was closed from outside" ] ||
      fail "destroyed window ${renderer:-own opengl}: not the one line: $(cat "$work/stderr-destroyed")"
  done
fi

# Its class is the one the menu entry names, so that docks tie the window to its launcher.
"$intro" >/dev/null 2>"$work/stderr-class" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "class: no window; stderr: $(cat "$work/stderr-class")"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
entry_class=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../../packaging/vga-intro.desktop.in")
[ -n "$class" ] && [ "$class" = "$entry_class" ] ||
  fail "class: the window's class is \"$class\", the menu entry's StartupWMClass \"$entry_class\""
kill -TERM "$intro_pid"
expect_exit "class, SIGTERM" 2000 0

# An empty SDL_VIDEODRIVER is no choice of driver: without a display the intro says so.
output=$(env -u DISPLAY SDL_VIDEODRIVER= "$intro" 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "SDL_VIDEODRIVER empty, no display: exit code $code, not 1"
case "$output" in
  "intro: no display found;"*) ;;
  *) fail "SDL_VIDEODRIVER empty, no display: not the no-display message: $output" ;;
esac

# A driver's name is echoed with its control bytes escaped, in one line that cannot drive the
# terminal.
output=$(SDL_VIDEODRIVER=$'no\n\e]0;pwned\a\e[2J' "$intro" 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "SDL_VIDEODRIVER with control bytes: exit code $code, not 1"
[ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] && ! printf '%s' "$output" | LC_ALL=C grep -q $'[\x01-\x1f\x7f]' ||
  fail "SDL_VIDEODRIVER with control bytes: not one escaped line: $(printf '%q' "$output")"
case "$output" in
  *'"no\n\x1b]0;pwned\x07\x1b[2J"'*) ;;
  *) fail "SDL_VIDEODRIVER with control bytes: the name is not shown escaped: $output" ;;
esac
# A driver that shows nothing runs as asked, unseen, and says so.
for driver in dummy offscreen; do
  SDL_VIDEODRIVER=$driver "$intro" >/dev/null 2>"$work/stderr-$driver" &
  intro_pid=$!
  sleep 1
  kill -0 "$intro_pid" 2>/dev/null || fail "$driver: the intro ended; stderr: $(cat "$work/stderr-$driver")"
  kill -TERM "$intro_pid"
  expect_exit "$driver, SIGTERM" 2000 0
  case "$(cat "$work/stderr-$driver")" in
    "intro: the video driver \"$driver\" shows no picture: "*) ;;
    *) fail "$driver: not the one line that nothing is seen: $(cat "$work/stderr-$driver")" ;;
  esac
done
echo "closed standard output and the video drivers asked for handled"

# An X server that ends, as it may (SIGTERM) or at once (SIGKILL), is reported as what it is.
for signal in TERM KILL; do
  [ -n "$xvfb_pid" ] || start_xvfb
  "$intro" >/dev/null 2>"$work/stderr-server-$signal" &
  intro_pid=$!
  find_window
  [ -n "$window" ] || fail "server SIG$signal: no window; stderr: $(cat "$work/stderr-server-$signal")"
  sleep 0.3
  kill "-$signal" "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  expect_exit "server SIG$signal" 3000 1
  [ "$(cat "$work/stderr-server-$signal")" = "intro: the X server \"$DISPLAY\" has gone away" ] ||
    fail "server SIG$signal: not the one line on standard error: $(cat "$work/stderr-server-$signal")"
done
echo "an X server that ends: the intro says so and ends with 1"
