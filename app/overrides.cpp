/*
 * Sets fields of live components from texts of the form Component.field=value. A fixed table links
 * the names a user types to a function that finds the component and one that reaches the field;
 * Resolve looks both names up and Assign converts and stores the value. CheckOverrides takes the
 * same path without a component, so it needs no world and can report errors early. ApplyOverrides
 * reports nothing, so the list should have passed CheckOverrides first.
 */
#include "app/overrides.h"

#include <cstdint>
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

// Picks the parser, the accessor and the word used in messages; a new kind needs a case in Assign,
// a name in KindName and an accessor in Field.
enum class Kind { Int, Float, Text };

// Where one field lives: a typed member of the component.
struct Field {
    // Just one of the three accessors is set, the one for `kind`. Assign calls it without a null
    // test, so build fields through the helpers below.
    const char* name;
    Kind kind;
    int* (*asInt)(Component&) = nullptr;
    float* (*asFloat)(Component&) = nullptr;
    std::string* (*asText)(Component&) = nullptr;
};

// The member is a template argument, so the lambda captures nothing and converts to a plain
// function pointer.
template <class C, int C::*M>
Field IntField(const char* name) {
    // The cast is unchecked: the component passed in must really be a C, so a table row has to
    // pair Find<C> with fields of the same C.
    return {name, Kind::Int, [](Component& c) { return &(static_cast<C&>(c).*M); }};
}
template <class C, float C::*M>
Field FloatField(const char* name) {
    // The two accessors not set here stay null; asFloat is filled by name because the third
    // initializer would be asInt.
    Field f{name, Kind::Float};
    f.asFloat = [](Component& c) { return &(static_cast<C&>(c).*M); };
    return f;
}
template <class C, std::string C::*M>
Field TextField(const char* name) {
    Field f{name, Kind::Text};
    f.asText = [](Component& c) { return &(static_cast<C&>(c).*M); };
    return f;
}

struct Table {
    const char* component;
    Component* (*find)(World&);
    std::vector<Field> fields;
};

// Gives each component type the same signature, so the finders fit one table column.
template <class C>
Component* Find(World& w) {
    return w.FindObjectOfType<C>();
}

// The components a run can be tuned through, with their editor fields.
const std::vector<Table>& Tables() {
    // Built on the first call and never changed, so the pointers Resolve hands out stay valid. The
    // names are the user's spelling and may differ from the member's: "firstState" reaches
    // m_FristState.
    static const std::vector<Table> tables = {
        {"Continue", Find<Continue>, {FloatField<Continue, &Continue::m_WaitTime>("waitTime")}},
        {"GAdManager",
         Find<GAdManager>,
         {IntField<GAdManager, &GAdManager::m_ShowInterstitialAfterPlayerDie>("showInterstitialAfterPlayerDie"),
          IntField<GAdManager, &GAdManager::m_ShowInterstitialEveryPlayerDie>("showInterstitialEveryPlayerDie")}},
        {"GPromoManager",
         Find<GPromoManager>,
         {IntField<GPromoManager, &GPromoManager::m_Interval>("interval"),
          TextField<GPromoManager, &GPromoManager::iosAppID>("iosAppID")}},
        {"GApplication", Find<GApplication>, {TextField<GApplication, &GApplication::facebookPage>("facebookPage")}},
        {"GSocialManager",
         Find<GSocialManager>,
         {IntField<GSocialManager, &GSocialManager::topScreenShot>("topScreenShot")}},
        {"GameManager",
         Find<GameManager>,
         {IntField<GameManager, &GameManager::headingBiasMenu>("headingBiasMenu"),
          IntField<GameManager, &GameManager::headingBiasGame>("headingBiasGame")}},
        {"GStateManager", Find<GStateManager>, {TextField<GStateManager, &GStateManager::m_FristState>("firstState")}},
    };
    return tables;
}

