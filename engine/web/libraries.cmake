# The browser build's libraries: Bullet, SDL2 and SQLite compiled to WebAssembly by tools/web.sh
# into SB_WEB_PREFIX, plus the header-only ones copied there.
set(SB_WEB_PREFIX "" CACHE PATH "Where tools/web.sh installed the WebAssembly libraries")
if(NOT EXISTS "${SB_WEB_PREFIX}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "No WebAssembly libraries in SB_WEB_PREFIX='${SB_WEB_PREFIX}': build with tools/web.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${SB_WEB_PREFIX}")
# Routines hand control from one coroutine to the next by tail calls (current browsers have them).
# Only those: this compiler's optional tail calls can free a by-value argument's stack copy
# before the callee reads it.
add_compile_options(-mtail-call -fno-optimize-sibling-calls -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)

set(BULLET_INCLUDE_DIRS "${SB_WEB_PREFIX}/include/bullet")
set(BULLET_LIBRARIES "${SB_WEB_PREFIX}/lib/libBulletDynamics.a" "${SB_WEB_PREFIX}/lib/libBulletCollision.a"
                     "${SB_WEB_PREFIX}/lib/libLinearMath.a")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                              "${SB_WEB_PREFIX}/include/json")

# Debian's libstb holds the stb implementations on the desktop; here they are compiled once.
add_library(sb_stb STATIC engine/web/stb_implementation.cpp)
target_include_directories(sb_stb SYSTEM PUBLIC "${SB_WEB_PREFIX}/include/stb-headers")
add_library(PkgConfig::STB ALIAS sb_stb)

# SQLite compiled for size where tools/web.sh made it, else the library built with the others.
set(SB_WEB_SQLITE "${SB_WEB_PREFIX}/lib/libsqlite3-lean.a")
if(NOT EXISTS "${SB_WEB_SQLITE}")
  set(SB_WEB_SQLITE "${SB_WEB_PREFIX}/lib/libsqlite3.a")
endif()
if(EXISTS "${SB_WEB_SQLITE}")
  add_library(SQLite::SQLite3 STATIC IMPORTED)
  set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${SB_WEB_SQLITE}"
                                                   INTERFACE_INCLUDE_DIRECTORIES "${SB_WEB_PREFIX}/include/sqlite")
endif()
