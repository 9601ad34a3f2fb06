#!/usr/bin/env bash
# Installs the build in $1 into a fresh prefix, checks what a desktop looks for, and runs the
# installed game headless from there. $2 is the project's version.
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/hoops-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" || fail "cmake --install failed: $(cat "$prefix/install.log")"

for file in bin/hoops bin/hoops-verify share/hoops/assets/fonts/DejaVuSans.ttf share/hoops/assets/app/icon.png \
  share/applications/com.hoops.basketball.desktop share/icons/hicolor/scalable/apps/hoops.svg \
  share/man/man6/hoops.6; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
for size in 16 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/hoops.png
  [ -s "$icon" ] || fail "no ${size}x${size} icon"
  # The PNG's own width and height (IHDR, bytes 16 to 23).
  dims=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ')
  side="0 0 $((size / 256)) $((size % 256))"
  [ "$dims" = " $side $side" ] || fail "the ${size}x${size} icon has the IHDR bytes$dims"
done

desktop=$prefix/share/applications/com.hoops.basketball.desktop
grep -qx "Exec=$prefix/bin/hoops" "$desktop" || fail "the desktop entry starts $(grep ^Exec= "$desktop")"
grep -qx "Categories=Game;SportsGame;" "$desktop" || fail "the desktop entry is in no game category"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
fi
grep -q "F11" "$prefix/share/man/man6/hoops.6" || fail "the manual page lacks the controls"
if command -v man >/dev/null; then
  MANWIDTH=100 man -l "$prefix/share/man/man6/hoops.6" 2>&1 | grep -q -- "--version" ||
    fail "the manual page does not read"
fi

if [ -e "$build/server" ]; then
  unit=$prefix/lib/systemd/system/hoops-server.service
  [ -s "$unit" ] || fail "no systemd unit for the server"
  if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify "$unit" >"$prefix/verify.log" 2>&1 || fail "systemd-analyze verify: $(cat "$prefix/verify.log")"
  fi
  [ -x "$prefix/bin/hoops-server" ] || fail "hoops-server is not installed"
  grep -q "^ExecStart=$prefix/bin/hoops-server .*--content $prefix/share/hoops-server/content --flags $prefix/share/hoops-server/flags" "$unit" ||
    fail "the unit starts $(grep ^ExecStart= "$unit")"
  [ -s "$prefix/share/hoops-server/flags/countries.tsv" ] || fail "the server's flags are not installed"
  [ -n "$(find "$prefix/share/hoops-server/content" -name '*.xml' -print -quit)" ] ||
    fail "the server's sample content is not installed"
fi

if [ -e "$build/server" ]; then
  # The installed server, run by hand: it finds its flags and content beside its program.
  "$prefix/bin/hoops-server" --listen 127.0.0.1:0 --db "sqlite:$prefix/scores.sqlite" \
    >"$prefix/server.out" 2>&1 &
  server=$!
  # It names its address once it listens; on a busy machine it may not even have opened its
  # output file yet. Up to 30 s, or until it has gone.
  address=""
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -f "$prefix/server.out" ]; then
      address=$(sed -n 's|^hoops-server: listening on \(http://[^ ]*\).*|\1|p' "$prefix/server.out")
      [ -n "$address" ] && break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  promo=quillpond_app_content_v4/promotion/appsdialog/LargeAdsPromo/getPromoDetails.xml
  answer=$(curl -fsS --max-time 5 "$address/$promo" 2>&1 || true)
  flag=$(curl -fsS --max-time 5 -o /dev/null -w '%{content_type}' "$address/CountryFlag/Flag/France.png" 2>&1 || true)
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  [ -n "$address" ] || fail "the installed server did not start: $(cat "$prefix/server.out")"
  grep -q "<" <<<"$answer" || fail "the installed server's content: $answer"
  [ "$flag" = "image/png" ] || fail "the installed server's flag of France: $flag"
fi

[ "$("$prefix/bin/hoops" --version)" = "hoops $version" ] || fail "--version prints $("$prefix/bin/hoops" --version)"

# The installed game, headless, through the menu into a game: no resource may be missing. No
# server answers it: every address is the discard port.
for key in score_server content_server ads_config_server ad_network_server; do
  echo "$key = \"http://127.0.0.1:9\""
done >"$prefix/servers.toml"
HOME=$prefix/home XDG_DATA_HOME='' "$prefix/bin/hoops" --headless --play classic --until 5 \
  --data-dir "$prefix/data" --trace "$prefix/trace.jsonl" --settings "$prefix/servers.toml" \
  2>"$prefix/err" || fail "the installed game failed: $(cat "$prefix/err")"
if grep -E "not found|is missing" "$prefix/err"; then fail "the installed game misses resources"; fi
grep -q '"event":"scene","name":"MainGame"' "$prefix/trace.jsonl" || fail "no game was played"

# Its program alone: one clear line, and a failure.
mkdir -p "$prefix/alone/bin"
cp "$prefix/bin/hoops" "$prefix/alone/bin/hoops"
if "$prefix/alone/bin/hoops" --headless --until 1 --data-dir "$prefix/data" 2>"$prefix/err"; then
  fail "a program without its assets ran"
fi
[ "$(wc -l <"$prefix/err")" -eq 1 ] || fail "without assets it said: $(cat "$prefix/err")"
grep -q "the game's assets are not in $prefix/alone/bin/assets nor in $prefix/alone/share/hoops/assets" "$prefix/err" ||
  fail "without assets it said: $(cat "$prefix/err")"
echo "install test: installed into $prefix and played from there"
