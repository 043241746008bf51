#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja >/dev/null
cmake --build build/release
exec build/release/bin/tavrino "$@"
