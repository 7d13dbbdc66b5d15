# Writes the content hash of a build: SHA-256 over the names and texts of the sources that shape
# a run (the list in LIST, paths relative to ROOT), its first 16 hex digits as a C++ constant in
# OUT. The same sources give the same hash on every build (release, sanitizer, clang, web).
file(STRINGS ${LIST} files)
set(all "")
foreach(f ${files})
  file(SHA256 ${ROOT}/${f} h)
  string(APPEND all "${f} ${h}\n")
endforeach()
string(SHA256 sum "${all}")
string(SUBSTRING ${sum} 0 16 short)
set(text "// Made by tools/content_hash.cmake: the hash of the sources that shape a run.\n#pragma once\n#define SB_CONTENT_HASH 0x${short}ull\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
