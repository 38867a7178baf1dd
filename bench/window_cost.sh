#!/usr/bin/env bash
# The window's CPU cost beside its floor, a bare SDL2 program (minimal_window), in one run
# under a virtual X server: each program runs 10 s under /usr/bin/time, with SDL's default
# renderer, with one llvmpipe thread and with SDL's software renderer. Each intro's figure is
# given as a ratio to the floor measured in the same round, and an intro in the crt look
# (INTRO_LOOK=crt:INTRO) also as a ratio to the same INTRO in the sharp look when that ran in
# the round too; the machine is shared, so the rounds repeat.
# Usage: window_cost.sh MINIMAL_WINDOW INTRO [INTRO...] [-- ROUNDS]
#   e.g. bench/window_cost.sh build/default/bench/minimal_window build/default/src/frame/intro
# An INTRO may start with VAR=VALUE: to run it with that in its environment, e.g. both looks:
#   bench/window_cost.sh build/default/bench/minimal_window build/default/src/frame/intro \
#     INTRO_LOOK=crt:build/default/src/frame/intro
set -u
programs=()
rounds=3
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    rounds=$2
    break
  fi
  programs+=("$1")
  shift
done
[ "${#programs[@]}" -ge 2 ] || {
  echo "usage: $0 MINIMAL_WINDOW INTRO [INTRO...] [-- ROUNDS]" >&2
  exit 2
}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || {
  echo "Xvfb cannot start" >&2
  exit 1
}
export DISPLAY=":$(head -n 1 "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

# CPU percent of one program over 10 s, and for an intro the pictures it presented a second.
measure() {
  local program=$1
  shift
  local own=()
  if [[ "$program" == *=*:* ]]; then
    own=("${program%%:*}")
    program=${program#*:}
  fi
  INTRO_COUNT_PRESENTS=1 env "$@" "${own[@]}" /usr/bin/time -f "%U %S %e" -o "$work/time" \
    timeout -s TERM 10 "$program" >/dev/null 2>"$work/stderr"
  local cpu presented
  # To a tenth of a percent: time's own %P rounds to whole ones.
  cpu=$(tail -n 1 "$work/time" | awk '{ printf "%.1f", ($3 > 0 ? ($1 + $2) / $3 * 100 : 0) }')
  presented=$(sed -n 's/^intro: \([0-9]*\) pictures presented$/\1/p' "$work/stderr")
  echo "$cpu ${presented:+$((presented / 10))}"
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}

printf '%-5s %-26s %-40s %7s %6s %8s %8s\n' round setting program cpu ratio pics/s 'x sharp'
for round in $(seq "$rounds"); do
  for setting in default LP_NUM_THREADS=1 SDL_RENDER_DRIVER=software; do
    settings=()
    [ "$setting" = default ] || settings=("$setting")
    floor=
    declare -A cpus=()
    for program in "${programs[@]}"; do
      read -r cpu pictures < <(measure "$program" "${settings[@]}")
      [ -n "$floor" ] || floor=$cpu
      cpus[$program]=$cpu
      sharp=-
      if [[ "$program" == INTRO_LOOK=crt:* && -n "${cpus[${program#INTRO_LOOK=crt:}]:-}" ]]; then
        sharp=$(ratio "$cpu" "${cpus[${program#INTRO_LOOK=crt:}]}")
      fi
      printf '%-5s %-26s %-40s %6s%% %6s %8s %8s\n' "$round" "$setting" "$program" "$cpu" \
        "$(ratio "$cpu" "$floor")" "${pictures:--}" "$sharp"
    done
    unset cpus
  done
done
