#!/usr/bin/env bash
# Fails when content/scenes/ holds something its generators in tools/ would not write: a scene
# edited by hand where a generator owns it, or a generator changed without its scenes written again.
# The generators run on a copy, in the order they build on each other, so the tree is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r tools content "$copy/"
(
  cd "$copy"
  python3 tools/ads_scene_objects.py
  python3 tools/menu_scene.py
  python3 tools/creatures.py arena
  python3 tools/creatures.py woodland
  python3 tools/levels.py
  python3 tools/hud_scene.py content/scenes/level.json
) >/dev/null

if ! diff -r content/scenes "$copy/content/scenes" >"$copy/scenes.diff"; then
  echo "check_scenes: content/scenes/ differs from what tools/ writes; run the generators and commit:" >&2
  head -n 40 "$copy/scenes.diff" >&2
  exit 1
fi
echo "check_scenes: content/scenes/ is what tools/ writes"
