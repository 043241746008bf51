#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   ./test.sh          the normal build (build/release)
#   ./test.sh --asan   the AddressSanitizer + UndefinedBehaviorSanitizer build (build/asan)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

case "${1:-}" in
  "") dir=build/release; options=() ;;
  --asan) dir=build/asan; options=(-DTAVRINO_SANITIZE=ON -DTAVRINO_BENCHMARKS=OFF) ;;
  *) echo "usage: $0 [--asan]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
