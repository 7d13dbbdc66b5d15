/*
 * Brings up an SDL window, its GL context and the renderers for one world, and takes them down
 * again. StartVideo stores the world pointer that Attach and ReadSize use unchecked, so it comes
 * first. The set-up steps that can fail fill `error` and undo nothing themselves; Close frees
 * whatever was reached, going by the members that are set.
 */
#include "engine/sdl/gl_host.h"

#include "engine/audio_device.h"
#include "engine/world_internals.h"

namespace sb {

void SetInputHints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

bool GlHost::StartVideo(World& w, std::string& error) {
    world = &w;
    SetInputHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    return true;
}

bool GlHost::OpenWindow(const GlWindowSpec& spec, std::string& error) {
    // SDL reads these attributes when it creates the window and context, so setting them later
    // would not affect either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, spec.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, spec.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, spec.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const int at = spec.centered ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
    window = SDL_CreateWindow(spec.title, at, at, spec.width, spec.height, spec.flags);
    if (!window) {
        error = std::string(spec.windowError) + ": " + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string(spec.contextError) + ": " + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    return true;
}

bool GlHost::StartRenderers(int screenPixels, std::string& error) {
    if (renderers.Start(screenPixels)) return true;
    error = "the renderer does not start (see the log)";
    return false;
}

void GlHost::Attach(Backend& backend) {
    InternalsOf(*world).services().SetBackend(&backend);
    InternalsOf(*world).services().WantUiDrawList(true);
}

bool GlHost::ReadSize(int& pixelWidth, int& pixelHeight) {
    // The sizes differ on high-density displays, such as an 800x600 window with a 1600x1200
    // drawable. Mouse positions come in window units, so the mapper needs both.
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    if (pw <= 0 || ph <= 0) return false;
    pixelWidth = pw;
    pixelHeight = ph;
    mapper.SetWindowSize(ww, wh, pw, ph);
    world->app().info().screenWidth = pw;
    world->app().info().screenHeight = ph;
    return true;
}

void GlHost::Detach(const Backend& backend, bool soundOutput) {
    // Null before StartVideo and after Close, when there is nothing to detach from.
    if (!world) return;
    if (InternalsOf(*world).services().backend() == &backend) {
        InternalsOf(*world).services().SetBackend(nullptr);
        InternalsOf(*world).services().WantUiDrawList(false);
    }
    if (soundOutput) world->audio().SetDevice(nullptr);
}

void GlHost::Close() {
    renderers.Stop();
    if (context) SDL_GL_DeleteContext(context);
    context = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    // SDL counts subsystem starts, so only a start that succeeded here is matched with a quit.
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
    world = nullptr;
}

}  // namespace sb
