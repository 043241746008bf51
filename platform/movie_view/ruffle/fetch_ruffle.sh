#!/usr/bin/env bash
# Puts Ruffle's web build, as pinned by package-lock.json, into a folder of the build:
#   fetch_ruffle.sh LOCK_FOLDER DESTINATION FILE...
# The package is installed with `npm ci` (which checks its integrity hash) once into a cache
# folder named after that hash ($TAVRINO_RUFFLE_CACHE, else ~/.cache/tavrino/ruffle), and the
# named files (the player's files and its licences) are copied from there. A cached install needs
# no network.
set -euo pipefail

lock_folder=$1
destination=$2
shift 2

integrity=$(sed -n '/"node_modules\/@ruffle-rs\/ruffle"/,/}/s/.*"integrity": *"\([^"]*\)".*/\1/p' \
  "$lock_folder/package-lock.json")
[ -n "$integrity" ] || { echo "fetch_ruffle: no integrity hash for @ruffle-rs/ruffle in the lock file" >&2; exit 1; }
key=$(printf '%s' "$integrity" | sha256sum | cut -c1-32)
cache_root=${TAVRINO_RUFFLE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrino/ruffle}
cache=$cache_root/$key
package=$cache/node_modules/@ruffle-rs/ruffle

mkdir -p "$cache_root"
# Builds running side by side (release and sanitizer) install once.
exec 9>"$cache_root/.lock-$key"
flock 9
if [ ! -f "$cache/.complete" ]; then
  command -v npm >/dev/null || { echo "fetch_ruffle: npm is needed (scripts/install-deps.sh)" >&2; exit 1; }
  work=$(mktemp -d "$cache_root/.install-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cp "$lock_folder/package.json" "$lock_folder/package-lock.json" "$work/"
  (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >&2)
  rm -rf "$cache"
  mv "$work" "$cache"
  trap - EXIT
  touch "$cache/.complete"
fi

mkdir -p "$destination"
for file in "$@"; do
  [ -f "$package/$file" ] || { echo "fetch_ruffle: $file is not in the installed package" >&2; exit 1; }
  cp "$package/$file" "$destination/$file.tmp"
  mv "$destination/$file.tmp" "$destination/$file"
done
