// Timed input for reproducible sessions (--input-script FILE): taps, back keys and clicks on named
// UI objects, fed into the world's input at the frames whose real time reaches them.
//
// The file holds one event per line, its time in real (unscaled) seconds since the session started,
// then what happens:
//     0.5 tap                 a press and release on the play area
//     2 back                  the phone's back key
//     3.25 click PlayButton   a press and release at the centre of that UI object
// Blank lines and lines whose first non-blank character is '#' are ignored. Times never go
// backwards; events of equal time fire in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace sb {

class InputScript {
public:
    struct Event {
        enum class Kind : uint8_t { Tap, Back, Click };
        double time = 0;  // real seconds since the start
        Kind kind = Kind::Tap;
        std::string target;  // a click: the name of the UI object
        int line = 0;        // where it stands in the file, for messages
    };

    // Reads a script file. False with `error` ("input script FILE:LINE: ...") when the file cannot
    // be read or a line is malformed; the events read so far are dropped then.
    bool Load(const std::string& path, std::string& error);
    // The same for text already in memory; `source` names it in messages.
    bool Parse(std::string_view text, std::string_view source, std::string& error);

    const std::vector<Event>& events() const { return events_; }
    // Events not fired yet.
    std::size_t pending() const { return events_.size() - next_; }

    // Feeds every event due by `frameTime`, the real time the coming frame will have. Call it after
    // the frame's input was cleared and before the frame runs, so the events go through the frame's
    // input phase like a player's.
    void BeforeFrame(World& world, double frameTime);

    // The UI object a click names: the first active object of that name, depth first through the
    // loaded scenes, that is laid out on a canvas that is shown. None when nothing matches.
    static RectTransform* FindClickTarget(World& world, std::string_view name);
    // Where a tap lands: the play area below the screen's middle, clear of the top bar.
    static Vector2 TapPoint(World& world);

    // The longest line a script may hold, in bytes.
    static constexpr std::size_t kMaxLine = 1024;

private:
    bool ParseLine(std::string_view line, int number, std::string_view source, std::string& error);
    void Fire(World& world, const Event& e);

    std::vector<Event> events_;
    std::size_t next_ = 0;
};

}  // namespace sb
