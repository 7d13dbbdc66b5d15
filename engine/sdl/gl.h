// OpenGL through libepoxy on the desktop (included before anything else that could pull in GL),
// OpenGL ES 3.0 (WebGL 2) in the browser, and the small helpers the renderers share: shader
// programs written once for GLSL 3.30 core and GLSL ES 3.00.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace sb::gl {

// Compiles and links a program from vertex and fragment bodies (without the #version line),
// with `defines` (lines of "#define NAME") placed before both; attribute locations come from
// layout qualifiers. Logs and returns 0 on failure.
// A program linked once is kept as the driver's binary in the folder given to SetProgramCache and
// loaded from there by later runs, which then skip the shading-language compiler (on software GL
// its first use in a process costs several milliseconds, paid before the first frame).
GLuint MakeProgram(const char* name, const char* vertexBody, const char* fragmentBody, const char* defines = "");

// Where linked programs are kept, one file per program and driver (made when first needed);
// empty: nowhere. Without program binaries (WebGL, a driver without formats) nothing is kept.
void SetProgramCache(std::string folder);
struct ProgramCacheCounts {
    long long loaded = 0, stored = 0, rejected = 0;  // rejected: a kept file that did not load
};
ProgramCacheCounts programCacheCounts();

// The shading-language compiler's working state: software GL builds its library of built-in
// functions (some MiB, several milliseconds) at the first compile from source in a process and
// keeps it. TakeCompiled says whether a program was compiled from source since it last asked;
// ReleaseCompiler frees that state, which the next compile from source builds again.
bool TakeCompiled();
void ReleaseCompiler();

// Sets the bound 2D texture's filter (min and mag) and clamps it to its edges.
void SetClampedSampling(GLint filter);
// A new 1x1 opaque white texture (what untextured draws sample), left bound.
GLuint MakeWhiteTexture();

}  // namespace sb::gl
