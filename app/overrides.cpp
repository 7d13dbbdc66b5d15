/*
 * Checks --set values against the field lists that the components declare, and applies them. One
 * table wraps those lists, and a single path serves both uses: Split cuts the text, Resolve finds
 * the component's table and field, and Assign parses the value and stores it if it is given a
 * component. CheckOverrides runs that path without a component and reports the first failure.
 * ApplyOverrides runs it against a live world and drops the messages, so checking has to come
 * first for a bad entry to be noticed.
 */
#include "app/overrides.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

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

// One field of a component's list, reached through the component's base: the list's typed member
// pointers wrapped once per field, so the parsing below is written once for every kind.
struct AnyField {
    const char* name;
    FieldKind kind;
    // FieldOf sets just the accessor that matches `kind`; the other two stay null, so test `kind`
    // before calling one.
    int* (*asInt)(Component&) = nullptr;
    float* (*asFloat)(Component&) = nullptr;
    std::string* (*asText)(Component&) = nullptr;
    double lo = 0, hi = 0;
    // Assign calls this without a null test, so a Text field has to supply it.
    bool (*textOk)(std::string_view) = nullptr;
    const char* domain = "";
};

template <class C, std::size_t I>
AnyField FieldOf() {
    constexpr const sb::Field<C>& f = C::kFields.fields[I];
    AnyField out{f.name, f.kind};
    if constexpr (f.kind == FieldKind::Int)
        out.asInt = [](Component& c) { return &(static_cast<C&>(c).*C::kFields.fields[I].asInt); };
    if constexpr (f.kind == FieldKind::Float)
        out.asFloat = [](Component& c) { return &(static_cast<C&>(c).*C::kFields.fields[I].asFloat); };
    if constexpr (f.kind == FieldKind::Text)
        out.asText = [](Component& c) { return &(static_cast<C&>(c).*C::kFields.fields[I].asText); };
    out.lo = f.lo;
    out.hi = f.hi;
    out.textOk = f.textOk;
    out.domain = f.domain;
    return out;
}

struct Table {
    const char* component;
    Component* (*find)(World&);
    std::vector<AnyField> fields;
};

// Expands the indices 0 to N-1 into one FieldOf call each, so the table keeps the order of the
// component's own list.
template <class C, std::size_t... I>
Table TableOf(std::index_sequence<I...>) {
    return {C::kFields.component, [](World& w) -> Component* { return w.FindObjectOfType<C>(); }, {FieldOf<C, I>()...}};
}
template <class C>
Table TableOf() {
    return TableOf<C>(std::make_index_sequence<C::kFields.fields.size()>());
}

// The components a run can be tuned through; each lists its fields beside their declaration.
const std::vector<Table>& Tables() {
    // Built on the first call and not changed afterwards, so the Table and AnyField pointers that
    // Resolve hands out stay valid.
    static const std::vector<Table> tables = {
        TableOf<Continue>(),       TableOf<GAdManager>(),  TableOf<GPromoManager>(), TableOf<GApplication>(),
        TableOf<GSocialManager>(), TableOf<GameManager>(), TableOf<GStateManager>(),
    };
    return tables;
}

const char* KindName(FieldKind k) {
    return k == FieldKind::Int ? "integer" : k == FieldKind::Float ? "number" : "text";
}

// A value as a message shows it: quoted, bounded, bytes that are not printable ASCII escaped, so
// the one line stays one line.
std::string Shown(std::string_view v) {
    // Counts bytes of the input, not of the output: 60 newlines are shown in full as 240
    // characters of \x0a.
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < v.size() && i < kShown; ++i) {
        // Unsigned, so that a byte from 0x80 up compares as a large value and prints as two hex
        // digits.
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
    // The first dot and the first '=' decide, so "A.b=1.5" gives A, b and 1.5, and later dots or
    // '=' belong to the value. `eq < dot + 2` refuses an empty field ("A.=1") as well as an '='
    // ahead of the dot ("A=1.5"). An empty value passes here and is left to Assign.
    const std::size_t dot = text.find('.'), eq = text.find('=');
    if (dot == std::string::npos || eq == std::string::npos || dot == 0 || eq < dot + 2) {
        error = "--set expects Component.field=value, got " + Shown(text);
        return false;
    }
    out = {text.substr(0, dot), text.substr(dot + 1, eq - dot - 1), text.substr(eq + 1)};
    return true;
}

