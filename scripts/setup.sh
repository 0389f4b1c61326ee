#!/usr/bin/env bash
# Installs the Debian packages the game builds and runs with. Quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev librecast-dev libimgui-dev libstb-dev
  nlohmann-json3-dev libfmt-dev libcli11-dev libsqlite3-dev libvorbis-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core
  clang clang-format libclang-rt-14-dev
  time python3 sox
  xvfb
)

missing=()
for p in "${packages[@]}"; do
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
