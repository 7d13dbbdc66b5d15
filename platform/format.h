// Composite formatting: "{0}", "{0:0.0}", "{1:#,0}", "{0,5}" items over integer, floating and
// text arguments, written into a caller's string without allocating once it has the capacity.
//
// Grammar of an item: '{' index [',' width] [':' format] '}'; "{{" and "}}" stand for braces.
// A negative width pads on the right, a positive one on the left.
// Numeric formats (integer and floating arguments; text arguments ignore them):
//   custom   '0' digit or zero, '#' digit if any, '.' decimal point, ',' between integer
//            placeholders groups thousands, ',' right before the point (or at the end) divides by
//            1000, '%' multiplies by 100, 'text' or "text" and \c are literal, ';' separates the
//            sections for positive;negative;zero values. Rounding is half away from zero.
//   standard D[n] (integers: at least n digits), F[n] / N[n] (n decimals, default 2; N groups
//            thousands), P[n] (percent, default 2), X[n] / x[n] (hexadecimal, integers), G (plain).
// The plain form of a floating argument is the shortest text that reads back as the same value
// (floats at float precision). A value that rounds to zero is written without a minus sign.
// Malformed formats never crash: an item that does not parse (no closing brace, an index that is
// not a number, a width that is not a number) or names a missing argument is copied to the output
// as it stands, a lone '}' is copied as is, and a standard format that does not fit the argument
// (D or X on a floating value, an unknown letter with digits) writes the value in its plain form.
// The functions then return false; the output is complete either way.
// Text arguments are viewed, not copied: they must not view the output string itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace sb {

// One argument of a composite format: an integer, a floating value or a text (viewed, not copied).
struct FormatArg {
    enum class Kind : uint8_t { Int, Float, Double, Text };
    Kind kind = Kind::Int;
    int64_t i = 0;
    double d = 0;
    std::string_view s;

    FormatArg() = default;
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : kind(Kind::Int), i(static_cast<int64_t>(v)) {}   // NOLINT: implicit by design
    FormatArg(bool v) : kind(Kind::Text), s(v ? "True" : "False") {}  // NOLINT
    FormatArg(float v) : kind(Kind::Float), d(v) {}                   // NOLINT
    FormatArg(double v) : kind(Kind::Double), d(v) {}                 // NOLINT
    FormatArg(std::string_view v) : kind(Kind::Text), s(v) {}         // NOLINT
    FormatArg(const char* v) : kind(Kind::Text), s(v ? v : "") {}     // NOLINT
    FormatArg(const std::string& v) : kind(Kind::Text), s(v) {}       // NOLINT
};

// Appends `format` with its items replaced to `out`. Returns false when the format was malformed.
bool AppendFormat(std::string& out, std::string_view format, const FormatArg* args, std::size_t count);
inline bool AppendFormat(std::string& out, std::string_view format, std::initializer_list<FormatArg> args) {
    return AppendFormat(out, format, args.begin(), args.size());
}
// Replaces the contents of `out` (keeping its capacity).
template <class... A>
bool FormatTo(std::string& out, std::string_view format, const A&... args) {
    out.clear();
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    return AppendFormat(out, format, list, sizeof...(A));
}
// Appends one value written with a single numeric format ("0.0", "N0", ""), as an item would.
bool AppendNumber(std::string& out, const FormatArg& value, std::string_view numberFormat);

}  // namespace sb
