#!/usr/bin/env bash
# The game in a web page (WebAssembly, WebGL 2).
#   bash tools/web.sh          builds the page into build/web/page
#   bash tools/web.sh serve    builds it and serves it on http://127.0.0.1:${PORT:-8080}/
#   bash tools/web.sh test     builds it and plays it in headless Chromium as a phone, also served
#                              by the leaderboard server against it (once the release build has it)
# SDL2, Bullet and SQLite are compiled from Debian's source packages with
# Debian's emscripten, once, into ${XDG_CACHE_HOME:-~/.cache}/switchback-web, where later builds
# and fresh clones find them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/setup-deps.sh  # emscripten, chromium, Node.js and the browser test's driver, when missing
jobs=${JOBS:-$(nproc)}
cache=${SB_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/switchback-web}
export NODE_PATH=/usr/share/nodejs  # Debian's emscripten finds its JavaScript modules there
export EM_CACHE_QUIET=1

# Source packages and the versions the desktop build uses (Debian 12).
sources=(libsdl2 bullet sqlite3)
# Changing how the libraries are built changes this stamp and rebuilds them. (A cache built when
# the page still used SDL2_ttf and FreeType holds them as well, unused: it needs no rebuild.)
recipe_version=2
# (sed reads the whole output: a reader that stops early would break em++'s pipe and the build.)
stamp="$cache/prefix/.built-$recipe_version-$(em++ --version | sed -n '1s/[^0-9.]//gp')"

log() { echo "web: $*"; }

fetch_sources() {
  # A private source list: the machine's own apt configuration is left as it is.
  local apt="$cache/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$cache/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root -qq)
  apt-get "${opts[@]}" update
  (cd "$cache/src" && apt-get "${opts[@]}" source "${sources[@]}" >/dev/null)
}

srcdir() { find "$cache/src" -maxdepth 1 -type d -name "$1-[0-9]*" -print -quit; }

cmake_lib() {  # name source-dir cmake-options...
  local name=$1 src=$2
  shift 2
  log "building $name"
  emcmake cmake -S "$src" -B "$cache/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$cache/prefix" -DCMAKE_FIND_ROOT_PATH="$cache/prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$cache/build/$name.log" 2>&1 &&
    cmake --build "$cache/build/$name" -j "$jobs" >>"$cache/build/$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >>"$cache/build/$name.log" 2>&1 ||
    { tail -30 "$cache/build/$name.log"; echo "web: building $name failed (log: $cache/build/$name.log)"; return 1; }
}

build_bullet() {
  # Only the parts the game uses (linear math, collision, rigid-body dynamics), one unity file each.
  local src lib
  src="$(srcdir bullet)/src"
  log "building bullet"
  mkdir -p "$cache/build/bullet" "$cache/prefix/lib"
  for lib in LinearMath BulletCollision BulletDynamics; do
    em++ -O2 -w -ffp-contract=off -I"$src" -c "$src/bt${lib}All.cpp" -o "$cache/build/bullet/$lib.o" &
  done
  wait
  for lib in LinearMath BulletCollision BulletDynamics; do
    rm -f "$cache/prefix/lib/lib$lib.a"
    emar rcs "$cache/prefix/lib/lib$lib.a" "$cache/build/bullet/$lib.o"
  done
  (cd "$src" && find LinearMath BulletCollision BulletDynamics -name '*.h' -exec cp --parents -t "$cache/prefix/include/bullet" {} +)
  cp "$src"/btBulletDynamicsCommon.h "$src"/btBulletCollisionCommon.h "$cache/prefix/include/bullet/"
}

build_sqlite() {
  # The single-file form is generated from the source tree (native tools and tclsh), then compiled
  # without threads or extension loading, which the page has neither of.
  local src
  src="$(srcdir sqlite3)"
  log "building sqlite"
  mkdir -p "$cache/build/sqlite" "$cache/prefix/include/sqlite" "$cache/prefix/lib"
  (cd "$cache/build/sqlite" &&
     "$src/configure" --disable-tcl --disable-readline --disable-shared >configure.log 2>&1 &&
     make sqlite3.c sqlite3.h >make.log 2>&1) ||
    { tail -20 "$cache/build/sqlite/"*.log; echo "web: generating sqlite3.c failed"; return 1; }
  emcc -O2 -w -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
    -c "$cache/build/sqlite/sqlite3.c" -o "$cache/build/sqlite/sqlite3.o"
  rm -f "$cache/prefix/lib/libsqlite3.a"
  emar rcs "$cache/prefix/lib/libsqlite3.a" "$cache/build/sqlite/sqlite3.o"
  cp "$cache/build/sqlite/sqlite3.h" "$cache/prefix/include/sqlite/"
}

build_small_sqlite() {
  # The leaderboard's store once more, for the page: compiled for size (it runs when a run ends,
  # never inside a frame) without the parts the game never calls (JSON and UTF-16 functions, the
  # authorizer, tracing, declared types, the table and completeness helpers, the introspection
  # pragmas), beside the library above under a name of its own so that a cache built before, and
  # the worktrees using it, keep working as they are.
  local lib="$cache/prefix/lib/libsqlite3-lean.a" src="$cache/build/sqlite/sqlite3.c"
  if [ -f "$lib" ] || [ ! -f "$src" ]; then return 0; fi
  log "building sqlite for size"
  emcc -Os -w -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 -DSQLITE_OMIT_DEPRECATED \
    -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_OMIT_JSON -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_TRACE \
    -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_INTROSPECTION_PRAGMAS \
    -c "$src" -o "$cache/build/sqlite/sqlite3-lean.o"
  emar rcs "$lib.tmp" "$cache/build/sqlite/sqlite3-lean.o"
  mv "$lib.tmp" "$lib"
}

build_libraries() {
  [ -f "$stamp" ] && return 0
  log "building the WebAssembly libraries into $cache (once)"
  rm -rf "$cache/src" "$cache/build" "$cache/prefix"
  mkdir -p "$cache/build" "$cache/prefix/include/bullet"
  fetch_sources
  build_bullet &
  local bullet=$!
  build_sqlite &
  local sqlite=$!
  cmake_lib sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  wait "$bullet"
  wait "$sqlite"
  touch "$stamp"
}

copy_headers() {
  # Header-only libraries from Debian's packages (nlohmann-json3-dev, libstb-dev), on every build
  # what is missing: the page compiles the stb implementations it uses (image writing, fonts).
  mkdir -p "$cache/prefix/include/json" "$cache/prefix/include/stb-headers/stb"
  cp -ru /usr/include/nlohmann "$cache/prefix/include/json/"
  cp -u /usr/include/stb/stb_image_write.h /usr/include/stb/stb_truetype.h "$cache/prefix/include/stb-headers/stb/"
}

build_page() {
  build_libraries
  build_small_sqlite
  copy_headers
  log "building the page"
  emcmake cmake -S "$root" -B "$root/build/web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DSB_WEB_PREFIX="$cache/prefix" >/dev/null
  cmake --build "$root/build/web" -j "$jobs"
  log "page in build/web/page"
}

case "${1:-build}" in
  build) build_page ;;
  serve)
    build_page
    exec node tools/web/serve.mjs "$root/build/web/page" "${PORT:-8080}"
    ;;
  test)
    build_page
    status=0
    node tools/web/browser_test.mjs "$root/build/web/page" || status=1
    # The page served by the leaderboard server (build/release/server/switchback-server), against it.
    node tools/web/online_test.mjs "$root/build/web/page" || status=1
    exit $status
    ;;
  *)
    echo "usage: bash tools/web.sh [build|serve|test]" >&2
    exit 2
    ;;
esac
