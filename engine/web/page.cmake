# The browser build: the web backend on the desktop's renderers, and the page (index.html with
# its script, WebAssembly module and data file holding the fonts).
# Ours, not the sysroot's configuration of emscripten's own (downloaded) SDL2 port.
find_package(SDL2 CONFIG REQUIRED PATHS "${SB_WEB_PREFIX}/lib/cmake" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# Everything of the desktop backend but its window, loop and GL backend (the web has its own:
# WebGL reads frames back as RGBA, and the page presents by itself).
file(GLOB SB_WEB_SOURCES CONFIGURE_DEPENDS engine/sdl/*.cpp engine/web/*.cpp)
list(FILTER SB_WEB_SOURCES EXCLUDE REGEX "/engine/sdl/(desktop|gl_backend|gl_capture)[^/]*\\.cpp$")
list(FILTER SB_WEB_SOURCES EXCLUDE REGEX "/stb_implementation\\.cpp$")
add_library(sb_web STATIC ${SB_WEB_SOURCES})
target_link_libraries(sb_web PUBLIC sb_engine SDL2::SDL2-static)

add_executable(switchback_web app/web_main.cpp)
target_link_libraries(switchback_web PRIVATE sb_game sb_web)
# The page's main reads the options and makes the session once; each frame only calls its step.
set_property(SOURCE app/web_main.cpp APPEND PROPERTY COMPILE_OPTIONS -Os)
# Compiled for size: what runs while scenes are built or options read, not in every frame (the
# content's builders, models and tables, the command line, the pilot and scripts; the synthesizer,
# which the page runs a little of every frame, the session's step and the run records are left
# out) and the simulated SDKs. Everything a frame runs (the game's components, the engine, the renderers,
# Bullet) keeps -O2: the game code at -Os made the world's step measurably slower.
target_compile_options(sb_sdk PRIVATE -Os)
# The online leaderboard client (requests, their JSON and the outbox of scores waiting for the
# server) runs once per request or run, never in a frame's step.
target_compile_options(sb_online PRIVATE -Os)
# The engine's files and settings: the preferences and saved data read at start and written on
# change, the log, the data files and the web addresses.
foreach(src engine/prefs.cpp engine/saved_data.cpp engine/data_file.cpp engine/log.cpp engine/web_address.cpp)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/${src} APPEND PROPERTY COMPILE_OPTIONS -Os)
endforeach()
get_target_property(SB_WEB_GAME_FILES sb_game SOURCES)
foreach(src ${SB_WEB_GAME_FILES})
  if((src MATCHES "content/" AND NOT src MATCHES "content/synth\\.cpp$") OR src MATCHES "demos/" OR
     (src MATCHES "^app/" AND NOT src MATCHES "^app/(session|replay)"))
    set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -Os)
  endif()
endforeach()
set(SB_WEB_PAGE_DIR "${CMAKE_BINARY_DIR}/page")
set_target_properties(switchback_web PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY
                                                                                 "${SB_WEB_PAGE_DIR}")
# The fonts keep the paths the font library looks for: the body face, the display face of titles and
# numbers (the page always carries it, so the desktop's fallback to a wider bold is never needed) and
# the icon font, each cut down at build time to the glyphs the game can draw (the texts of the
# sources, the icons, ASCII and Latin-1 whole).
set(SB_WEB_FONTS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf
                 /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf)
set(SB_WEB_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
set(SB_WEB_PRELOAD)
set(SB_WEB_SUBSET_FONTS)
foreach(font ${SB_WEB_FONTS})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Font ${font} missing: run tools/setup-deps.sh")
  endif()
  get_filename_component(font_name ${font} NAME)
  list(APPEND SB_WEB_SUBSET_FONTS "${SB_WEB_FONT_DIR}/${font_name}")
  list(APPEND SB_WEB_PRELOAD "SHELL:--preload-file ${SB_WEB_FONT_DIR}/${font_name}@${font}")
endforeach()
file(GLOB_RECURSE SB_WEB_TEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.cpp ${CMAKE_SOURCE_DIR}/content/*.h
     ${CMAKE_SOURCE_DIR}/screens/*.cpp ${CMAKE_SOURCE_DIR}/characters/*.cpp ${CMAKE_SOURCE_DIR}/services/*.cpp
     ${CMAKE_SOURCE_DIR}/run/*.cpp ${CMAKE_SOURCE_DIR}/sdk/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/app/*.cpp)
# Debian's Python, which has python3-fonttools.
find_program(SB_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_custom_command(
  OUTPUT ${SB_WEB_SUBSET_FONTS}
  COMMAND ${SB_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py ${CMAKE_SOURCE_DIR} ${SB_WEB_FONT_DIR} ${SB_WEB_FONTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py ${SB_WEB_TEXT_SOURCES}
  COMMENT "Cutting the fonts down to the game's glyphs")
add_custom_target(sb_web_fonts DEPENDS ${SB_WEB_SUBSET_FONTS})
add_dependencies(switchback_web sb_web_fonts)
set(SB_WEB_DIR "${CMAKE_SOURCE_DIR}/engine/web")
# JavaScript helpers SDL2's web code calls without declaring them (a file: the names start with $).
set(SB_WEB_FUNCS "${CMAKE_BINARY_DIR}/library_funcs.json")
file(WRITE "${SB_WEB_FUNCS}" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(
  switchback_web PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -lidbfs.js
  "SHELL:-sEXPORTED_FUNCTIONS=_main,_sb_web_back,_sb_web_stats,_sb_web_prefs,_sb_web_layout"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString"
  "SHELL:-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${SB_WEB_FUNCS}"
  -sMINIFY_HTML=0
  "SHELL:--shell-file ${SB_WEB_DIR}/shell.html"
  "SHELL:--pre-js ${SB_WEB_DIR}/pre.js"
  ${SB_WEB_PRELOAD})
# The manifest, the icons and the service worker with this build's version.
add_custom_command(
  TARGET switchback_web
  POST_BUILD
  COMMAND ${SB_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web/finish_page.py ${SB_WEB_PAGE_DIR} ${SB_WEB_DIR}
  COMMENT "Adding the manifest, the icons and the offline worker")
set_property(
  TARGET switchback_web
  APPEND
  PROPERTY LINK_DEPENDS
           ${SB_WEB_DIR}/shell.html
           ${SB_WEB_DIR}/pre.js
           ${SB_WEB_SUBSET_FONTS}
           ${SB_WEB_DIR}/sw.js
           ${SB_WEB_DIR}/manifest.webmanifest
           ${CMAKE_SOURCE_DIR}/tools/web/make_icons.py
           ${CMAKE_SOURCE_DIR}/tools/web/finish_page.py)

# The same simulation as a Node.js program (the game's own main, headless only, files through
# Node's): the cross-build check replays desktop records with it and records runs for the desktop.
add_executable(switchback_node app/main.cpp)
target_link_libraries(switchback_node PRIVATE sb_game)
set_target_properties(switchback_node PROPERTIES SUFFIX ".js")
target_link_options(switchback_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1
                    -sSINGLE_FILE=1)  # the module inside the script: Node.js 18+ would fetch() its file and fail
