#!/usr/bin/env bash
# The sample nginx configuration (server/deploy/nginx-hoops.conf) in front of three
# hoops-server instances on loopback: one submission limit for all instances, answered
# 429 with Retry-After; top-ten requests are not limited; replay uploads pass with their
# bodies; flag links start with the players' Host. Usage: nginx_sample_test.sh HOOPS_SERVER_BINARY. Exit 77: no nginx.
set -euo pipefail
server_bin="$1"
sample="$(cd "$(dirname "${BASH_SOURCE[0]}")/../deploy" && pwd)/nginx-hoops.conf"
command -v nginx >/dev/null || { echo "nginx_sample_test: skipped: nginx is missing"; exit 77; }
# shellcheck source=SCRIPTDIR/../bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../bench/common.sh"
make_work /tmp
fail() { echo "nginx_sample_test: FAILED: $*" >&2; exit 1; }

ports=()
for i in 1 2 3; do
  start_server "$server_bin" "server$i" --db "sqlite:$work/scores.sqlite" --submit-rate 0 \
    --max-per-address 0
  ports+=("$port")
done

board="/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic"
# nginx takes a port that was free a moment ago; another test may take it first, and then
# nginx stops at once and the next free port is tried. Ready is the board answering
# through it, waited for up to 30 s.
for attempt in 1 2 3 4 5; do
  nginx_port="$(free_port)"
  sed -e "s/127.0.0.1:8081/127.0.0.1:${ports[0]}/" -e "s/127.0.0.1:8082/127.0.0.1:${ports[1]}/" \
      -e "s/127.0.0.1:8083/127.0.0.1:${ports[2]}/" -e "s/listen 80;/listen 127.0.0.1:$nginx_port;/" \
      "$sample" >"$work/hoops.conf"
  echo "  include $work/hoops.conf;" | nginx_conf 2
  : >"$work/nginx.err"
  nginx -t -q -c "$work/nginx.conf" -e "$work/nginx.err" || fail "nginx refuses the sample: $(cat "$work/nginx.err")"
  nginx -c "$work/nginx.conf" -e "$work/nginx.err" &
  nginx_pid=$!
  pids+=("$nginx_pid")
  base="http://127.0.0.1:$nginx_port"
  ready=0
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$nginx_pid" 2>/dev/null; do
    curl -sf "$base$board" >/dev/null && { ready=1; break; }
    sleep 0.1
  done
  [ "$ready" = 1 ] && break
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  grep -q 'Address already in use' "$work/nginx.err" || fail "nginx does not answer: $(cat "$work/nginx.err")"
  echo "nginx_sample_test: port $nginx_port was taken (attempt $attempt)"
done
[ "$ready" = 1 ] || fail "no free port for nginx after 5 attempts"

# 30 at once are allowed (the burst), spread by nginx over the three instances; then one
# every 2 s: the first refusal comes after 30, plus one for every 2 s the sending took.
start="$(date +%s.%N)"
accepted=0
for i in $(seq 1 60); do
  curl -s -D "$work/headers" -o "$work/body" "$base$board&Name=P$i&Country=Peru&Score=$i"
  head -1 "$work/headers" | grep -q ' 200' || break
  accepted=$((accepted + 1))
done
elapsed="$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%d", (b - a) / 2 + 1 }')"
[ "$accepted" -ge 30 ] && [ "$accepted" -le $((30 + elapsed)) ] ||
  fail "$accepted submissions accepted before the first refusal"
head -1 "$work/headers" | grep -q ' 429' || fail "the refusal is: $(head -1 "$work/headers")"
grep -qi '^Retry-After: 2' "$work/headers" || fail "no Retry-After on the refusal"
grep -q 'too many submissions' "$work/body" || fail "the refusal says: $(cat "$work/body")"
# A replay upload passes with its body and its own allowance (the submissions' is spent):
# these instances do not verify, and say so; a body over 512 KiB stops at nginx.
upload="$base/score/Replay.aspx?Gamecode=BasketBall_classic&Name=P1&Country=Peru&Score=1"
head -c 200000 /dev/zero >"$work/replay"
curl -s -o "$work/body" -w '%{http_code}' --data-binary @"$work/replay" "$upload" >"$work/status"
[ "$(cat "$work/status")" = 404 ] && grep -q 'takes no replays' "$work/body" ||
  fail "an upload through nginx answered $(cat "$work/status"): $(cat "$work/body")"
head -c 600000 /dev/zero >"$work/replay"
status="$(curl -s -o /dev/null -w '%{http_code}' --data-binary @"$work/replay" "$upload")"
[ "$status" = 413 ] || fail "an upload over 512 KiB answered $status"
for i in $(seq 1 40); do
  status="$(curl -s -o /dev/null -w '%{http_code}' "$base$board")"
  [ "$status" = 200 ] || fail "top-ten request $i answered $status"
done
served=0
for i in 1 2 3; do
  [ "$(curl -s "http://127.0.0.1:${ports[$((i - 1))]}$board" | grep -o '<br/>' | wc -l)" -eq 10 ] && served=$((served + 1))
done
[ "$served" -eq 3 ] || fail "not every instance answers the full board"
link="$(curl -s -H 'Host: scores.example:8443' "$base/CountryFlag/Getflag.aspx?country=India")"
[ "$link" = "http://scores.example:8443/CountryFlag/Flag/India.png" ] || fail "flag link $link"
echo "nginx_sample_test: passed ($accepted submissions over 3 instances, then 429)"
