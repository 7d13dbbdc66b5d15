// The browser backend: the page's canvas with a WebGL 2 context, the same world and UI renderers
// as the desktop, touch, mouse and keys through SDL2, our mixer's sound on the page's audio
// context, the data folder kept in the browser's database, and the world run one frame per
// animation frame of the page. The window, context and renderers come from the core both hosts
// share (engine/sdl/gl_host.h); this host keeps the canvas, the database and the page's hooks.
//
// - The data folder `/data` lives in IndexedDB: read whole before main, written back after every
//   finished save (announced through engine/saved_data.h), one write at a time; an unreadable
//   database leaves the folder empty and the game starts from defaults.
// - Touches are not turned into mouse events, so a tap counts once. The page resumes its audio
//   context on every kind of press while it is suspended (a touch counts on its end).
// - The browser's back gesture is the back key once per touch: the page adds one history entry
//   after a touch and a back over it reaches the game; a second back without a touch leaves.
// - Links open in a new tab without a way back (noopener); a data-folder file handed on by the
//   share sheet goes to the browser's share sheet where it can share files, else downloads.
// - Exported for the page and its test: sb_web_back, sb_web_stats (frames, first-frame time, the
//   active scene, step time, presses, drawing-buffer size) and sb_web_prefs.
// - The libraries (SDL2, Bullet's math, collision and dynamics, SQLite single-threaded) are built
//   from Debian's source packages once into ~/.cache/switchback-web by tools/web.sh.
// - An installable app: a manifest, icons drawn at build time from the game's look
//   (tools/web/make_icons.py), and a service worker (engine/web/sw.js, versioned by
//   tools/web/finish_page.py) that serves the page's files offline and nothing else: the
//   leaderboard's v1/ API always goes to the network. A new build is taken on the next launch.
// - Safe-area insets come from env(safe-area-inset-*), haptics go to navigator.vibrate, and the
//   screen wake lock is held while Screen::keepAwake (services/GKeepAwake.h: a run not paused).
// - Fonts are cut to the game's glyphs at build time (tools/web/subset_fonts.py); code no frame
//   runs (content builders, demos, SDKs, the online client, options) and SQLite are compiled for
//   size, everything a frame runs at -O2.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/function.h"

namespace sb {

class WebHost {
public:
    using FrameFn = InplaceFunction<bool(double realDeltaTime), 32>;
    WebHost();
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Takes the canvas, installs the backend and the sound output in `world`.
    bool Open(World& world, bool audio, std::string& error);
    // One frame: events, then `step` (which runs the world's frame), then a flush of the data
    // folder if something was saved. False once `step` says the session is over.
    bool RunFrame(const FrameFn& step);
    // A press of the phone's back key (the browser's back gesture), delivered on the next frame.
    void PressBack();
    // Frame figures as one JSON object: frames drawn, milliseconds from the page's start to the
    // first drawn frame, the median step time of the recent frames, the pointer presses and back
    // presses the game got, the drawing buffer's size, the active scene and when it was first drawn.
    std::string StatsJson() const;
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sb
