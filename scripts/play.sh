#!/usr/bin/env bash
# Sets up, builds and starts the game. With no arguments it opens in the woodland, where the squirrel
# can be played until the menu and the level scene take over the start; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target hollowoak
if [ $# -eq 0 ]; then
  set -- --scene woodland
fi
exec build/release/app/hollowoak "$@"
