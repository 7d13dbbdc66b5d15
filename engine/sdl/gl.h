// OpenGL through libepoxy on the desktop (included before anything else that could pull in GL),
// OpenGL ES 3.0 (WebGL 2) in the browser, and the small helpers the renderers share: shader
// programs written once for GLSL 3.30 core and GLSL ES 3.00.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace sb::gl {

// Compiles and links a program from vertex and fragment bodies (without the #version line),
// with `defines` (lines of "#define NAME") placed before both; attribute locations come from
// layout qualifiers. Logs and returns 0 on failure.
GLuint MakeProgram(const char* name, const char* vertexBody, const char* fragmentBody, const char* defines = "");

// Sets the bound 2D texture's filter (min and mag) and clamps it to its edges.
void SetClampedSampling(GLint filter);
// A new 1x1 opaque white texture (what untextured draws sample), left bound.
GLuint MakeWhiteTexture();

}  // namespace sb::gl
