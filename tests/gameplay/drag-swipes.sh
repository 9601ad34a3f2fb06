#!/bin/sh
# Run inside a virtual display (xvfb-run): the game $1 plays a 6 s TimeAttack in its window on
# the real clock, with its trace and data folder in $2 and its settings $2/servers.toml, while
# the X server's mouse drags five swipes up its window. Exits with the game's exit code.
game=$1
dir=$2
"$game" --play timeattack --pref time=6 --until 8 --data-dir "$dir/data" \
  --settings "$dir/servers.toml" --trace "$dir/window.jsonl" 2>"$dir/err" &
pid=$!
# A game that never opens its window ends the wait (and the drags) after 60 s.
window=$(timeout 60 xdotool search --sync --pid "$pid" | head -n 1)
sleep 0.5
for swipe in 1 2 3 4 5; do
  [ -n "$window" ] || break
  xdotool mousemove --window "$window" 240 600 mousedown 1
  for y in 560 520 480 440 400; do
    sleep 0.01
    xdotool mousemove --window "$window" 240 "$y"
  done
  xdotool mouseup 1
  sleep 0.3
done
wait "$pid"
