#!/usr/bin/env bash
# scripts/check-layers against one planted include at a time, in a throw-away copy of the
# layer list: each row is FILE, the include it gets, and whether the check must pass.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  "src/gameplay/A.cpp   engine/core/Event.h       pass"
  "src/scenes/A.cpp     screens/PauseDialog.h     pass"
  "src/app/A.cpp        dev/DevScenes.h           pass"
  "src/gameplay/A.h     gameplay/Look.h           pass"
  "src/engine/core/A.cpp gameplay/GameModel.h     fail"
  "src/gameplay/A.cpp   screens/PauseDialog.h     fail"
  "src/ads/A.h          leaderboard/ScoreText.h   fail"
  "src/dev/A.cpp        gameplay/GameModel.h      fail"
  "src/scenes/A.cpp     dev/DevScenes.h           fail"
  "src/gameplay/A.cpp   ../screens/PauseDialog.h  fail"
)

failures=0
for row in "${cases[@]}"; do
  read -r file include expect <<<"$row"
  rm -rf "$work/tree" && mkdir -p "$work/tree/scripts" "$work/tree/src/game" "$work/tree/$(dirname "$file")"
  cp "$repo/scripts/check-layers" "$work/tree/scripts/"
  cp "$repo/src/game/CMakeLists.txt" "$work/tree/src/game/"
  printf '#include <vector>\n#include "%s"\n' "$include" >"$work/tree/$file"
  git -C "$work/tree" init -q
  if out=$("$work/tree/scripts/check-layers" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "FAIL: $file including \"$include\": expected $expect, got $got"; echo "$out"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "^$file:2: " <<<"$out"; then
    echo "FAIL: $file including \"$include\": the output does not name $file:2"; echo "$out"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "check-layers: ${#cases[@]} planted includes judged right"
exit $((failures > 0))
