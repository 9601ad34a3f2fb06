#!/usr/bin/env bash
# Runs a command (the test suite) in a network of its own in which a hoops-server that fills
# every ad and knows scores answers on 127.0.0.1:8080, the game's built-in address: a test that
# reaches the built-in address instead of its own server (or closed port) sees ads and scores
# it did not ask for and fails. The private network keeps the machine's own port 8080 out of
# it both ways.
#   tests/decoy/with-decoy-server.sh BUILD_DIR COMMAND...
set -euo pipefail
build=$(cd "$1" && pwd)
shift
if [ "${HOOPS_DECOY_NETWORK:-}" != 1 ]; then
  own=(--net)
  [ "$(id -u)" = 0 ] || own+=(--map-root-user)
  HOOPS_DECOY_NETWORK=1 exec unshare "${own[@]}" "$0" "$build" "$@"
fi
ip link set lo up
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$build/server/hoops-server" --listen 127.0.0.1:8080 --db "sqlite:$work/scores.sqlite" \
  --submit-rate 0 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do
  curl -sf -o /dev/null http://127.0.0.1:8080/ads/google/banner?unit=decoy && break
  sleep 0.1
done
curl -sf http://127.0.0.1:8080/ads/google/banner?unit=decoy | grep -q '^picture ' ||
  { echo "decoy: hoops-server fills no ad on 127.0.0.1:8080" >&2; cat "$work/server.log" >&2; exit 1; }
# A score on each board, so that a test reading the built-in score server sees a world best.
for game in BasketBall_classic BasketBall_TimeAttack BasketBall_goal_attack; do
  curl -sf -o /dev/null "http://127.0.0.1:8080/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=$game&Name=Decoy&Country=Chile&Score=990&junk=1" || true
done
echo "decoy: a hoops-server filling ads answers on 127.0.0.1:8080" >&2
"$@"
