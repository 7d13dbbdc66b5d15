// The settings of the simulated SDKs: from the settings file in the data folder, then from the
// command line, which wins. Both use the same names ("ads-fill", "fetch"...).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/mobile_services.h"
#include "sdk/ads_network.h"

namespace sb::sdk {

// How the simulated remote-configuration fetch ends: Pending completes the task while the last
// fetch still reads as pending; Invalid fails it for the reason Invalid.
enum class FetchOutcome { Ok, Fail, Throttled, Slow, Pending, Invalid };
// The name of an outcome as --fetch and settings.json spell it.
const char* FetchOutcomeName(FetchOutcome outcome);

// One line of a push file: a message, a registration token or both, with the seconds after
// messaging starts at which they arrive.
struct ScheduledPush {
    double after = 1;
    PushMessage message;
    bool hasMessage = true;  // false for a line that holds only a token (and its time)
    std::string token{};     // a registration token delivered at that time; none when empty
};

// The most a push file and one of its lines may hold, and the most a settings file may hold.
constexpr std::size_t kMaxPushBytes = 1u << 20;
constexpr std::size_t kMaxPushLine = 16u << 10;
constexpr std::size_t kMaxSettingsBytes = 64u << 10;

// Reads a push file (a regular file of at most kMaxPushBytes, lines of at most kMaxPushLine): one
// JSON object per line ({"after": 2, "notification": {"title": "..", "body": ".."}, "from": "..",
// "link": "..", "data": {"key": "value"}, "token": ".."}); blank lines are skipped. A line with a
// "token" (a non-empty string) delivers it as a new registration token; it is also a message when
// it holds any of the message's keys.
// False with the file and line named in `error` when a line is not such an object.
bool LoadPushFile(const std::string& path, std::vector<ScheduledPush>& out, std::string& error);

struct SdkConfig {
    AdsConfig ads;
    bool services = true;  // the dependency check reports the services available
    FetchOutcome fetch = FetchOutcome::Ok;
    std::string pushFile;             // push messages to deliver, one JSON object per line
    std::vector<ScheduledPush> push;  // read from it
    // The online leaderboard server ("https://host[:port][/path]"); empty keeps the simulated board.
    std::string leaderboard;
};

// A leaderboard server's address: http or https, a host of letters, digits, '.', '-' (or an IPv6
// address in brackets), an optional port from 1 to 65535 and an optional path of safe characters;
// no user, query or fragment. `out` gets it without a trailing '/'.
bool ParseServerAddress(const std::string& text, std::string& out);

// The settings file's name inside the data folder.
constexpr const char* kSettingsFile = "settings.json";

// Sets one named value; false with `error` naming the setting (as an option on the command line,
// as a key in the file) and the value when it is unknown or out of range.
bool ApplySetting(SdkConfig& config, const std::string& name, const std::string& value, std::string& error,
                  bool commandLine);
// Reads `path` when it exists: one JSON object of settings. A file that cannot be parsed, or that
// names an unknown setting or a bad value, is an error naming the file.
bool LoadSettingsFile(SdkConfig& config, const std::string& path, std::string& error);
// The settings file of `dataFolder`, then `options` (name, value) in order, then the push file.
bool LoadSdkConfig(SdkConfig& config, const std::string& dataFolder,
                   const std::vector<std::pair<std::string, std::string>>& options, std::string& error);

}  // namespace sb::sdk
