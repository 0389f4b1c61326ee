#!/usr/bin/env bash
# Installs the Debian packages for what the caller is about to do, and is quick when they are all
# there already:
#
#   scripts/setup.sh [PURPOSE...]      play (the default): build and run the game (scripts/play.sh)
#                                      develop: play's, and the tests, benchmarks, fuzzing and
#                                      measuring tools (scripts/test.sh)
#                                      web: play's, and what the browser build needs (scripts/web.sh):
#                                      emscripten, Chromium to test the page in, and the tools that
#                                      unpack Debian's source packages and make SQLite's single file
set -euo pipefail

# One list a purpose; a purpose may name another's (@play) to take its packages too.
packages_for() {
  case "$1" in
    play)
      echo build-essential cmake ninja-build pkg-config \
           libsdl2-dev libepoxy-dev libglm-dev libbullet-dev librecast-dev libimgui-dev libstb-dev \
           nlohmann-json3-dev libfmt-dev libcli11-dev libsqlite3-dev libvorbis-dev \
           libgl1-mesa-dri libegl-mesa0 ;;
    develop)
      echo @play libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev \
           time python3 sox desktop-file-utils xvfb ;;
    web)
      echo @play emscripten chromium dpkg-dev tcl python3 ;;
    *) return 1 ;;
  esac
}
purposes="play develop web"

packages=()
add_purpose() {
  local list
  if ! list=$(packages_for "$1"); then
    echo "setup: no purpose '$1'; the purposes are: $purposes" >&2
    exit 2
  fi
  for p in $list; do
    case "$p" in
      @*) add_purpose "${p#@}" ;;
      *) packages+=("$p") ;;
    esac
  done
}
[ $# -gt 0 ] || set -- play
for purpose in "$@"; do add_purpose "$purpose"; done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "setup: cannot install as a normal user without sudo; run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  if ! { "${sudo_cmd[@]}" apt-get update && "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }; then
    echo "setup: installing failed; run this and try again:" >&2
    echo "  ${sudo_cmd[*]} apt-get update && ${sudo_cmd[*]} apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
