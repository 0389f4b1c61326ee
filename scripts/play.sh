#!/usr/bin/env bash
# Sets up, builds and starts the game at its menu; arguments go to the game (`--scene level --level 2`
# plays the third level at once). The game is then build/release/app/hollowoak, which
# scripts/hollowoak runs (building it first when needed).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh play
exec ./scripts/hollowoak "$@"
