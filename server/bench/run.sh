#!/usr/bin/env bash
# Benchmarks hoops-server on loopback, in one run:
#  1. top-ten GETs per second, against nginx serving the same answer bytes as a static file;
#  2. durable submissions per second (SQLite, synchronous=FULL), with and without group
#     commit, against the disk's own rate of 4 KiB write + fdatasync rounds.
#  3. the same submissions on PostgreSQL (a throwaway cluster with its default, synced
#     commits), when its server programs are installed.
# Usage: server/bench/run.sh [BUILD_DIR]   (default build/release; needs wrk and nginx)
# Settings: SECONDS_EACH (default 10), CONNECTIONS (64), WRK_THREADS (4).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$repo/build/release}" && pwd)"
server_bin="$build/server/hoops-server"
fsync_bin="$build/server/bench/hoops-fsync-rate"
seconds="${SECONDS_EACH:-10}"
connections="${CONNECTIONS:-64}"
wrk_threads="${WRK_THREADS:-4}"
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
[ -x "$server_bin" ] && [ -x "$fsync_bin" ] ||
  { echo "run.sh: build hoops-server and hoops-fsync-rate in $build first" >&2; exit 1; }

# shellcheck source=SCRIPTDIR/common.sh
source "$repo/server/bench/common.sh"
# On the build's disk, not a RAM-backed /tmp: the fsync figures must be the real disk's.
make_work "$build"
pg_bin=""
before_cleanup() {
  if [ -n "$pg_bin" ] && [ -f "$work/pg/data/postmaster.pid" ]; then
    as_pg "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}
# PostgreSQL refuses to run as root; then the cluster belongs to the postgres user.
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
# hoops-server without the submission limit, with extra options; sets $port.
start_bench_server() { start_server "$server_bin" server --submit-rate 0 "$@"; }

# Requests per second from wrk's output; fails when any answer was not 2xx.
wrk_rate() {
  local out
  out="$(wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" "$@")"
  echo "$out" >>"$work/wrk.log"
  if grep -q 'Non-2xx' <<<"$out"; then
    echo "run.sh: errors during the run: $(grep -E 'Non-2xx|Socket errors' <<<"$out")" >&2
    exit 1
  fi
  awk '/Requests\/sec/ {printf "%.0f", $2}' <<<"$out"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

board="/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic"

# 1. Top ten against nginx.
start_bench_server --db "sqlite:$work/read.sqlite"
for i in $(seq 1 12); do
  curl -sf "http://127.0.0.1:$port$board&Name=Player_$i&Country=India&Score=$((i * 100))&junk=$i" >/dev/null
done
mkdir -p "$work/www"
curl -sf "http://127.0.0.1:$port$board" >"$work/www/top.txt"
server_reads="$(wrk_rate "http://127.0.0.1:$port$board")"
stop_last

nginx_port="$(free_port)"
nginx_conf auto <<CONF
  default_type "text/plain; charset=utf-8";
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
CONF
nginx -c "$work/nginx.conf" -e "$work/nginx.err" &
pids+=($!)
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nginx_port/top.txt" >/dev/null && break; sleep 0.1; done
cmp -s <(curl -sf "http://127.0.0.1:$nginx_port/top.txt") "$work/www/top.txt" ||
  { echo "run.sh: nginx does not serve the board" >&2; exit 1; }
nginx_reads="$(wrk_rate "http://127.0.0.1:$nginx_port/top.txt")"
stop_last

# 2. Durable submissions against the disk's fsync rate.
fsyncs="$("$fsync_bin" "$work" 5)"
start_bench_server --db "sqlite:$work/grouped.sqlite" --batch 256
grouped="$(wrk_rate -s "$repo/server/bench/submit.lua" "http://127.0.0.1:$port/")"
stop_last
start_bench_server --db "sqlite:$work/single.sqlite" --batch 1
single="$(wrk_rate -s "$repo/server/bench/submit.lua" "http://127.0.0.1:$port/")"
stop_last

# 3. PostgreSQL.
pg_grouped="" pg_single=""
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)"
if [ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ]; then
  mkdir -p "$work/pg"
  [ "$(id -u)" -eq 0 ] && chown postgres "$work/pg"
  pg_port="$(free_port)"
  as_pg "$pg_bin/initdb" -D "$work/pg/data" -U postgres --auth=trust -E UTF8 --no-locale >/dev/null
  as_pg "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-p $pg_port -k $work/pg -c listen_addresses=127.0.0.1 -c max_connections=200" start >/dev/null
  for mode in grouped single; do
    batch=256; [ "$mode" = single ] && batch=1
    as_pg "$pg_bin/psql" -h 127.0.0.1 -p "$pg_port" -U postgres -qc "CREATE DATABASE bench_$mode" >/dev/null
    start_bench_server --db "postgresql://postgres@127.0.0.1:$pg_port/bench_$mode" --batch "$batch"
    declare "pg_$mode=$(wrk_rate -s "$repo/server/bench/submit.lua" "http://127.0.0.1:$port/")"
    stop_last
  done
fi

echo "machine: $(nproc) cores ($(uname -m)); wrk -t$wrk_threads -c$connections -d${seconds}s; $(date -u +%Y-%m-%d)"
printf '%-44s %10s/s\n' "top ten, hoops-server" "$server_reads"
printf '%-44s %10s/s  (hoops-server %sx)\n' "top ten, nginx static file" "$nginx_reads" "$(ratio "$server_reads" "$nginx_reads")"
printf '%-44s %10s/s\n' "disk: 4 KiB write + fdatasync" "$fsyncs"
printf '%-44s %10s/s  (%sx the fsync rate)\n' "submissions, group commit (--batch 256)" "$grouped" "$(ratio "$grouped" "$fsyncs")"
printf '%-44s %10s/s  (%sx the fsync rate)\n' "submissions, one per commit (--batch 1)" "$single" "$(ratio "$single" "$fsyncs")"
if [ -n "$pg_grouped" ]; then
  printf '%-44s %10s/s  (%sx the fsync rate)\n' "PostgreSQL submissions, group commit" "$pg_grouped" "$(ratio "$pg_grouped" "$fsyncs")"
  printf '%-44s %10s/s  (%sx the fsync rate)\n' "PostgreSQL submissions, one per commit" "$pg_single" "$(ratio "$pg_single" "$fsyncs")"
else
  echo "PostgreSQL: no server programs under /usr/lib/postgresql/*/bin; skipped"
fi
