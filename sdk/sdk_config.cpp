/*
 * Builds an SdkConfig from text and refuses bad input with a message that names its source.
 * LoadSdkConfig drives the rest: the settings file first, then the options, then the push file
 * that the final settings name. File keys and command-line options both pass through ApplySetting,
 * so one set of names and ranges serves both. Loading stops at the first error, and settings
 * applied before it stay in the config, so a caller should not use the config after a false
 * result.
 */
#include "sdk/sdk_config.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/data_file.h"
#include "engine/number_text.h"

namespace sb::sdk {

namespace {

bool Number(const std::string& s, double lo, double hi, double& out) { return ParseDecimal(s, lo, hi, out); }

// The name comes in already labelled: "--services" with the value maybe gives: bad value for
// --services: "maybe" (expected on or off).
std::string Bad(const std::string& name, const std::string& value, const char* expected) {
    return "bad value for " + name + ": \"" + value + "\" (expected " + expected + ")";
}

// ApplySetting finds an outcome by walking this table, so a new enumerator needs an entry here and
// a case in FetchOutcomeName.
constexpr FetchOutcome kFetchOutcomes[] = {FetchOutcome::Ok,   FetchOutcome::Fail,    FetchOutcome::Throttled,
                                           FetchOutcome::Slow, FetchOutcome::Pending, FetchOutcome::Invalid};

}  // namespace

const char* FetchOutcomeName(FetchOutcome outcome) {
    switch (outcome) {
        case FetchOutcome::Ok:
            return "ok";
        case FetchOutcome::Fail:
            return "fail";
        case FetchOutcome::Throttled:
            return "throttled";
        case FetchOutcome::Slow:
            return "slow";
        case FetchOutcome::Pending:
            return "pending";
        case FetchOutcome::Invalid:
            return "invalid";
    }
    // Reached only by a value without a case above. Such a value in kFetchOutcomes would also
    // answer to "ok" and, coming later in the table, replace Ok.
    return "ok";
}

// Each branch checks the value before storing it, so a refused setting leaves the config as it
// was.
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
        bool known = false;
        for (const FetchOutcome o : kFetchOutcomes)
            if (value == FetchOutcomeName(o)) {
                c.fetch = o;
                known = true;
            }
        if (!known) {
            error = Bad(label, value, "ok, fail, throttled, slow, pending or invalid");
            return false;
        }
    } else if (name == "push") {
        // Only the name is stored. The file is read after all settings are in, so a push file
        // named in the settings and overridden by an option is never opened.
        if (value.empty()) {
            error = Bad(label, value, "a file of JSON lines");
            return false;
        }
        c.pushFile = value;
    } else if (name == "leaderboard") {
        // The parser writes its output only on success, so it can be given the config's field
        // directly. An empty value is refused, so an option cannot clear an address set by the
        // file.
        if (!ParseServerAddress(value, c.leaderboard)) {
            error = Bad(label, value, "an http:// or https:// address of a leaderboard server");
            return false;
        }
    } else {
        error = "unknown setting " + label;
        return false;
    }
    return true;
}

// Splits the text into scheme, host, port and path, and checks each against a list of allowed
// characters. The scheme must be in lower case. `out` is untouched on failure.
bool ParseServerAddress(const std::string& text, std::string& out) {
    std::size_t at = 0;
    if (text.rfind("http://", 0) == 0)
        at = 7;
    else if (text.rfind("https://", 0) == 0)
        at = 8;
    else
        return false;
    if (text.size() > 256) return false;
    const std::size_t pathAt = std::min(text.find('/', at), text.size());
    const std::string authority = text.substr(at, pathAt - at);
    std::string host = authority, port;
    // An IPv6 host contains colons itself, so its port is looked for only after the closing
    // bracket.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
        // The first character outside the set must be the closing bracket. For [::1] the size is 5
        // and the search stops at index 4, as required; a size below 3 means empty brackets.
        if (host.size() < 3 || host.find_first_not_of("0123456789abcdefABCDEF:.", 1) != host.size() - 1) return false;
        const std::string rest = authority.substr(close + 1);
        // After the bracket comes either nothing or a colon with at least one character behind it.
        if (!rest.empty() && (rest[0] != ':' || rest.size() == 1)) return false;
        if (!rest.empty()) port = rest.substr(1);
    } else {
        // Splits at the first colon, so a second one ends up in the port and fails the digits
        // check. A user part fails too, because '@' is allowed in neither host nor port.
        const std::size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty() ||
            host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                std::string::npos)
            return false;
    }
    double p = 0;
    if (!port.empty() && !ParseDecimal(port, 1, 65535, p)) return false;
    // The range check works on a decimal number; this one also refuses a fraction such as 80.5,
    // which lies within the range.
    if (!port.empty() && port.find_first_not_of("0123456789") != std::string::npos) return false;
    std::string path = text.substr(pathAt);
    // Leaving out '?', '#' and '%' is what refuses queries, fragments and escapes.
    if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-._~") !=
        std::string::npos)
        return false;
    while (!path.empty() && path.back() == '/') path.pop_back();
    out = text.substr(0, pathAt) + path;
    return true;
}

