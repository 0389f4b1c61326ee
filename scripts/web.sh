#!/usr/bin/env bash
# The game in a web browser: installs what the browser build needs (through the setup step), builds
# the libraries for the browser once (scripts/web_deps.sh), and builds the page into build/web:
# index.html, the game's .js and .wasm, and its content packed beside them.
#   ./scripts/web.sh          build
#   ./scripts/web.sh serve    build, then serve it on 127.0.0.1 (HO_WEB_PORT, 8080) with the headers
#                             the game's threads need, printing the address
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh web
# Emscripten's optimiser runs on node and needs Debian's acorn module, which node does not look for.
export NODE_PATH=/usr/share/nodejs
./scripts/web_deps.sh
if [ ! -f build/web-cmake/build.ninja ]; then
  emcmake cmake --preset web >/dev/null
fi
cmake --build --preset web -j "${HO_WEB_JOBS:-4}"

if [ "${1:-}" = serve ]; then
  exec python3 web/serve.py --port "${HO_WEB_PORT:-8080}" build/web
fi
