#!/usr/bin/env bash
# The .debs as they lay out, unpacked into $1 (both of them): the game played headless from
# there, a game of it recorded, and a verifying server from there (its verifier and the game's
# assets found where the packages put them) taking that game's submission and replay.
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hoops-packages-XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

# No server answers the game: every address is the discard port.
for key in score_server content_server ads_config_server ad_network_server; do
  echo "$key = \"http://127.0.0.1:9\""
done >"$work/servers.toml"

# A Classic game: a straight swipe up (a basket), then four to the side (misses) end it.
swipe() { # T DX
  awk -v t="$1" -v dx="$2" 'BEGIN {
    printf "%.2f touch began 240 200\n%.2f touch moved %.1f 300\n", t, t + 0.04, 240 + dx / 2
    printf "%.2f touch moved %.1f 400\n%.2f touch ended %.1f 400\n", t + 0.08, 240 + dx, t + 0.1, 240 + dx }'
}
{
  swipe 1.0 0
  for t in 2.5 4.0 5.5 7.0; do swipe "$t" 200; done
} >"$work/script.txt"
"$root/usr/bin/hoops" --headless --play classic --until 12 --data-dir "$work/data" \
  --settings "$work/servers.toml" --input "$work/script.txt" --trace "$work/trace.jsonl" \
  2>"$work/err" || fail "the unpacked game failed: $(cat "$work/err")"
replay=$work/data/replays/classic-last.replay
[ -s "$replay" ] || fail "the unpacked game kept no replay: $(cat "$work/err")"
score=$(tail -n 1 "$work/trace.jsonl" | grep -o '"_TotalScore":[0-9]*' | cut -d: -f2)
[ -n "$score" ] && [ "$score" -gt 0 ] || fail "the recorded game scored '${score}'"

# The server's own verifier lookup (hoops-verify beside it), a free port, a fresh database.
"$root/usr/bin/hoops-server" --verify --verifiers 1 --verify-wait-ms 20000 \
  --listen 127.0.0.1:0 --db "sqlite:$work/scores.sqlite" >"$work/server.out" 2>&1 &
server=$!
address=""
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ] && [ -z "$address" ]; do
  kill -0 "$server" 2>/dev/null || fail "the unpacked server stopped: $(cat "$work/server.out")"
  address=$(sed -n 's|^hoops-server: listening on \(http://[^ ]*\).*|\1|p' "$work/server.out")
  [ -n "$address" ] || sleep 0.1
done
[ -n "$address" ] || fail "the unpacked server did not start: $(cat "$work/server.out")"

query="Gamecode=BasketBall_classic&Name=Packaged&Country=Chile&Score=$score"
curl -fsS --max-time 10 -o /dev/null \
  "$address/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&$query&junk=1" ||
  fail "the submission was refused"
verdict=$(curl -sS --max-time 30 --data-binary "@$replay" \
  -H 'Content-Type: application/octet-stream' "$address/score/Replay.aspx?$query" 2>&1 || true)
[ "$verdict" = "verified" ] ||
  fail "the replay of a $score-point game was answered '$verdict': $(cat "$work/server.out")"
echo "package check: a $score-point game from the unpacked game, verified by the unpacked server"
