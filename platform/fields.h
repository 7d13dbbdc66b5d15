// Field lists: what a tunable component says about the editor fields it lets others set, beside
// the fields themselves. One list per component, a static `kFields` in its class:
//
//     static constexpr sb::FieldList<GSocialManager, 1> kFields{
//         "GSocialManager", {{sb::Field<GSocialManager>::Int("topScreenShot", &GSocialManager::topScreenShot, 0,
//         799)}}};
//
// Each field has a name (as `--set` and `--help` show it), the member it lives in, its kind and its
// domain: a closed range for numbers, a check and its description for text. The command line reads
// the lists (app/overrides.cpp: parsing, messages, help); content sets listed fields through
// `SetField`, which holds the content to the same domain. The domain is what the game's code can
// rely on: a value outside it is refused, never clamped.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/assert.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace sb {

enum class FieldKind { Int, Float, Text };

template <class C>
struct Field {
    const char* name;
    FieldKind kind;
    int C::*asInt = nullptr;  // the member of the field's kind; the others none
    float C::*asFloat = nullptr;
    std::string C::*asText = nullptr;
    double lo = 0, hi = 0;                       // numbers: the closed range
    bool (*textOk)(std::string_view) = nullptr;  // text: the check
    const char* domain = "";                     // text: what the values are, for messages

    static constexpr Field Int(const char* name, int C::*m, int lo, int hi) {
        return {name, FieldKind::Int, m, nullptr, nullptr, static_cast<double>(lo), static_cast<double>(hi)};
    }
    static constexpr Field Float(const char* name, float C::*m, double lo, double hi) {
        return {name, FieldKind::Float, nullptr, m, nullptr, lo, hi};
    }
    static constexpr Field Text(const char* name, std::string C::*m, bool (*ok)(std::string_view), const char* domain) {
        return {name, FieldKind::Text, nullptr, nullptr, m, 0, 0, ok, domain};
    }

    // Whether a number lies in the range (NaN never does); whether a text passes the check.
    constexpr bool Admits(double v) const { return v >= lo && v <= hi; }
    bool Admits(std::string_view v) const { return textOk && textOk(v); }
};

template <class C, std::size_t N>
struct FieldList {
    const char* component;  // the name `--set` knows the component by
    std::array<Field<C>, N> fields;
};

// ---- text domains shared by several fields

// At most `kMax` decimal digits and at least one (a numeric store id, as store links take it).
inline bool DecimalDigits(std::string_view s) {
    constexpr std::size_t kMax = 20;
    if (s.empty() || s.size() > kMax) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
// A web address or none: http or https, printable ASCII without blanks, bounded.
inline bool WebPageOrNone(std::string_view s) {
    if (s.empty()) return true;
    if (s.size() > 2048 || !(s.starts_with("https://") || s.starts_with("http://"))) return false;
    for (const char c : s)
        if (c <= ' ' || c > '~') return false;
    return true;
}

// ---- setting a listed field from content

namespace fields_detail {
template <class C, class M>
const Field<C>* Find(M C::*member) {
    for (const Field<C>& f : C::kFields.fields) {
        if constexpr (std::is_same_v<M, int>) {
            if (f.asInt == member) return &f;
        } else if constexpr (std::is_same_v<M, float>) {
            if (f.asFloat == member) return &f;
        } else {
            if (f.asText == member) return &f;
        }
    }
    return nullptr;
}
template <class C, class M, class V>
void Set(C& c, M C::*member, const V& value) {
    const Field<C>* f = Find<C, M>(member);
    SB_ASSERT(f, "SetField on a field its component does not list");
    if (!f) return;
    if (!f->Admits(value)) {
        c.world().LogContentError(std::string("content sets ") + C::kFields.component + "." + f->name +
                                  " outside what it takes; it keeps its value");
        return;
    }
    c.*member = value;
}
}  // namespace fields_detail

// Sets a field `C::kFields` lists, held to its domain: a value outside it is a content fault
// (logged once) and the field keeps its value.
template <class C>
void SetField(C& c, int std::type_identity_t<C>::*member, int value) {
    fields_detail::Set<C, int, int>(c, member, value);
}
template <class C>
void SetField(C& c, float std::type_identity_t<C>::*member, float value) {
    fields_detail::Set<C, float, float>(c, member, value);
}
template <class C>
void SetField(C& c, std::string std::type_identity_t<C>::*member, std::string_view value) {
    fields_detail::Set<C, std::string, std::string_view>(c, member, value);
}

}  // namespace sb
