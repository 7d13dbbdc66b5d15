// The floors the game's frames and start-up are measured against: a bare SDL2 window with an
// OpenGL 3.3 core context that only clears and presents, nothing else linked in. With --draw it
// also draws one blended, textured quad through a one-line shader each frame: the least a frame
// with anything on it costs, which on software GL includes compiling that shader for the GPU
// threads on its first draw.
//   clear_swap_floor [--frames N] [--window WxH] [--draw]
// Runs N frames (default 1) as fast as it can and exits; prints the median frame time in ms, and
// "shown" on stderr once the first frame has been presented.
#include <epoxy/gl.h>
// epoxy first: SDL's headers must not bring in a GL header of their own.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A quad over the middle of the screen from the vertex index alone, tinted and textured.
const char* const kVertex = R"(#version 330 core
out vec2 vUV;
void main() {
    vUV = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(vUV - 0.5, 0.0, 1.0);
})";
const char* const kFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.5, 0.2, 0.8) * texture(uTex, vUV); })";

GLuint Compile(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
}

GLuint QuadProgram() {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (!vs || !fs) return 0;
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok ? p : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 1, w = 540, h = 960;
    bool draw = false;
    for (int i = 1; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (std::strcmp(argv[i], "--draw") == 0) {
            draw = true;
        } else if (valued && std::strcmp(argv[i], "--frames") == 0) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (!valued || std::strcmp(argv[i], "--window") != 0 || std::sscanf(argv[++i], "%dx%d", &w, &h) != 2) {
            return 2;  // an option without its value, unknown, or a size that does not read
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return 1;
    SDL_GL_SetSwapInterval(0);
    const GLuint program = draw ? QuadProgram() : 0;
    if (draw && !program) return 1;
    GLuint vao = 0, texture = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    if (draw) {
        const unsigned char white[4] = {255, 255, 255, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (int f = 0; f < frames; ++f) {
        const Uint64 t0 = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.6f, 0.8f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (draw) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(window);
        if (f == 0) std::fputs("shown\n", stderr);  // when the first frame was shown, for the start benchmark
        glFinish();
        times.push_back(static_cast<double>(SDL_GetPerformanceCounter() - t0) * 1000.0 / freq);
    }
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    std::printf("%.3f\n", times[times.size() / 2]);
    if (draw) {
        glDeleteTextures(1, &texture);
        glDeleteProgram(program);
    }
    glDeleteVertexArrays(1, &vao);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
