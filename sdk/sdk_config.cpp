#include "sdk/sdk_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/number_text.h"

namespace sb::sdk {

namespace {

bool Number(const std::string& s, double lo, double hi, double& out) { return ParseDecimal(s, lo, hi, out); }

std::string Bad(const std::string& name, const std::string& value, const char* expected) {
    return "bad value for " + name + ": \"" + value + "\" (expected " + expected + ")";
}

}  // namespace

bool ApplySetting(SdkConfig& c, const std::string& name, const std::string& value, std::string& error,
                  bool commandLine) {
    const std::string label = commandLine ? "--" + name : "\"" + name + "\"";
    double v = 0;
    if (name == "ads-fill" || name == "ads-fail") {
        if (!Number(value, 0, 1, v)) {
            error = Bad(label, value, "a number from 0 to 1");
            return false;
        }
        (name == "ads-fill" ? c.ads.fill : c.ads.fail) = v;
    } else if (name == "ads-latency") {
        if (!Number(value, 0, 60, v)) {
            error = Bad(label, value, "seconds from 0 to 60");
            return false;
        }
        c.ads.latency = v;
    } else if (name == "services") {
        if (value != "on" && value != "off") {
            error = Bad(label, value, "on or off");
            return false;
        }
        c.services = value == "on";
    } else if (name == "fetch") {
        if (value == "ok")
            c.fetch = FetchOutcome::Ok;
        else if (value == "fail")
            c.fetch = FetchOutcome::Fail;
        else if (value == "throttled")
            c.fetch = FetchOutcome::Throttled;
        else if (value == "slow")
            c.fetch = FetchOutcome::Slow;
        else {
            error = Bad(label, value, "ok, fail, throttled or slow");
            return false;
        }
    } else if (name == "push") {
        if (value.empty()) {
            error = Bad(label, value, "a file of JSON lines");
            return false;
        }
        c.pushFile = value;
    } else {
        error = "unknown setting " + label;
        return false;
    }
    return true;
}

bool LoadSettingsFile(SdkConfig& c, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;  // no file: the defaults
        error = "cannot read the settings file " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "bad settings file " + path + ": not a JSON object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string value;
        if (it->is_string())
            value = it->get<std::string>();
        else if (it->is_number())
            value = it->dump();
        else {
            error = "bad settings file " + path + ": \"" + it.key() + "\" must be a string or a number";
            return false;
        }
        std::string why;
        if (!ApplySetting(c, it.key(), value, why, false)) {
            error = "bad settings file " + path + ": " + why;
            return false;
        }
    }
    return true;
}

bool LoadSdkConfig(SdkConfig& c, const std::string& dataFolder,
                   const std::vector<std::pair<std::string, std::string>>& options, std::string& error) {
    if (!LoadSettingsFile(c, dataFolder + "/" + kSettingsFile, error)) return false;
    for (const auto& [name, value] : options)
        if (!ApplySetting(c, name, value, error, true)) return false;
    return true;
}

}  // namespace sb::sdk
