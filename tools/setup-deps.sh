#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, only those that are missing.
set -euo pipefail
pkgs=(g++ clang-14 libclang-rt-14-dev cmake ninja-build pkgconf git
      libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libbullet-dev libglm-dev libepoxy-dev libstb-dev
      nlohmann-json3-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
      fonts-dejavu-core fonts-font-awesome libgl1-mesa-dri libegl1 libegl-mesa0
      xvfb xauth xdotool imagemagick)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
