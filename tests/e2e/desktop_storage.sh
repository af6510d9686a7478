#!/bin/sh
# The program's local storage survives a restart: a person finishes onboarding
# in the real window (mouse and keys through xdotool under Xvfb), the program
# is closed, and the next start opens on the shell instead of the wizard.
#   xvfb-run desktop_storage.sh PROGRAM
set -eu
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home"

start() {
  "$program" >"$home/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 50); do
    xdotool search --name Loomaris >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 3
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.7; }
# The colour of one pixel of the screen as "r g b".
pixel() {
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$1" -top "$2" -width 1 -height 1 | pnmnoraw | tail -n +4 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

start
[ "$(pixel 5 400)" = "244 241 233" ] || { echo "FAIL the first start does not show the wizard"; echo "0 passed, 1 failed"; exit 1; }
click 836 559                     # Continue: the mode
click 640 422                     # the country select
xdotool type --delay 80 "Bangladesh"; sleep 0.3
xdotool key Return; sleep 0.4; xdotool key Tab; sleep 0.4
click 836 532                     # Continue: the market
click 640 383                     # the season name
xdotool type --delay 60 "Eid 2027"; sleep 0.3
click 836 568                     # Continue: the season
click 829 410                     # the Kids slider to its end
xdotool key End; sleep 0.4
click 836 575                     # Continue: the mix
click 811 540                     # Enter Loomaris
sleep 1.5
stop

start
shell=$(pixel 5 400)
stop
if [ "$shell" = "16 16 16" ]; then
  echo "ok   the second start opens on the shell"
  echo "1 passed, 0 failed"
else
  echo "FAIL the second start shows the wizard again (pixel $shell)"
  cat "$home/program.log"
  echo "0 passed, 1 failed"
  exit 1
fi
