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
  libmpg123-dev libmp3lame-dev libsndfile1-dev libsoxr-dev qt6-base-dev libpulse-dev
  # the online programs: HTTP and FTP over TLS, signatures, stored passwords, the system's proxy
  libcurl4-openssl-dev libssl-dev libsecret-1-dev libproxy-dev
  # their tests: the servers and the secret service they start, the secret-tool checker
  openssl curl pure-ftpd gnome-keyring dbus libsecret-tools x11-utils
  # the movie player: Qt WebEngine (Ruffle's web build comes through npm at build time)
  qt6-webengine-dev
  # independent checkers used by the tests
  python3 libxml2-utils python3-yaswfp ffmpeg mpg123 sox imagemagick
  # real photographs for the tests that walk through the program and make the README's shots
  mate-backgrounds
  # a private sound server for the sound tests, and window input
  pulseaudio pulseaudio-utils xdotool
  # the browser the swf-render player runs in
  chromium
  # the X server of window and player tests
  xvfb xauth
  # the screen saver: the saver host it plugs into, and input for its tests
  xscreensaver xdotool libxcb1-dev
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
