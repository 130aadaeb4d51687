#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the editor need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ googletest libgtest-dev zlib1g-dev libjpeg62-turbo-dev
  qt6-base-dev libgl-dev libglu1-mesa-dev libx11-dev libgl1-mesa-dri
  xvfb xauth x11-utils zip unzip imagemagick clang libclang-rt-dev libjpeg-turbo-progs python3 strace
  libfreetype-dev libfontconfig-dev fonts-liberation
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
