#!/bin/sh
# The renderer's figures under Xvfb with Mesa's llvmpipe: the showcase's frame time against a
# bare clear-and-swap loop in the same run, and the peak memory (max RSS) with every asset
# loaded, both from hoops_render_bench; then the real game's peak memory on the showcase.
#     bench/render_bench.sh [BUILD_DIR]     (default: build/release)
set -eu
build=${1:-build/release}
bench=$build/bench/hoops_render_bench
game=$build/hoops
for f in "$bench" "$game"; do
  [ -x "$f" ] || { echo "render_bench.sh: $f is missing: cmake --build $build --target hoops hoops_render_bench" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "render_bench.sh: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
display() { LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x1024x24" "$@"; }

echo "== frame time, 480x800"
display "$bench" --frames 600 --screen 480x800
echo
echo "== a TimeAttack game in play, a throw every 0.5 s, 480x800"
display "$bench" --frames 600 --screen 480x800 --game
echo
echo "== every asset loaded"
display "$bench" --frames 120 --all-assets | grep -E "assets loaded|peak"
echo
echo "== the game on the showcase for 5 s"
display /usr/bin/time -f "peak resident memory: %M KB" "$game" --start-scene Showcase --until 5 2>&1 |
  grep "peak resident"