const char* KindName(Kind k) { return k == Kind::Int ? "integer" : k == Kind::Float ? "number" : "text"; }

struct Parts {
    std::string component, field, value;
};

bool Split(const std::string& text, Parts& out, std::string& error) {
    // Splits at the first dot and the first equals sign, so a value may hold both:
    // "GApplication.facebookPage=a.b=c" gives the value "a.b=c".
    const std::size_t dot = text.find('.'), eq = text.find('=');
    // The sum demands at least one character for the field: "A.b=1" has its sign at 3 and passes,
    // "A.=1" has it at 2 and fails. A sign before the dot fails too, while an empty value passes.
    if (dot == std::string::npos || eq == std::string::npos || dot == 0 || eq < dot + 2) {
        error = "--set expects Component.field=value, got \"" + text + "\"";
        return false;
    }
    out = {text.substr(0, dot), text.substr(dot + 1, eq - dot - 1), text.substr(eq + 1)};
    return true;
}

bool ReadInt(const std::string& v, int& out) {
    int64_t n = 0;
    // The limits are those of a 32-bit int, so the cast keeps the value; on failure `out` is
    // untouched.
    if (!ParseInteger(v, INT32_MIN, INT32_MAX, n)) return false;
    out = static_cast<int>(n);
    return true;
}

bool ReadFloat(const std::string& v, float& out) {
    double d = 0;
    // The limits lie just inside float's range, so the cast cannot overflow to infinity; digits
    // beyond float's precision are rounded off.
    if (!ParseDecimal(v, -3.4e38, 3.4e38, d)) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace

namespace {
// The table field an override names; none with `error` set.
const Field* Resolve(const std::string& text, Parts& p, const Table*& table, std::string& error) {
    if (!Split(text, p, error)) return nullptr;
    table = nullptr;
    // Names are compared exactly, case included. The loop does not stop at a match, so component
    // names must be unique in the table.
    for (const Table& t : Tables())
        if (p.component == t.component) table = &t;
    if (!table) {
        error = "--set " + text + ": no component " + p.component + " can be set";
        return nullptr;
    }
    for (const Field& f : table->fields)
        if (p.field == f.name) return &f;
    error = "--set " + text + ": " + p.component + " has no field " + p.field;
    return nullptr;
}

// Reads the value into `c`'s field, or only checks it when `c` is none.
bool Assign(const Field& field, const std::string& value, Component* c) {
    // Values are parsed into locals first, so a malformed number leaves the component's field as
    // it was.
    int i = 0;
    float f = 0;
    switch (field.kind) {
        case Kind::Int:
            if (!ReadInt(value, i)) return false;
            if (c) *field.asInt(*c) = i;
            return true;
        case Kind::Float:
            if (!ReadFloat(value, f)) return false;
            if (c) *field.asFloat(*c) = f;
            return true;
        case Kind::Text:
            // Text takes any value, even an empty one, so this kind cannot fail the check.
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
        // No component is passed, so the value is only parsed. The first bad override ends the
        // check and is the one reported.
        if (!Assign(*field, p.value, nullptr)) {
            error = "--set " + text + ": " + p.component + "." + p.field + " takes " + KindName(field->kind) +
                    ", not \"" + p.value + "\"";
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
        // An override that does not resolve is skipped and its error text dropped.
        if (!field) continue;
        // A component the world does not have now is passed over, and one created later keeps its
        // own values. Overrides apply in list order, so the last one for a field wins.
        if (Component* c = table->find(world)) Assign(*field, p.value, c);
    }
}

// Built from the same table as the lookups, so a new row shows up in the help by itself, as in
// "Continue.waitTime (number)".
std::string OverridableFields() {
    std::string s;
    for (const Table& t : Tables())
        for (const Field& f : t.fields)
            s += std::string("  ") + t.component + "." + f.name + " (" + KindName(f.kind) + ")\n";
    return s;
}

}  // namespace sb
