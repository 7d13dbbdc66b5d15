// The application and its platform: identifier, version, data folder, screen size, quit and URLs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/function.h"

namespace sb {

struct ApplicationInfo {
    std::string identifier = "com.switchback.game";
    std::string version = "0.1.0";
    std::string dataPath;  // the persistent data folder
    int screenWidth = 540;
    int screenHeight = 960;
    float screenDpi = 160;  // dots per inch
    // How far a notch, rounded corners or a home indicator reach into the screen from each edge,
    // in pixels; none on a plain window.
    struct Insets {
        int top = 0, bottom = 0, left = 0, right = 0;
    };
    Insets safeInsets{};
    // The local date and time when the session started, read as if it were UTC (seconds since
    // 1970); 0: none was given, the game reads the system clock. A run record carries it, so a
    // replay in another time zone or on another day sees the clock the run saw.
    int64_t localClockStart = 0;
};

class Application {
public:
    const std::string& identifier() const { return info_.identifier; }
    const std::string& version() const { return info_.version; }
    const std::string& persistentDataPath() const { return info_.dataPath; }
    int screenWidth() const { return info_.screenWidth; }
    int screenHeight() const { return info_.screenHeight; }
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Hands the URL to the platform (the desktop opens it with the system's opener).
    void OpenURL(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

    // Whether the game asks for the screen to stay on (`Screen::SetKeepAwake`).
    bool keepAwake() const { return keepAwake_; }
    void SetKeepAwake(bool on) { keepAwake_ = on; }

    ApplicationInfo& info() { return info_; }
    using UrlOpener = InplaceFunction<void(std::string_view)>;
    void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

private:
    ApplicationInfo info_;
    bool quitRequested_ = false;
    bool keepAwake_ = false;
    std::vector<std::string> openedUrls_;
    UrlOpener opener_;
};

}  // namespace sb
