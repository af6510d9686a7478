#!/bin/sh
# with_xvfb.sh COMMAND [ARGS...]: runs the command on a virtual X display of its
# own. Xvfb picks a free display number itself (-displayfd), so suites running
# side by side never race for one, as `xvfb-run -a` can.
set -eu
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
[ -s "$dir/display" ] || { cat "$dir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
"$@"