bool LoadSettingsFile(SdkConfig& c, const std::string& path, std::string& error) {
    // Opened without waiting: a FIFO or a device under the file's name is refused, never read.
    std::string text;
    switch (ReadRegularFile(path, kMaxSettingsBytes, text)) {
        case ReadOutcome::Ok:
            break;
        case ReadOutcome::Missing:
            return true;  // no file: the defaults
        case ReadOutcome::NotRegular:
            error = "bad settings file " + path + ": not a regular file";
            return false;
        case ReadOutcome::TooLarge:
            error = "bad settings file " + path + ": larger than " + std::to_string(kMaxSettingsBytes) + " bytes";
            return false;
        case ReadOutcome::Failed:
            error = "cannot read the settings file " + path;
            return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "bad settings file " + path + ": not a JSON object";
        return false;
    }
    // This JSON type keeps its keys sorted, so settings are applied, and the first bad one
    // reported, in key order and not in file order.
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string value;
        // A number is turned back into text so that it meets the same checks as an option: 0.5 and
        // "0.5" are equal here. true and false are refused; "services" takes "on" or "off".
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
    // LoadPushFile appends, so entries from an earlier load must go first.
    c.push.clear();
    return c.pushFile.empty() || LoadPushFile(c.pushFile, c.push, error);
}

namespace {
// A missing key counts as success and leaves `out` as it was; only a value of another type fails.
bool StringField(const nlohmann::ordered_json& j, const char* key, std::string& out) {
    const auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}
}  // namespace

// Appends one entry for each non-blank line. A bad line empties `out` entirely, including entries
// it held before the call, while a file that cannot be read leaves it alone.
bool LoadPushFile(const std::string& path, std::vector<ScheduledPush>& out, std::string& error) {
    // Read like the settings file: a regular file only, opened without waiting, bounded in size.
    std::string text;
    switch (ReadRegularFile(path, kMaxPushBytes, text)) {
        case ReadOutcome::Ok:
            break;
        case ReadOutcome::NotRegular:
            error = "bad push file " + path + ": not a regular file";
            return false;
        case ReadOutcome::TooLarge:
            error = "bad push file " + path + ": larger than " + std::to_string(kMaxPushBytes) + " bytes";
            return false;
        // Unlike the settings file, a push file is read because a setting named it, so its absence
        // is an error.
        case ReadOutcome::Missing:
        case ReadOutcome::Failed:
            error = "cannot read the push file " + path;
            return false;
    }
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // Steps over the newline. On a last line without one this passes the end of the text and
        // stops the loop.
        at = end + 1;
        // Blank lines are counted too, so the number in an error matches the line in the file.
        ++number;
        if (line.size() > kMaxPushLine) {
            error = "bad push file " + path + " line " + std::to_string(number) + ": longer than " +
                    std::to_string(kMaxPushLine) + " bytes";
            out.clear();
            return false;
        }
        // '\r' is in the set so that blank lines with Windows line endings are skipped as well.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // The ordered type keeps keys as written, so the pairs of "data" reach the message in file
        // order.
        const auto j = nlohmann::ordered_json::parse(line, nullptr, false);
        auto bad = [&](const char* why) {
            error = "bad push file " + path + " line " + std::to_string(number) + ": " + why;
            out.clear();
            return false;
        };
        if (j.is_discarded() || !j.is_object()) return bad("not a JSON object");
        ScheduledPush p;
        if (const auto a = j.find("after"); a != j.end()) {
            // The type is tested first because get<double>() throws on a value that is not a
            // number. The upper limit is one day: 24 * 60 * 60 = 86400.
            if (!a->is_number() || a->get<double>() < 0 || a->get<double>() > 86400)
                return bad("\"after\" must be seconds from 0 to 86400");
            p.after = a->get<double>();
        }
        if (const auto n = j.find("notification"); n != j.end()) {
            if (!n->is_object()) return bad("\"notification\" must be an object");
            PushNotification note;
            if (!StringField(*n, "title", note.title) || !StringField(*n, "body", note.body))
                return bad("the notification's title and body must be strings");
            p.message.notification = note;
        }
        if (!StringField(j, "from", p.message.from) || !StringField(j, "link", p.message.link))
            return bad("\"from\" and \"link\" must be strings");
        if (const auto d = j.find("data"); d != j.end()) {
            if (!d->is_object()) return bad("\"data\" must be an object of strings");
            for (auto it = d->begin(); it != d->end(); ++it) {
                if (!it->is_string()) return bad("\"data\" must be an object of strings");
                p.message.data.emplace_back(it.key(), it->get<std::string>());
            }
        }
        if (const auto t = j.find("token"); t != j.end()) {
            if (!t->is_string() || t->get<std::string>().empty()) return bad("\"token\" must be a non-empty string");
            p.token = t->get<std::string>();
            // A line with only "after" and "token" is no message; adding "from" makes it both. A
            // line without a token keeps the default true, even if it holds no message key.
            p.hasMessage = false;
            for (const char* key : {"notification", "from", "link", "data"})
                if (j.contains(key)) p.hasMessage = true;
        }
        out.push_back(std::move(p));
    }
    return true;
}

}  // namespace sb::sdk
