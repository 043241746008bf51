#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the checkers need, when any is missing.
# Idempotent: with everything present it does nothing and needs no network.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libpugixml-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libmpg123-dev libmp3lame-dev libsndfile1-dev libsoxr-dev qt6-base-dev
  # the movie player: Qt WebEngine (Ruffle's web build comes through npm at build time)
  qt6-webengine-dev
  # independent checkers used by the tests
  python3 libxml2-utils python3-yaswfp ffmpeg mpg123 sox imagemagick
  # the browser the swf-render player runs in
  chromium
  # the X server of window and player tests
  xvfb xauth
)
# npm fetches Ruffle at build time; a Node.js from elsewhere may bring its own npm.
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages and not root: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
