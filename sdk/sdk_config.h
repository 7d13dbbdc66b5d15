// The settings of the simulated SDKs: from the settings file in the data folder, then from the
// command line, which wins. Both use the same names ("ads-fill", "fetch"...).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sdk/ads_network.h"

namespace sb::sdk {

enum class FetchOutcome { Ok, Fail, Throttled, Slow };

struct SdkConfig {
    AdsConfig ads;
    bool services = true;  // the dependency check reports the services available
    FetchOutcome fetch = FetchOutcome::Ok;
    std::string pushFile;  // push messages to deliver, one JSON object per line
};

// The settings file's name inside the data folder.
constexpr const char* kSettingsFile = "settings.json";

// Sets one named value; false with `error` naming the setting (as an option on the command line,
// as a key in the file) and the value when it is unknown or out of range.
bool ApplySetting(SdkConfig& config, const std::string& name, const std::string& value, std::string& error,
                  bool commandLine);
// Reads `path` when it exists: one JSON object of settings. A file that cannot be parsed, or that
// names an unknown setting or a bad value, is an error naming the file.
bool LoadSettingsFile(SdkConfig& config, const std::string& path, std::string& error);
// The settings file of `dataFolder`, then `options` (name, value) in order.
bool LoadSdkConfig(SdkConfig& config, const std::string& dataFolder,
                   const std::vector<std::pair<std::string, std::string>>& options, std::string& error);

}  // namespace sb::sdk
