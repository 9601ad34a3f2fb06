#!/usr/bin/env bash
# The score server under attack, on loopback: while many addresses (127.0.1.1 on) hold slow
# connections (a header byte every few seconds, each reopened as soon as it is closed) and
# another (127.0.0.3) floods the top ten with wrk, a third client (127.0.0.1) asks for the
# top ten on a fresh connection every 50 ms. Passes when at least 99% of those requests
# are answered within 1 s.
# Usage: server/bench/attack.sh [BUILD_DIR]   (default build/release; needs wrk)
# Settings: SECONDS_EACH (probe time, default 30), SLOW_CONNECTIONS (3000), SLOW_FROM
# (127.0.1.1), SLOW_ADDRESSES (60, consecutive from SLOW_FROM), BYTE_EVERY_MS (2000),
# FLOOD_CONNECTIONS (500), WRK_THREADS (4), SERVER_OPTIONS (extra hoops-server options,
# e.g. "--max-per-address 0 --head-timeout 0" to see the server without its guards).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$repo/build/release}" && pwd)"
server_bin="$build/server/hoops-server"
attack_bin="$build/server/bench/hoops-attack"
preload="$build/server/bench/libhoops-bind-source.so"
seconds="${SECONDS_EACH:-30}"
slow_connections="${SLOW_CONNECTIONS:-3000}"
slow_from="${SLOW_FROM:-127.0.1.1}"
slow_addresses="${SLOW_ADDRESSES:-60}"
byte_every="${BYTE_EVERY_MS:-2000}"
flood_connections="${FLOOD_CONNECTIONS:-500}"
wrk_threads="${WRK_THREADS:-4}"
command -v wrk >/dev/null || { echo "attack.sh: wrk is missing (scripts/setup installs it)" >&2; exit 1; }
for file in "$server_bin" "$attack_bin" "$preload"; do
  [ -e "$file" ] || { echo "attack.sh: build hoops-server, hoops-attack and hoops-bind-source in $build first" >&2; exit 1; }
done

# shellcheck source=SCRIPTDIR/common.sh
source "$repo/server/bench/common.sh"
make_work /tmp
# shellcheck disable=SC2086
start_server "$server_bin" server --db "sqlite:$work/scores.sqlite" --submit-rate 0 ${SERVER_OPTIONS:-}
board="/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic"
for i in $(seq 1 10); do
  curl -sf "http://127.0.0.1:$port$board&Name=Player_$i&Country=India&Score=$((i * 100))" >/dev/null
done

"$attack_bin" slow --to "127.0.0.1:$port" --from "$slow_from" --addresses "$slow_addresses" \
  --connections "$slow_connections" \
  --byte-every-ms "$byte_every" --seconds $((seconds + 6)) >"$work/slow.txt" &
pids+=($!)
sleep 3  # the slow connections are in place before the flood and the probes start
LD_PRELOAD="$preload" HOOPS_BIND_SOURCE=127.0.0.3 \
  wrk -t"$wrk_threads" -c"$flood_connections" -d$((seconds + 2))s --timeout 2s \
  "http://127.0.0.1:$port$board" >"$work/wrk.txt" 2>&1 &
pids+=($!)
sleep 1
status=0
"$attack_bin" probe --to "127.0.0.1:$port" --from 127.0.0.1 --every-ms 50 --timeout-ms 5000 \
  --seconds "$seconds" >"$work/probe.txt" || status=$?
wait "${pids[2]}" "${pids[1]}" 2>/dev/null || true

echo "machine: $(nproc) cores ($(uname -m)); $(date -u +%Y-%m-%d); server options: ${SERVER_OPTIONS:-defaults}"
cat "$work/slow.txt"
echo "flood (127.0.0.3, wrk -t$wrk_threads -c$flood_connections): $(awk '/Requests\/sec/ {printf "%.0f answers/s", $2}' "$work/wrk.txt")$(grep -o 'Socket errors.*' "$work/wrk.txt" | sed 's/^/; /')"
cat "$work/probe.txt"
[ "$status" -eq 0 ] && echo "attack.sh: passed" || echo "attack.sh: FAILED: fewer than 99% of the probes answered within 1 s"
exit "$status"
