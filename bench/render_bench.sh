#!/bin/sh
# The renderer's three figures under Xvfb with Mesa's llvmpipe, each beside its bare figure from
# the same run of hoops_render_bench: start-up (exec to the first presented frame of the launch
# scene against a bare SDL + GL program), peak resident memory of a run through the menu into a
# game against the same process's bare GL context, and a game frame against the bare
# clear-and-swap loop. The bench runs RUNS times (default 5); the first run is shown whole, with
# where a game frame goes (--breakdown), then the median of each figure over all runs.
#     bench/render_bench.sh [BUILD_DIR [RUNS]]     (default: build/release 5)
set -eu
build=${1:-build/release}
runs=${2:-5}
bench=$build/bench/hoops_render_bench
for f in "$bench" "$build/hoops" "$build/bench/hoops_bare_gl"; do
  [ -x "$f" ] || { echo "render_bench.sh: $f is missing: cmake --build $build --target hoops_render_bench" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "render_bench.sh: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
display() { LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x1024x24" "$@"; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
i=1
while [ "$i" -le "$runs" ]; do
  extra=; [ "$i" -eq 1 ] && extra=--breakdown
  display "$bench" --frames 600 --screen 480x800 --starts 5 $extra > "$out.run" 2>/dev/null
  [ "$i" -eq 1 ] && { echo "== run 1 of $runs, 480x800, a TimeAttack game, a throw every 0.5 s"; cat "$out.run"; echo; }
  grep '^figures:' "$out.run" >> "$out"
  i=$((i + 1))
done
rm -f "$out.run"

echo "== median of $runs runs"
# One figure per line (name value), sorted, then the middle value of each name.
sed 's/^figures: //' "$out" | tr ' ' '\n' | tr '=' ' ' | sort -k1,1 -k2,2g |
  awk '{ v[$1, ++n[$1]] = $2 }
       END { for (k in n) m[k] = v[k, int((n[k] + 1) / 2)]
             printf "start-up:  bare %.1f ms, hoops %.1f ms (processor: bare %.1f ms, hoops %.1f ms); target under 150 ms\n",
               m["start_bare_ms"], m["start_ms"], m["start_bare_cpu_ms"], m["start_cpu_ms"]
             printf "loading:   the launch'"'"'s first frame %.1f ms, the slowest later frame to the game'"'"'s 60th %.1f ms; target none over 16 ms\n",
               m["first_frame_ms"], m["slowest_later_ms"]
             printf "           peak memory of a start: bare %.1f MB, hoops %.1f MB\n",
               m["start_bare_peak_mb"], m["start_peak_mb"]
             printf "memory:    bare GL context %.1f MB, with one bare shader drawn %.1f MB, the whole run %.1f MB: %.1f MB above the bare context; target at most 25 MB\n",
               m["peak_bare_mb"], m["peak_shader_mb"], m["peak_mb"], m["peak_above_bare_mb"]
             printf "frame:     bare loop %.3f ms, game %.3f ms: %.2fx (processor: bare %.3f ms, game %.3f ms: %.2fx); target at most 3x\n",
               m["frame_bare_ms"], m["frame_ms"], m["frame_ratio"],
               m["frame_bare_cpu_ms"], m["frame_cpu_ms"], m["frame_cpu_ratio"] }'
