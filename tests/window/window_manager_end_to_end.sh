#!/usr/bin/env bash
# The intro's window under a window manager (openbox) in a virtual X server: full screen set by
# the window manager, then one Alt+Enter gives back the 1280 x 960 window with the pointer
# shown; closed while paused, it ends at once; minimised, the window presents nothing and its
# program sleeps; started with --fullscreen, it is full screen as the window manager sees it,
# and Alt+Enter gives back the window.
# Usage: window_manager_end_to_end.sh INTRO POINTER_CHECK
set -u
intro=$1
pointer_check=$2
source "$(dirname "$0")/x_session.sh"

need_tool Xvfb xvfb
need_tool xdotool xdotool
need_tool xprop x11-utils
need_tool openbox openbox
need_tool wmctrl wmctrl
start_xvfb
# Three tries: a window manager that ends at once on a busy machine is not the intro's fault.
for _ in 1 2 3; do
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  helper_pid=$!
  for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    kill -0 "$helper_pid" 2>/dev/null || break
    sleep 0.05
  done
  wmctrl -m >/dev/null 2>&1 && break
  kill "$helper_pid" 2>/dev/null
  wait "$helper_pid" 2>/dev/null
  sleep 0.5
done
wmctrl -m >/dev/null 2>&1 ||
  fail "openbox does not start: $(tail -n 3 "$work/openbox.log" | tr '\n' ' '); Xvfb: $(xvfb_state)"

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'; }
# Waits up to 3 s for the window to have the given size.
wait_for_geometry() {
  local until=$(($(now_ms) + 3000))
  while [ "$(geometry)" != "$1" ] && [ "$(now_ms)" -lt "$until" ]; do sleep 0.05; done
  [ "$(geometry)" = "$1" ]
}
full_screen() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
pointer() { "$pointer_check" "$window" || fail "the pointer check failed"; }

"$intro" >"$work/stdout" 2>"$work/stderr" &
intro_pid=$!
wait_for_key_help "$work/stdout" || fail "no key help; stderr: $(cat "$work/stderr")"
find_window
[ -n "$window" ] || fail "no window titled \"VGA intro\""
wait_for_geometry 1280x960 || fail "the window starts at $(geometry), not 1280x960"
[ "$(pointer)" = shown ] || fail "the pointer is hidden over the window"

# The window manager's full screen, not the intro's: the pointer hides all the same.
wmctrl -i -r "$window" -b add,fullscreen
wait_for_geometry 1600x1200 || fail "the window manager's full screen gives $(geometry)"
sleep 0.3
[ "$(pointer)" = hidden ] || fail "the pointer shows in the window manager's full screen"
xdotool windowfocus --sync "$window"
xdotool key alt+Return
wait_for_geometry 1280x960 || fail "Alt+Enter after the window manager's full screen gives $(geometry)"
sleep 0.3
full_screen && fail "Alt+Enter left the window manager's full screen set"
[ "$(pointer)" = shown ] || fail "the pointer stays hidden after Alt+Enter"
kill -0 "$intro_pid" 2>/dev/null || fail "the intro ended; Alt+Enter reached it?"
echo "the window manager's full screen, then Alt+Enter: 1280x960, pointer shown"
# Closed by the window manager while paused: the program ends at once, with 0.
xdotool key Pause
sleep 0.2
[ "$(xdotool getwindowname "$window")" = "VGA intro (paused)" ] || fail "Pause did not pause"
wmctrl -i -c "$window"
expect_exit "closing the paused window" 1000 0

# Minimised: no presents, and next to no processor time while the refreshes go on.
INTRO_COUNT_PRESENTS=1 "$intro" >"$work/stdout-min" 2>"$work/stderr-min" &
intro_pid=$!
wait_for_key_help "$work/stdout-min" || fail "minimised: no key help; stderr: $(cat "$work/stderr-min")"
find_window
[ -n "$window" ] || fail "minimised: no window"
xdotool windowminimize --sync "$window"
minimised=$(now_ms)
sleep 0.2
cpu_before=$(cpu_ms "$intro_pid")
from=$(now_ms)
sleep 3
cpu=$(($(cpu_ms "$intro_pid") - cpu_before))
took=$(($(now_ms) - from))
kill -TERM "$intro_pid"
wait "$intro_pid"
code=$?
intro_pid=
[ "$code" -eq 0 ] || fail "minimised: ended with $code after SIGTERM"
presented=$(sed -n 's/^intro: \([0-9]*\) pictures presented$/\1/p' "$work/stderr-min")
[ -n "$presented" ] || fail "minimised: no count: $(cat "$work/stderr-min")"
# All of them before the window was minimised, give or take a few.
before=$(((minimised - start) * 70 / 1000 + 5))
[ "$presented" -le "$before" ] ||
  fail "minimised: $presented pictures presented, $before at most before minimising"
[ "$cpu" -le $((took / 20)) ] || fail "minimised: $cpu ms of processor time in $took ms"
echo "minimised: $presented pictures presented (at most $before before minimising), $cpu ms of processor time in $took ms"

# Full screen from the start, the window manager's kind, without the pointer; Alt+Enter gives
# back the window of the size it would have had, with the pointer.
"$intro" --fullscreen >/dev/null 2>"$work/stderr-full" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "--fullscreen: no window; stderr: $(cat "$work/stderr-full")"
wait_for_geometry 1600x1200 || fail "--fullscreen: the window is $(geometry), not 1600x1200"
full_screen || fail "--fullscreen: the window manager does not know the window as full screen"
sleep 0.3
[ "$(pointer)" = hidden ] || fail "--fullscreen: the pointer shows"
xdotool windowfocus --sync "$window"
xdotool key alt+Return
wait_for_geometry 1280x960 || fail "--fullscreen, Alt+Enter: the window is $(geometry), not 1280x960"
sleep 0.3
full_screen && fail "--fullscreen, Alt+Enter: still full screen for the window manager"
[ "$(pointer)" = shown ] || fail "--fullscreen, Alt+Enter: the pointer stays hidden"
kill -TERM "$intro_pid"
expect_exit "--fullscreen: SIGTERM" 2000 0
echo "--fullscreen: 1600x1200 without the pointer, then Alt+Enter: 1280x960 with it"
