#!/usr/bin/env bash
# Sets up, builds and starts the game at its menu; arguments go to the game (`--scene level --level 2`
# plays the third level at once).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target hollowoak
exec build/release/app/hollowoak "$@"
