#!/usr/bin/env bash
# Fails when an include runs against the layers: from a lower engine folder to a higher one, from
# platform/ into the game, or from the game's art into the game's rules. The table is the layers'
# whole description; DESIGN.md and the README draw the same picture.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders its sources may include besides its own (platform/ folders by their names).
declare -A allowed=(
  [platform/core]=""
  [platform/prefs]="core"
  [platform/device]="core"
  [platform/input]="core"
  [platform/audio]="core"
  [platform/physics]="core"
  [platform/anim]="core"
  [platform/timeline]="core"
  [platform/nav]="core physics"
  [platform/render]="core input"
  [platform/ui]="core input render"
  [platform/content]="core prefs device input audio physics anim timeline nav render ui"
  [platform/ads]="core prefs device input render ui"
  [woodland]="platform"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
    case "$target" in
      */*) ;;
      *) continue ;;  # a header beside the source
    esac
    top=${target%%/*}
    if [ "$folder" = woodland ]; then
      [ "$top" = woodland ] || [ "$top" = platform ] && continue
      echo "check_layers: $file:$line: the game's art includes \"$target\": woodland/ stands on platform/ alone" >&2
      status=1
      continue
    fi
    if [ "$top" != platform ]; then
      echo "check_layers: $file:$line: the engine includes the game's \"$target\": platform/ never includes a game header" >&2
      status=1
      continue
    fi
    rest=${target#platform/}
    layer=${rest%%/*}
    own=${folder#platform/}
    [ "$layer" = "$own" ] && continue
    if [[ " ${allowed[$folder]} " != *" $layer "* ]]; then
      echo "check_layers: $file:$line: platform/$own includes \"$target\": $own may include only: ${allowed[$folder]:-nothing else}" >&2
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" --include='*.h' --include='*.cpp' || true)
done

for folder in platform/*/; do
  folder=${folder%/}
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "check_layers: $folder has no row in the table: give it one here and in DESIGN.md" >&2
    status=1
  fi
done

[ $status -eq 0 ] && echo "check_layers: every include runs with the layers"
exit $status
