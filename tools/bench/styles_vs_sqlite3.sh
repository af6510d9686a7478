#!/usr/bin/env bash
# GET /styles?season= on a season of 10,000 styles, as whole processes: the
# request driver answering one request against the sqlite3 shell printing the
# same rows as JSON. Prints the best of five wall times and the peak memory of each.
set -euo pipefail
bin="${1:-build/bin}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The workspace: the driver makes the schema, the shell fills it in one go.
echo '{"method":"GET","path":"/api/v1/seasons"}' | "$bin/loomaris-api" "$work" >/dev/null
sqlite3 "$work/loomaris.db" <<'SQL'
INSERT INTO seasons (name, kind) VALUES ('Bench', 'main');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO styles (season_id, code, name, target_price, moq_per_colour, lead_days)
SELECT 1, 'ST-' || i, 'Relaxed linen panjabi no. ' || i, 1200.5 + i, 300, 45 FROM n;
SQL
request='{"method":"GET","path":"/api/v1/styles?season=1"}'
query="SELECT id, season_id, code, name, category_id, target_price, moq_per_colour, lead_days, status, created_at FROM styles WHERE season_id = 1 ORDER BY id"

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
ours=$(best sh -c "echo '$request' | '$bin/loomaris-api' '$work'")
theirs=$(best sqlite3 -json "$work/loomaris.db" "$query")
echo "loomaris-api GET /styles: ${ours% *} s, peak ${ours#* } KiB"
echo "sqlite3 -json:            ${theirs% *} s, peak ${theirs#* } KiB"
awk -v a="${ours% *}" -v b="${theirs% *}" 'BEGIN { if (b > 0) printf "ratio: %.2fx\n", a / b }'
