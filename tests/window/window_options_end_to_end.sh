#!/usr/bin/env bash
# The window's options in a virtual X server. --pack plays a pack: the window's title shows the
# pack's title, also in its paused form, and the window shows the refreshes that the headless
# display shows for the same file, pixel for pixel, which are not the built-in intro's; a pack
# without a title keeps the window's own. --look sharp wins over INTRO_LOOK=crt. (--fullscreen
# needs a window manager: window_manager_end_to_end.sh.)
# Usage: window_options_end_to_end.sh INTRO CAPTURE_CHECK PACK_FIXTURE INTRO_RECORD
set -u
intro=$1
capture_check=$2
fixture=$3
record=$4
source "$(dirname "$0")/x_session.sh"

need_tool Xvfb xvfb
need_tool xdotool xdotool
need_tool xwd x11-apps
need_tool xprop x11-utils
start_xvfb

"$fixture" write small "$work/small.intropack" || fail "cannot write the small pack"
"$fixture" write untitled "$work/untitled.intropack" || fail "cannot write the untitled pack"
# The small pack's title, then an en dash.
title="SMALL PACK $(printf '\342\200\223') VGA intro"

# The title in both of the window's names: WM_NAME, and the UTF-8 _NET_WM_NAME that window
# managers show.
title_is() {
  local shown
  shown=$(xdotool getwindowname "$window")
  [ "$shown" = "$1" ] || fail "$2: the title is \"$shown\", not \"$1\""
  shown=$(LC_ALL=C.UTF-8 xprop -id "$window" -notype _NET_WM_NAME)
  [ "$shown" = "_NET_WM_NAME = \"$1\"" ] || fail "$2: the UTF-8 name is $shown, not \"$1\""
}

# The pack, paused soon after its fade-in, and its screenshot and window compared with the
# headless display's. The look asked for beats the environment's: a crt screenshot would be
# 1280 x 960, the sharp one is the exact 320 x 200 picture.
mkdir "$work/shots"
INTRO_LOOK=crt XDG_PICTURES_DIR=$work/shots "$intro" --look sharp --pack "$work/small.intropack" \
  >"$work/stdout" 2>"$work/stderr" &
intro_pid=$!
wait_for_key_help "$work/stdout" || fail "pack: no key help; stderr: $(cat "$work/stderr")"
find_window '^SMALL PACK '
[ -n "$window" ] || fail "pack: no window titled \"$title\"; stderr: $(cat "$work/stderr")"
title_is "$title" "pack"
xdotool windowmove "$window" 0 0 windowsize "$window" 1500 960
xdotool windowfocus --sync "$window"
sleep_until $((start + 1900))
xdotool key Pause
sleep 0.3
title_is "$title (paused)" "pack, paused"
xwd -silent -id "$window" -out "$work/pack.xwd" || fail "pack: xwd could not capture the window"
xdotool key Print
for _ in $(seq 250); do grep -q '(refresh [0-9]*)$' "$work/stdout" && break; sleep 0.02; done
line=$(grep -E '^.*intro-0001\.png \(refresh [0-9]+\)$' "$work/stdout")
[ -n "$line" ] || fail "pack: Print Screen wrote nothing; stderr: $(cat "$work/stderr")"
paused_at=$(echo "$line" | sed 's/.*(refresh \([0-9]*\))$/\1/')
# Any key but Pause goes on, and is the pause's.
xdotool key x
sleep 0.3
title_is "$title" "pack, going on"
kill -TERM "$intro_pid"
expect_exit "pack: SIGTERM" 2000 0

"$fixture" screenshot "$work/small.intropack" "$paused_at" "$work/headless.png" \
  "$work/headless-4.png" || fail "pack: the headless run of the pack failed"
cmp -s "$work/shots/intro-0001.png" "$work/headless.png" ||
  fail "pack: the screenshot of refresh $paused_at differs from the headless display's for the pack"
"$capture_check" "$work/pack.xwd" "$work/headless-4.png" 110 0 ||
  fail "pack: the window's pixels differ from the headless display's refresh $paused_at"
"$record" --refreshes "$paused_at" --screenshot "$paused_at:$work/builtin.png" >/dev/null ||
  fail "intro-record failed"
cmp -s "$work/shots/intro-0001.png" "$work/builtin.png" &&
  fail "pack: refresh $paused_at is the built-in intro's"
echo "a pack played: titled \"$title\", refresh $paused_at pixel for pixel as the headless display plays it"

# A pack without a title keeps the window's own.
"$intro" --pack "$work/untitled.intropack" >/dev/null 2>"$work/stderr-untitled" &
intro_pid=$!
find_window
[ -n "$window" ] || fail "untitled pack: no window titled \"VGA intro\"; stderr: $(cat "$work/stderr-untitled")"
title_is "VGA intro" "untitled pack"
kill -TERM "$intro_pid"
expect_exit "untitled pack: SIGTERM" 2000 0
echo "a pack without a title: \"VGA intro\""
