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
  # independent checkers used by the tests
  python3 libxml2-utils python3-yaswfp ffmpeg mpg123 sox imagemagick
  # the browser the swf-render player runs in
  chromium
  # the screen saver: the saver host it plugs into and the display its tests run on
  xscreensaver xdotool xvfb xauth
)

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