// The bounds travel as doubles in AnyField for every kind. The narrowing to int relies on the
// field's list giving a range that fits an int.
bool ReadInt(const std::string& v, double lo, double hi, int& out) {
    int64_t n = 0;
    if (!ParseInteger(v, static_cast<int64_t>(lo), static_cast<int64_t>(hi), n)) return false;
    out = static_cast<int>(n);
    return true;
}

// The range is checked on the double, before the value is rounded to float.
bool ReadFloat(const std::string& v, double lo, double hi, float& out) {
    double d = 0;
    if (!ParseDecimal(v, lo, hi, d)) return false;
    out = static_cast<float>(d);
    return true;
}

// What a field takes, for messages and --help: "integer from 1 to 1000000", "text: Menu or Store".
std::string Domain(const AnyField& f) {
    if (f.kind == FieldKind::Text) return std::string("text: ") + f.domain;
    char range[96];
    // %.15g prints a whole bound without a decimal point or exponent, 1000000 as "1000000". The
    // longest result is about 60 characters, within the buffer.
    std::snprintf(range, sizeof range, "%s from %.15g to %.15g", KindName(f.kind), f.lo, f.hi);
    return range;
}

}  // namespace

namespace {
// The table field an override names; none with `error` set.
const AnyField* Resolve(const std::string& text, Parts& p, const Table*& table, std::string& error) {
    if (!Split(text, p, error)) return nullptr;
    table = nullptr;
    // Names must match exactly, including case.
    for (const Table& t : Tables())
        if (p.component == t.component) table = &t;
    if (!table) {
        error = "--set " + Shown(text) + ": no component " + Shown(p.component) + " can be set";
        return nullptr;
    }
    for (const AnyField& f : table->fields)
        if (p.field == f.name) return &f;
    error = "--set " + Shown(text) + ": " + p.component + " has no field " + Shown(p.field);
    return nullptr;
}

// Reads the value into `c`'s field, or only checks it when `c` is none.
bool Assign(const AnyField& field, const std::string& value, Component* c) {
    // Values are parsed into these locals first, so a refused value leaves the component's field
    // as it was.
    int i = 0;
    float f = 0;
    switch (field.kind) {
        case FieldKind::Int:
            if (!ReadInt(value, field.lo, field.hi, i)) return false;
            if (c) *field.asInt(*c) = i;
            return true;
        case FieldKind::Float:
            if (!ReadFloat(value, field.lo, field.hi, f)) return false;
            if (c) *field.asFloat(*c) = f;
            return true;
        case FieldKind::Text:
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
        const AnyField* field = Resolve(text, p, table, error);
        if (!field) return false;
        // A null component makes Assign run the same parsing and range checks as the real
        // assignment without storing anything.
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
    // Goes in the order given, so of two overrides for one field the later one stays.
    for (const std::string& text : overrides) {
        Parts p;
        const Table* table = nullptr;
        const AnyField* field = Resolve(text, p, table, error);
        if (!field) continue;
        // A component the world does not hold yet is passed over and not remembered; its override
        // takes effect only when this function is called again after its scene is built.
        if (Component* c = table->find(world)) Assign(*field, p.value, c);
    }
}

std::string OverridableFields() {
    std::string s;
    for (const Table& t : Tables())
        for (const AnyField& f : t.fields)
            s += std::string("  ") + t.component + "." + f.name + " (" + Domain(f) + ")\n";
    return s;
}

}  // namespace sb
