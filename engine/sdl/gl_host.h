// One SDL window with a GL context and the renderers on it, for one world: the core both hosts
// (the desktop's and the browser's) are built on. A host fills a `GlWindowSpec` (its GL version,
// window and error texts), keeps its own backend (how a frame is presented) and adds only what its
// platform has: the desktop its frame cap, program cache, launch screen and display check, the web
// its canvas, database and page hooks.
//
// - Set-up runs StartVideo (input hints, then the video system), OpenWindow (GL attributes, window,
//   context made current), StartRenderers, then Attach (the world draws through the host's backend).
//   Between OpenWindow and StartRenderers the context is current and nothing is drawn yet: the place
//   for a launch screen.
// - Teardown runs Detach (the world's backend and sound output), then whatever the host's backend
//   holds in the context is freed by the host, then Close (renderers, context, window, video). Each
//   step may run after a set-up that failed part of the way.
// - Input hints go in before the video system starts, which sets its devices up with them.
#pragma once

#include "engine/sdl/gl.h"
// GL first: SDL's headers must not bring in a GL header of their own.
#include <SDL.h>

#include <string>

#include "engine/input_map.h"
#include "engine/sdl/gl_renderers.h"
#include "platform/engine.h"

namespace sb {

// What a platform asks of its window and context.
struct GlWindowSpec {
    const char* title = "Switchback";
    bool centered = false;  // on the screen; else where the platform puts it
    int width = 1, height = 1;
    Uint32 flags = SDL_WINDOW_OPENGL;
    int profile = SDL_GL_CONTEXT_PROFILE_CORE, major = 3, minor = 3;
    // The errors' openings when the window or the context cannot be had (SDL's reason follows).
    const char* windowError = "cannot open the window";
    const char* contextError = "cannot create the GL context";
};

// Touches do not come back as mouse clicks, clicks not as touches; the back key is the game's.
void SetInputHints();

class GlHost {
public:
    World* world = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlRenderers renderers;
    InputMapper mapper;

    bool StartVideo(World& w, std::string& error);
    bool OpenWindow(const GlWindowSpec& spec, std::string& error);
    // `screenPixels` (the screen's longer side) sizes the glyph atlas.
    bool StartRenderers(int screenPixels, std::string& error);
    // The world draws through `backend` and builds its UI draw list for it.
    void Attach(Backend& backend);
    // Gives the window's size and its drawable's size to the input mapper and the drawable's to the
    // application's screen info; false (and nothing changed) while the drawable has no pixels.
    bool ReadSize(int& pixelWidth, int& pixelHeight);
    // The world stops drawing through `backend` (unless it was replaced since) and, with
    // `soundOutput`, loses its sound device.
    void Detach(const Backend& backend, bool soundOutput);
    // Frees the renderers (the context is still current), the context and the window, and stops the
    // video system; the world is forgotten.
    void Close();

private:
    bool videoStarted_ = false;
};

}  // namespace sb
