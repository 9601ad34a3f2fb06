#!/usr/bin/env bash
# scripts/check-layers against one planted include at a time, in a throw-away copy of the
# layer list, the layers' public header lists and their headers: each row is FILE, the include
# it gets, and whether the check must pass.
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
  "src/engine/core/A.cpp engine/render/Gl.h       pass"
  "src/scenes/A.cpp     engine/render/Gl.h        fail"
  "src/dev/A.cpp        engine/render/Gl.h        fail"
  "src/screens/A.cpp    leaderboard/ScoreText.h   fail"
  "src/leaderboard/A.h  leaderboard/ScoreText.h   pass"
  "src/scenes/A.cpp     leaderboard/ServerLoaders.h pass"
)

plant_tree() {
  rm -rf "$work/tree" && mkdir -p "$work/tree/scripts" "$work/tree/src/game"
  cp "$repo/scripts/check-layers" "$work/tree/scripts/"
  cp "$repo/src/game/CMakeLists.txt" "$work/tree/src/game/"
  (cd "$repo" && git ls-files --cached --others --exclude-standard 'src/*.h' 'src/*/public-headers.txt') |
    (cd "$repo" && xargs cp --parents -t "$work/tree")
}

failures=0
for row in "${cases[@]}"; do
  read -r file include expect <<<"$row"
  plant_tree
  mkdir -p "$work/tree/$(dirname "$file")"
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
# A public list that names a header the layer does not have is stale, and refused.
plant_tree
echo "Gone.h" >>"$work/tree/src/ads/public-headers.txt"
git -C "$work/tree" init -q
if out=$("$work/tree/scripts/check-layers" 2>&1) || ! grep -q "^src/ads/public-headers.txt: names Gone.h" <<<"$out"; then
  echo "FAIL: a public list naming a missing header passed, or was not named"; echo "$out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "check-layers: ${#cases[@]} planted includes judged right"
exit $((failures > 0))
