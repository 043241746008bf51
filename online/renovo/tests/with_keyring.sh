#!/bin/sh
# Runs a program in a D-Bus session of its own with gnome-keyring serving secrets from a fresh,
# unlocked login keyring below TAVRINO_HOME, so tests never reach the user's keyring.
set -e
base="${TAVRINO_HOME:?}/keyring"
rm -rf "$base"
mkdir -p "$base/data" "$base/run"
chmod 700 "$base/run"
export XDG_DATA_HOME="$base/data" XDG_RUNTIME_DIR="$base/run"
exec dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
