#!/usr/bin/env bash
# Sets up, builds and starts the game. With no arguments it opens the level scene at the level the
# store holds (the first one on a fresh machine), until the menu takes over the start; arguments go
# to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target hollowoak
if [ $# -eq 0 ]; then
  set -- --scene level
fi
exec build/release/app/hollowoak "$@"
