#include "app/overrides.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "engine/number_text.h"

#include "run/GameManager.h"
#include "screens/Continue.h"
#include "screens/GStateManager.h"
#include "services/GAdManager.h"
#include "services/GApplication.h"
#include "services/GPromoManager.h"
#include "services/GSocialManager.h"

namespace sb {

namespace {

enum class Kind { Int, Float, Text };

// Where one field lives: a typed member of the component, and the values it may take. A value
// outside them is refused before the scene starts: the game's code trusts what an editor sets
// (a screen it can open, a count it can add one to), so a value no editor would set must not reach it.
struct Field {
    const char* name;
    Kind kind;
    int* (*asInt)(Component&) = nullptr;
    float* (*asFloat)(Component&) = nullptr;
    std::string* (*asText)(Component&) = nullptr;
    double lo = 0, hi = 0;                       // numbers: the closed range
    bool (*textOk)(std::string_view) = nullptr;  // text: the check
    const char* domain = "";                     // what the values are, for the message
};

template <class C, int C::*M>
Field IntField(const char* name, int lo, int hi) {
    Field f{name, Kind::Int, [](Component& c) { return &(static_cast<C&>(c).*M); }};
    f.lo = lo;
    f.hi = hi;
    return f;
}
template <class C, float C::*M>
Field FloatField(const char* name, double lo, double hi) {
    Field f{name, Kind::Float};
    f.asFloat = [](Component& c) { return &(static_cast<C&>(c).*M); };
    f.lo = lo;
    f.hi = hi;
    return f;
}
template <class C, std::string C::*M>
Field TextField(const char* name, bool (*ok)(std::string_view), const char* domain) {
    Field f{name, Kind::Text};
    f.asText = [](Component& c) { return &(static_cast<C&>(c).*M); };
    f.textOk = ok;
    f.domain = domain;
    return f;
}

// The screens a game can open on: those that need no run in progress and that a player can leave.
bool StartScreen(std::string_view s) { return s == "Menu" || s == "Store"; }
// A numeric store id, as the store's links take it.
bool StoreId(std::string_view s) {
    if (s.empty() || s.size() > 20) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
// A web address (or none): http or https, printable ASCII without blanks, bounded.
bool WebPage(std::string_view s) {
    if (s.empty()) return true;
    if (s.size() > 2048 || !(s.starts_with("https://") || s.starts_with("http://"))) return false;
    for (const char c : s)
        if (c <= ' ' || c > '~') return false;
    return true;
}

struct Table {
    const char* component;
    Component* (*find)(World&);
    std::vector<Field> fields;
};

template <class C>
Component* Find(World& w) {
    return w.FindObjectOfType<C>();
}

// The components a run can be tuned through, with their editor fields.
const std::vector<Table>& Tables() {
    static const std::vector<Table> tables = {
        // Seconds of the continue offer's countdown.
        {"Continue", Find<Continue>, {FloatField<Continue, &Continue::m_WaitTime>("waitTime", 0, 600)}},
        // Ended runs before the first interstitial (-1: from the first), then one every so many.
        {"GAdManager",
         Find<GAdManager>,
         {IntField<GAdManager, &GAdManager::m_ShowInterstitialAfterPlayerDie>("showInterstitialAfterPlayerDie", -1,
                                                                              1000000),
          IntField<GAdManager, &GAdManager::m_ShowInterstitialEveryPlayerDie>("showInterstitialEveryPlayerDie", 1,
                                                                              1000000)}},
        // Minutes the promotion rests after a visit (a year at most).
        {"GPromoManager",
         Find<GPromoManager>,
         {IntField<GPromoManager, &GPromoManager::m_Interval>("interval", 0, 525600),
          TextField<GPromoManager, &GPromoManager::iosAppID>("iosAppID", StoreId, "digits (at most 20)")}},
        {"GApplication",
         Find<GApplication>,
         {TextField<GApplication, &GApplication::facebookPage>("facebookPage", WebPage,
                                                               "an http or https address without blanks, or empty")}},
        // Pixels of a screen 800 high above the square crop: the crop keeps at least one row.
        {"GSocialManager",
         Find<GSocialManager>,
         {IntField<GSocialManager, &GSocialManager::topScreenShot>("topScreenShot", 0, 799)}},
        // Degrees the camera's heading leans on the menu and in the game.
        {"GameManager",
         Find<GameManager>,
         {IntField<GameManager, &GameManager::headingBiasMenu>("headingBiasMenu", -180, 180),
          IntField<GameManager, &GameManager::headingBiasGame>("headingBiasGame", -180, 180)}},
        {"GStateManager",
         Find<GStateManager>,
         {TextField<GStateManager, &GStateManager::m_FristState>("firstState", StartScreen, "Menu or Store")}},
    };
    return tables;
}

const char* KindName(Kind k) { return k == Kind::Int ? "integer" : k == Kind::Float ? "number" : "text"; }

// A value as a message shows it: quoted, bounded, bytes that are not printable ASCII escaped, so
// the one line stays one line.
std::string Shown(std::string_view v) {
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < v.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + (v.size() > kShown ? "...\"" : "\"");
}

struct Parts {
    std::string component, field, value;
};

bool Split(const std::string& text, Parts& out, std::string& error) {
    const std::size_t dot = text.find('.'), eq = text.find('=');
    if (dot == std::string::npos || eq == std::string::npos || dot == 0 || eq < dot + 2) {
        error = "--set expects Component.field=value, got " + Shown(text);
        return false;
    }
    out = {text.substr(0, dot), text.substr(dot + 1, eq - dot - 1), text.substr(eq + 1)};
    return true;
}

bool ReadInt(const std::string& v, double lo, double hi, int& out) {
    int64_t n = 0;
    if (!ParseInteger(v, static_cast<int64_t>(lo), static_cast<int64_t>(hi), n)) return false;
    out = static_cast<int>(n);
    return true;
}

bool ReadFloat(const std::string& v, double lo, double hi, float& out) {
    double d = 0;
    if (!ParseDecimal(v, lo, hi, d)) return false;
    out = static_cast<float>(d);
    return true;
}

// What a field takes, for messages and --help: "integer from 1 to 1000000", "text: Menu or Store".
std::string Domain(const Field& f) {
    if (f.kind == Kind::Text) return std::string("text: ") + f.domain;
    char range[96];
    std::snprintf(range, sizeof range, "%s from %.15g to %.15g", KindName(f.kind), f.lo, f.hi);
    return range;
}

}  // namespace

namespace {
// The table field an override names; none with `error` set.
const Field* Resolve(const std::string& text, Parts& p, const Table*& table, std::string& error) {
    if (!Split(text, p, error)) return nullptr;
    table = nullptr;
    for (const Table& t : Tables())
        if (p.component == t.component) table = &t;
    if (!table) {
        error = "--set " + Shown(text) + ": no component " + Shown(p.component) + " can be set";
        return nullptr;
    }
    for (const Field& f : table->fields)
        if (p.field == f.name) return &f;
    error = "--set " + Shown(text) + ": " + p.component + " has no field " + Shown(p.field);
    return nullptr;
}

// Reads the value into `c`'s field, or only checks it when `c` is none.
bool Assign(const Field& field, const std::string& value, Component* c) {
    int i = 0;
    float f = 0;
    switch (field.kind) {
        case Kind::Int:
            if (!ReadInt(value, field.lo, field.hi, i)) return false;
            if (c) *field.asInt(*c) = i;
            return true;
        case Kind::Float:
            if (!ReadFloat(value, field.lo, field.hi, f)) return false;
            if (c) *field.asFloat(*c) = f;
            return true;
        case Kind::Text:
            if (!field.textOk(value)) return false;
            if (c) *field.asText(*c) = value;
            return true;
    }
    return false;
}
}  // namespace

bool CheckOverrides(const std::vector<std::string>& overrides, std::string& error) {
    for (const std::string& text : overrides) {
        Parts p;
        const Table* table = nullptr;
        const Field* field = Resolve(text, p, table, error);
        if (!field) return false;
        if (!Assign(*field, p.value, nullptr)) {
            error = "--set " + Shown(text) + ": " + p.component + "." + p.field + " takes " + Domain(*field) +
                    ", not " + Shown(p.value);
            return false;
        }
    }
    return true;
}

void ApplyOverrides(World& world, const std::vector<std::string>& overrides) {
    std::string error;
    for (const std::string& text : overrides) {
        Parts p;
        const Table* table = nullptr;
        const Field* field = Resolve(text, p, table, error);
        if (!field) continue;
        if (Component* c = table->find(world)) Assign(*field, p.value, c);
    }
}

std::string OverridableFields() {
    std::string s;
    for (const Table& t : Tables())
        for (const Field& f : t.fields) s += std::string("  ") + t.component + "." + f.name + " (" + Domain(f) + ")\n";
    return s;
}

}  // namespace sb
