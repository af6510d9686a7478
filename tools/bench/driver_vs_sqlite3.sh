#!/usr/bin/env bash
# The request driver against the sqlite3 shell reading the same rows, as whole
# processes: one request on an empty workspace against `select 1`; GET
# /styles?season= over 10,000 styles against the shell printing them as JSON;
# the first pack list after a start on a workspace of PACKS packs (5,000 unless
# given; its figures kept by one list before) against the list's own columns
# read with one join. Prints the best of five wall times and the peak memory
# of each, and their ratio.
#   tools/bench/driver_vs_sqlite3.sh [BIN_DIR] [PACKS]
set -euo pipefail
bin="${1:-build/bin}"
packs="${2:-5000}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best() {  # the best wall time (seconds) of five runs of "$@", and the highest peak memory (KiB)
  local best_s="" peak_kb=0
  for _ in 1 2 3 4 5; do
    local start=$EPOCHREALTIME
    local kb
    kb=$( { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -1)
    local s
    s=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; fi
    if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
  done
  echo "$best_s $peak_kb"
}

# compare NAME REQUEST WORKSPACE SQL [SHELL_OPTION]
compare() {
  local ours theirs
  ours=$(best sh -c "echo '$2' | '$bin/loomaris-api' '$3'")
  theirs=$(best sqlite3 ${5:-} "$3/loomaris.db" "$4")
  echo "$1"
  echo "  loomaris-api: ${ours% *} s, peak ${ours#* } KiB"
  echo "  sqlite3:      ${theirs% *} s, peak ${theirs#* } KiB"
  awk -v a="${ours% *}" -v b="${theirs% *}" 'BEGIN { if (b > 0) printf "  ratio: %.2fx\n", a / b }'
}

# An empty workspace: the driver makes the schema, then each side starts on it.
echo '' | "$bin/loomaris-api" "$work/empty" >/dev/null
compare "one request on an empty workspace" '{"method":"GET","path":"/api/v1/seasons"}' \
  "$work/empty" "select 1"

# A season of 10,000 styles: the driver makes the schema, the shell fills it in one go.
echo '' | "$bin/loomaris-api" "$work/styles" >/dev/null
sqlite3 "$work/styles/loomaris.db" <<'SQL'
INSERT INTO seasons (name, kind) VALUES ('Bench', 'main');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO styles (season_id, code, name, target_price, moq_per_colour, lead_days)
SELECT 1, 'ST-' || i, 'Relaxed linen panjabi no. ' || i, 1200.5 + i, 300, 45 FROM n;
SQL
compare "GET /styles over 10,000 styles" '{"method":"GET","path":"/api/v1/styles?season=1"}' \
  "$work/styles" "SELECT id, season_id, code, name, category_id, target_price, moq_per_colour, lead_days, status, created_at FROM styles WHERE season_id = 1 ORDER BY id" -json

# The packs with their starter content, listed once so that their figures are kept.
"$bin/loomaris-seed-packs" "$work/packs" "$packs" >/dev/null
list='{"method":"GET","path":"/api/v1/tech-packs"}'
echo "$list" | "$bin/loomaris-api" "$work/packs" >/dev/null
compare "the first pack list after a start, $packs packs" "$list" "$work/packs" \
  "SELECT p.id, p.style_id, s.code, s.name, s.season_id, p.source, p.status, p.locked, v.id, v.version_no, v.version_label, v.chart_name, p.updated_at FROM tech_packs p JOIN styles s ON s.id = p.style_id JOIN tech_pack_versions v ON v.id = p.current_version_id ORDER BY p.updated_at DESC, p.id DESC"
