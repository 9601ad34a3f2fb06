#!/usr/bin/env bash
# How long hoops-server takes to start on a large SQLite board: a file of SCORES entries
# (default 1,000,000, spread over the three boards) is made with the sqlite3 program, then
# the server is started STARTS times (default 5) and the time from its launch to its
# "listening" line is measured each time (the file stays in the page cache between starts).
# Usage: server/bench/startup.sh [BUILD_DIR]   (default build/release; needs sqlite3)
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$repo/build/release}" && pwd)"
server_bin="$build/server/hoops-server"
scores="${SCORES:-1000000}"
starts="${STARTS:-5}"
command -v sqlite3 >/dev/null || { echo "startup.sh: sqlite3 is missing (scripts/setup installs it)" >&2; exit 1; }
[ -x "$server_bin" ] || { echo "startup.sh: build hoops-server in $build first" >&2; exit 1; }

# shellcheck source=SCRIPTDIR/common.sh
source "$repo/server/bench/common.sh"
make_work "$build"
db="$work/scores.sqlite"

# Microseconds from the launch to the line that says where it listens.
start_time() {
  local fifo="$work/out.fifo" line begin end pid
  rm -f "$fifo"
  mkfifo "$fifo"
  begin=$(date +%s%N)
  "$server_bin" --listen 127.0.0.1:0 --db "sqlite:$db" >"$fifo" 2>>"$work/server.err" &
  pid=$!
  read -r line <"$fifo"
  end=$(date +%s%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  case "$line" in *listening*) ;; *) echo "startup.sh: the server did not start: $(cat "$work/server.err")" >&2; exit 1 ;; esac
  echo $(((end - begin) / 1000))
}

start_time >/dev/null  # creates the schema
sqlite3 "$db" >/dev/null <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $scores)
INSERT INTO scores (board, name, country, score, reached)
SELECT CASE i % 3 WHEN 0 THEN 'BasketBall_classic' WHEN 1 THEN 'BasketBall_TimeAttack'
       ELSE 'BasketBall_goal_attack' END,
       'Player_' || i, 'India', abs(random()) % 1000000 + 1, i FROM n;
UPDATE counters SET value = $scores WHERE name = 'reached';
PRAGMA wal_checkpoint(TRUNCATE);
SQL
size_mb=$(($(stat -c %s "$db") / 1000000))

times=()
for _ in $(seq 1 "$starts"); do times+=("$(start_time)"); done
sorted="$(printf '%s\n' "${times[@]}" | sort -n)"
median="$(echo "$sorted" | sed -n "$(((starts + 1) / 2))p")"
echo "machine: $(nproc) cores ($(uname -m)); $(date -u +%Y-%m-%d); load average $(cut -d' ' -f1 /proc/loadavg)"
echo "start with $scores stored scores ($size_mb MB): median $(awk "BEGIN {printf \"%.1f\", $median / 1000}") ms over $starts starts, fastest $(awk "BEGIN {printf \"%.1f\", $(echo "$sorted" | head -1) / 1000}") ms, slowest $(awk "BEGIN {printf \"%.1f\", $(echo "$sorted" | tail -1) / 1000}") ms"
grep -h "damaged" "$work/server.err" || true
