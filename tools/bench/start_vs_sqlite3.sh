#!/usr/bin/env bash
# A start of the request driver against the floor of any program on the same
# file: loomaris-api starting on a set-up workspace and answering one GET,
# against the sqlite3 shell running `select 1` on its database, each as a
# whole process. The two run in turns (so a busy machine slows both alike),
# RUNS times each (21 unless given); prints the median and the best wall time
# of each and the ratio of the medians.
#   tools/bench/start_vs_sqlite3.sh [BIN_DIR] [RUNS]
set -euo pipefail
bin="${1:-build/bin}"
runs="${2:-21}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ws="$work/ws"
# The request in a file, so that no process of the shell's own stands beside the driver.
echo '{"method":"GET","path":"/api/v1/seasons"}' >"$work/request"
# The first start makes the schema and its seed rows: a set-up workspace.
"$bin/loomaris-api" "$ws" <"$work/request" >/dev/null

wall() {  # the wall time of "$@" in seconds, its output dropped
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}
ours() { "$bin/loomaris-api" "$ws" <"$work/request"; }
theirs() { sqlite3 "$ws/loomaris.db" 'select 1'; }

: >"$work/ours" >"$work/theirs"
for _ in $(seq "$runs"); do
  wall ours >>"$work/ours"
  wall theirs >>"$work/theirs"
done

# "median best" of a file of times
summary() { sort -g "$1" | awk '{ t[NR] = $1 } END { printf "%.4f %.4f\n", t[int((NR + 1) / 2)], t[1] }'; }
read -r ours_median ours_best < <(summary "$work/ours")
read -r theirs_median theirs_best < <(summary "$work/theirs")
echo "a start answering one GET on a set-up workspace, $runs runs each"
echo "  loomaris-api:         median ${ours_median} s, best ${ours_best} s"
echo "  sqlite3 'select 1':   median ${theirs_median} s, best ${theirs_best} s"
awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { if (b > 0) printf "  ratio: %.2fx\n", a / b }'
