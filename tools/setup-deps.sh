#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the window, the web build and the leaderboard
# server (Redis, hiredis, Boost 1.81, OpenSSL) need, only those that are missing, and the browser
# test's npm package.
set -euo pipefail
pkgs=(g++ clang-14 libclang-rt-14-dev cmake ninja-build pkgconf git
      libsdl2-dev libbullet-dev libglm-dev libepoxy-dev libstb-dev
      nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev
      fonts-dejavu-core fonts-league-spartan fonts-font-awesome libgl1-mesa-dri libegl1 libegl-mesa0
      xvfb xauth xdotool imagemagick python3-fonttools
      emscripten dpkg-dev tcl chromium nodejs
      clang clang-tidy clang-format
      redis-server redis-tools libhiredis-dev libboost1.81-dev libboost-json1.81-dev libssl-dev openssl)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's npm, unless the installed Node.js brings its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The browser test's driver (npm), at the version the lock file names.
web_tools="$(dirname "$0")/web"
if [ ! -f "$web_tools/node_modules/playwright-core/package.json" ]; then
  echo "installing: playwright-core (npm)"
  npm ci --prefix "$web_tools" --no-audit --no-fund --loglevel=error
fi
