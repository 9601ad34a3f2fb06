#!/usr/bin/env bash
# Installs the country flag SVGs that hoops-server rasterises at build time, into the
# git-ignored .deps/flag-icons. Does nothing when the pinned version is already there.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
version="7.6.0"
prefix="$repo/.deps/flag-icons"
marker="$prefix/node_modules/flag-icons/package.json"

if [ -f "$marker" ] && grep -q "\"version\": \"$version\"" "$marker"; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  # Debian's nodejs ships without npm; some Node builds bring their own, so only ask apt when needed.
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends npm >/dev/null ||
    { echo "flags.sh: npm is missing and could not be installed" >&2; exit 1; }
fi

mkdir -p "$prefix"
npm install --prefix "$prefix" --no-audit --no-fund --silent "flag-icons@$version"
[ -f "$prefix/node_modules/flag-icons/flags/4x3/fr.svg" ] ||
  { echo "flags.sh: flag-icons@$version installed but its flags/4x3 folder is missing" >&2; exit 1; }
echo "flags.sh: flag-icons $version in $prefix"
