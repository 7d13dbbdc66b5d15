#include "app/input_script.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/data_file.h"
#include "engine/input_feed.h"
#include "engine/system_overlay.h"

namespace sb {

namespace {

// A frame whose time lies this close below an event's still counts as reaching it: frame times
// are sums of frame lengths and 60 frames of 1/60 s need not add up to exactly 1.
constexpr double kTimeSlack = 1e-6;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word of `s` (already trimmed at the front).
std::string_view Word(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && !IsBlank(s[n])) ++n;
    const std::string_view w = s.substr(0, n);
    s.remove_prefix(n);
    s = Trim(s);
    return w;
}

// Seconds written as plain decimals ("2", "0.25", ".5"): no sign, exponent, hex or inf, so a
// typo cannot turn into a time far away.
bool ParseSeconds(std::string_view w, double& out) {
    if (w.empty() || w.size() > 32) return false;
    int digits = 0, dots = 0;
    for (const char c : w) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++dots;
        else
            return false;
    }
    if (digits == 0 || dots > 1) return false;
    const std::string text(w);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Shows a piece of a bad line in a message, with bytes that are not printable ASCII escaped.
std::string Quote(std::string_view s) {
    constexpr std::size_t kShown = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < s.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (s.size() > kShown) out += "...";
    return out + "'";
}

std::string FormatTime(double t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", t);
    return buf;
}

bool HasControlBytes(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// True when the object lies under a canvas and no canvas above it (or on it) is hidden.
bool OnShownCanvas(const GameObject& go) {
    bool underCanvas = false;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        const GameObject& o = t->gameObject();
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            const auto* c = dynamic_cast<const Canvas*>(o.componentAt(i));
            if (!c || !c->alive()) continue;
            if (!c->enabled()) return false;
            underCanvas = true;
        }
    }
    return underCanvas;
}

RectTransform* FindIn(GameObject& go, std::string_view name) {
    if (!go.alive() || !go.activeInHierarchy()) return nullptr;
    if (go.name() == name)
        if (RectTransform* rt = go.GetComponent<RectTransform>(); rt && OnShownCanvas(go)) return rt;
    const Transform& t = go.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i)
        if (RectTransform* rt = FindIn(t.GetChild(i)->gameObject(), name)) return rt;
    return nullptr;
}

}  // namespace

bool InputScript::ParseLine(std::string_view raw, int number, std::string_view source, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = "input script " + std::string(source) + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    if (raw.size() > kMaxLine) return fail("line longer than " + std::to_string(kMaxLine) + " bytes");
    std::string_view rest = Trim(raw);
    if (rest.empty() || rest.front() == '#') return true;

    Event e;
    e.line = number;
    const std::string_view time = Word(rest);
    if (!ParseSeconds(time, e.time))
        return fail("bad time " + Quote(time) + " (expected seconds since the start, like 1.5)");
    if (!events_.empty() && e.time < events_.back().time)
        return fail("time " + FormatTime(e.time) + " comes before the previous event's " +
                    FormatTime(events_.back().time) + "; times may not go backwards");
    const std::string_view verb = Word(rest);
    if (verb.empty()) return fail("missing event after the time (expected tap, back or click <object-name>)");
    if (verb == "tap" || verb == "back") {
        e.kind = verb == "tap" ? Event::Kind::Tap : Event::Kind::Back;
        if (!rest.empty()) return fail("unexpected " + Quote(rest) + " after " + std::string(verb));
    } else if (verb == "click") {
        e.kind = Event::Kind::Click;
        // The rest of the line is the name, so names with spaces work.
        if (rest.empty()) return fail("click needs the name of a UI object");
        if (HasControlBytes(rest)) return fail("control characters in the object name " + Quote(rest));
        e.target.assign(rest);
    } else {
        return fail("unknown event " + Quote(verb) + " (expected tap, back or click <object-name>)");
    }
    events_.push_back(std::move(e));
    return true;
}

bool InputScript::Parse(std::string_view text, std::string_view source, std::string& error) {
    events_.clear();
    next_ = 0;
    int number = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!ParseLine(line, ++number, source, error)) {
            events_.clear();
            return false;
        }
    }
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error) {
    events_.clear();
    next_ = 0;
    // Opened without waiting, as a regular file only: a FIFO or a device is refused, never read.
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        error = "cannot read input script " + path + ": " +
                (errno == EINVAL ? std::string("not a regular file") : std::strerror(errno));
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> f(::fdopen(fd, "rb"), &std::fclose);
    if (!f) {
        ::close(fd);
        error = "cannot read input script " + path + ": " + std::strerror(errno);
        return false;
    }
    // Byte by byte into one bounded line: an endless or binary file fails on its first bad or
    // overlong line instead of being read whole.
    std::string line;
    line.reserve(kMaxLine + 1);
    int number = 0;
    for (;;) {
        line.clear();
        int c = 0;
        while ((c = std::getc(f.get())) != EOF && c != '\n' && line.size() <= kMaxLine) line += static_cast<char>(c);
        if (std::ferror(f.get())) {
            error = "cannot read input script " + path + ": " + std::strerror(errno);
            events_.clear();
            return false;
        }
        if (c == EOF && line.empty()) break;
        if (!ParseLine(line, ++number, path, error)) {
            events_.clear();
            return false;
        }
        if (c == EOF) break;
    }
    return true;
}

Vector2 InputScript::TapPoint(World& world) {
    return {static_cast<float>(world.app().screenWidth()) * 0.5f,
            static_cast<float>(world.app().screenHeight()) * 0.6f};
}

RectTransform* InputScript::FindClickTarget(World& world, std::string_view name) {
    // Walks the roots in place: the autopilot looks for its buttons every frame a screen shows.
    RectTransform* found = nullptr;
    for (const auto& scene : world.scenes())
        if (scene->AnyRoot([&](GameObject& go) { return (found = FindIn(go, name)) != nullptr; })) break;
    return found;
}

void InputScript::Fire(World& world, const Event& e) {
    InputFeed in(world.input());
    switch (e.kind) {
        case Event::Kind::Tap:
            in.FeedTap(TapPoint(world));
            break;
        case Event::Kind::Back:
            in.FeedKey(Key::AndroidBack, true);
            in.FeedKey(Key::AndroidBack, false);
            break;
        case Event::Kind::Click: {
            // What the platform's SDKs show lies over the game's UI.
            if (const UiRect* r = SystemOverlay::Of(world).FindControl(e.target)) {
                in.FeedTap(r->center());
                break;
            }
            RectTransform* rt = FindClickTarget(world, e.target);
            Vector2 at;
            if (!rt || !rt->LocalToScreen(rt->rect().center(), at)) {
                Log::Warning("input script line " + std::to_string(e.line) + ": no UI object named " + Quote(e.target) +
                             " is shown; click skipped");
                break;
            }
            in.FeedTap(at);
            break;
        }
    }
}

void InputScript::BeforeFrame(World& world, double frameTime) {
    while (next_ < events_.size() && events_[next_].time <= frameTime + kTimeSlack) Fire(world, events_[next_++]);
}

}  // namespace sb
