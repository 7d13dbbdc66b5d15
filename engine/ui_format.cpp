// The composite formatter (see platform/format.h): items, alignment, numeric formats. Numbers are
// turned into decimal digits once (integers exactly, floating values at 15 significant digits, or
// 7 for floats) and every format rounds and lays out those digits, half away from zero.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/format.h"

namespace sb {

namespace {

// value = 0.d[0]d[1]...d[nd-1] x 10^dp, digits without trailing zeros; zero has nd = 0.
struct Decimal {
    // Raw digit characters with no terminator, so nd is the only record of the length. The longest
    // input is 20 digits, from a 64-bit integer.
    char d[48];
    int nd = 0;
    // May exceed nd, since trailing zeros are not stored (1200 is "12" with dp 4), or be negative
    // for small values (0.005 is "5" with dp -2).
    int dp = 0;
    bool neg = false;
    bool IsZero() const { return nd == 0; }
};

// Dropping trailing zeros leaves dp alone because the point is counted from the front. A value
// with no digits left gets dp 0, so later length arithmetic sees one form of zero.
void Trim(Decimal& x) {
    while (x.nd > 0 && x.d[x.nd - 1] == '0') --x.nd;
    if (x.nd == 0) x.dp = 0;
}

// Digits come out lowest first and are then reversed. Zero never enters the loop and ends up with
// no digits.
void FromInt(int64_t v, Decimal& x) {
    x.neg = v < 0;
    // The negation is done unsigned, because the most negative int64_t has no positive counterpart
    // and negating it as signed would overflow.
    uint64_t m = x.neg ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
    char tmp[24];
    int n = 0;
    while (m) {
        tmp[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    x.nd = n;
    x.dp = n;
    for (int i = 0; i < n; ++i) x.d[i] = tmp[n - 1 - i];
    Trim(x);
}

// `sig` significant digits of a finite value.
void FromDouble(double v, int sig, Decimal& x) {
    // The sign bit is also set for negative zero, so writers test IsZero() before they put a
    // minus.
    x.neg = std::signbit(v);
    char buf[64];
    // One digit stands before the point, hence sig - 1 after it. The double nearest 1.005 lies
    // slightly below it, yet at 15 digits it becomes 1.00500000000000, which F2 then rounds up to
    // 1.01.
    std::snprintf(buf, sizeof buf, "%.*e", sig - 1, std::fabs(v));
    x.nd = 0;
    const char* p = buf;
    // Everything that is not a digit is skipped, so the decimal separator may be any character the
    // locale uses.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') x.d[x.nd++] = *p;
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    // The printed form is d.ddd while Decimal is 0.dddd, so the exponent grows by one: 1234.5
    // prints with e+03 and gets dp 4.
    x.dp = exp + 1;
    // A leading zero only comes from the value zero.
    if (x.nd > 0 && x.d[0] == '0') x.nd = 0;
    Trim(x);
}

// The shortest digits that read back as the same value.
void Shortest(double v, bool isFloat, Decimal& x) {
    // 9 digits identify any float and 17 any double, so the search succeeds by then at the latest.
    const int maxDigits = isFloat ? 9 : 17;
    char buf[64];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
        // A float is compared at float precision. Compared as doubles, 0.1f would need many more
        // digits than the single "1" that reads back correctly here.
        const bool same = isFloat ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v;
        if (same || p == maxDigits) {
            FromDouble(v, p, x);
            return;
        }
    }
}

// Rounds to `decimals` digits after the point, half away from zero.
void RoundTo(Decimal& x, int decimals) {
    // Counts the stored digits that survive. 12.345 to 2 decimals has dp 2, so keep is 4, and the
    // dropped '5' turns 12.34 into 12.35. Negative decimals round left of the point.
    const int keep = x.dp + decimals;
    // Nothing to drop. Missing decimals are not stored, since DigitAt supplies zeros when the
    // number is written.
    if (keep >= x.nd) return;
    // The value is below a tenth of the last kept place, so it cannot round up. With keep equal to
    // 0 it still can: 0.006 to 2 decimals becomes 0.01.
    if (keep < 0) {
        x.nd = 0;
        x.dp = 0;
        return;
    }
    const bool up = x.d[keep] >= '5';
    x.nd = keep;
    if (up) {
        int i = keep - 1;
        // The carry runs left through nines. For 9.995 to 2 decimals all three kept digits are
        // nines, so the digits become "1" and dp goes from 1 to 2, giving 10.
        while (i >= 0 && x.d[i] == '9') {
            x.d[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++x.d[i];
        } else {
            // Every kept digit carried over (or none was kept): the value is one unit higher.
            x.d[0] = '1';
            x.nd = 1;
            ++x.dp;
        }
    }
    Trim(x);
}

// Rounds to `sig` significant digits.
void RoundSignificant(Decimal& x, int sig) {
    // With decimals set to sig - dp, RoundTo keeps exactly sig digits, also left of the point:
    // 1234 to 2 digits passes -2 and becomes 1200.
    if (x.nd > sig) RoundTo(x, sig - x.dp);
}

// Digit at position `pos` counted from the most significant (0) — '0' beyond the stored digits.
char DigitAt(const Decimal& x, int pos) { return (pos >= 0 && pos < x.nd) ? x.d[pos] : '0'; }

// Writes the integer part (at least `minDigits` digits), optionally grouped by thousands.
void AppendInteger(std::string& out, const Decimal& x, int minDigits, bool group) {
    // A short value is padded on the left through negative positions, which DigitAt reads as '0':
    // 7 with minDigits 3 gives 007. Padding zeros are grouped like other digits.
    const int len = x.dp > minDigits ? x.dp : minDigits;
    for (int i = 0; i < len; ++i) {
        out.push_back(DigitAt(x, x.dp - len + i));
        const int left = len - 1 - i;
        if (group && left > 0 && left % 3 == 0) out.push_back(',');
    }
}

// Writes the point as well, so a count of zero or less leaves out both. For 0.05, dp is -1 and the
// first position falls before the stored digits, which yields the leading '0'.
void AppendFraction(std::string& out, const Decimal& x, int digits) {
    if (digits <= 0) return;
    out.push_back('.');
    for (int k = 0; k < digits; ++k) out.push_back(DigitAt(x, x.dp + k));
}

// The general form: fixed notation for exponents in [-5, limit), else d.dddE+XX.
void AppendGeneral(std::string& out, const Decimal& x, int limit) {
    // Comes before the sign is written, so negative zero prints as a plain 0.
    if (x.IsZero()) {
        out.push_back('0');
        return;
    }
    if (x.neg) out.push_back('-');
    // The power of ten of the first digit. With limit 15, 123456789012345 has exponent 14 and
    // stays fixed, while 1E+15 does not; at the low end 0.00001 is still fixed and 0.000001
    // becomes 1E-06.
    const int exp = x.dp - 1;
    if (exp >= -5 && exp < limit) {
        AppendInteger(out, x, 1, false);
        // All stored digits right of the point. It is negative for a number such as 1200, and then
        // AppendFraction writes nothing.
        const int frac = x.nd - x.dp;
        AppendFraction(out, x, frac);
        return;
    }
    out.push_back(x.d[0]);
    if (x.nd > 1) {
        out.push_back('.');
        out.append(x.d + 1, static_cast<std::size_t>(x.nd - 1));
    }
    out.push_back('E');
    out.push_back(exp < 0 ? '-' : '+');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", exp < 0 ? -exp : exp);
    out.append(buf);
}

// Has to run before a floating value reaches FromDouble, which expects printed digits. A true
// result means the text has already been appended.
bool NonFinite(std::string& out, double v) {
    if (std::isnan(v)) {
        out.append("NaN");
        return true;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? "-Infinity" : "Infinity");
        return true;
    }
    return false;
}

bool IsFloating(const FormatArg& a) { return a.kind == FormatArg::Kind::Float || a.kind == FormatArg::Kind::Double; }

// Floating arguments must be finite here; both callers of this function send them through
// NonFinite first.
void ToDecimal(const FormatArg& a, Decimal& x) {
    if (IsFloating(a))
        FromDouble(a.d, a.kind == FormatArg::Kind::Float ? 7 : 15, x);
    else
        FromInt(a.i, x);
}

// Serves text, empty formats, G without a precision, and standard formats that do not apply to the
// argument.
void AppendPlain(std::string& out, const FormatArg& a) {
    switch (a.kind) {
        case FormatArg::Kind::Text:
            out.append(a.s);
            return;
        case FormatArg::Kind::Int: {
            Decimal x;
            FromInt(a.i, x);
            // A 64-bit integer has at most 19 digits, so this limit keeps integers out of exponent
            // notation.
            AppendGeneral(out, x, 1000);
            return;
        }
        case FormatArg::Kind::Float:
        case FormatArg::Kind::Double: {
            if (NonFinite(out, a.d)) return;
            Decimal x;
            // Shortest may give more digits than the limit below, which only decides the notation:
            // the float 12345678 prints as 1.2345678E+07.
            Shortest(a.d, a.kind == FormatArg::Kind::Float, x);
            AppendGeneral(out, x, a.kind == FormatArg::Kind::Float ? 7 : 15);
            return;
        }
    }
}

// ---- standard formats: a letter and up to two digits of precision

bool IsStandard(std::string_view f) {
    if (f.empty() || f.size() > 3) return false;
    if (!((f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z'))) return false;
    for (std::size_t i = 1; i < f.size(); ++i)
        if (f[i] < '0' || f[i] > '9') return false;
    return true;
}

// False means the format does not apply to the argument. Text is appended even then, so the
// caller's output keeps a readable value while AppendFormat reports the failure.
bool AppendStandard(std::string& out, const FormatArg& a, std::string_view f) {
    const char kind = static_cast<char>(f[0] & ~0x20);  // upper case
    const bool hasPrecision = f.size() > 1;
    // -1 marks a missing precision, which F, N and P treat as 2 decimals. An explicit F0 really
    // means none.
    int precision = -1;
    if (hasPrecision) {
        precision = 0;
        for (std::size_t i = 1; i < f.size(); ++i) precision = precision * 10 + (f[i] - '0');
    }
    if (IsFloating(a) && NonFinite(out, a.d)) return kind == 'F' || kind == 'N' || kind == 'P' || kind == 'G';
    Decimal x;
    switch (kind) {
        case 'D': {
            if (IsFloating(a)) break;
            FromInt(a.i, x);
            if (x.neg && !x.IsZero()) out.push_back('-');
            // The minus is not counted in the minimum: D5 writes -42 as -00042. D0 acts like D.
            AppendInteger(out, x, precision > 0 ? precision : 1, false);
            return true;
        }
        case 'X': {
            if (IsFloating(a)) break;
            // Negative values in the 32-bit range are shown as 8 hex digits, so -1 gives FFFFFFFF.
            // Sign-extending them to 64 bits would give 16.
            const bool fits32 = a.i >= INT32_MIN && a.i <= INT32_MAX;
            const uint64_t u = fits32 ? static_cast<uint32_t>(static_cast<int32_t>(a.i)) : static_cast<uint64_t>(a.i);
            char buf[24];
            std::snprintf(buf, sizeof buf, (f[0] == 'x') ? "%llx" : "%llX", static_cast<unsigned long long>(u));
            const int len = static_cast<int>(std::strlen(buf));
            for (int i = len; i < precision; ++i) out.push_back('0');
            out.append(buf);
            return true;
        }
        case 'F':
        case 'N':
        case 'P': {
            ToDecimal(a, x);
            // Multiplies by 100 by moving the point, before rounding, so no binary error creeps
            // in: 0.1234 with P1 becomes 12.34, then 12.3%. Zero keeps dp 0.
            if (kind == 'P') x.dp += x.IsZero() ? 0 : 2;
            const int decimals = precision >= 0 ? precision : 2;
            RoundTo(x, decimals);
            // Tested after rounding, so -0.001 with F2 prints 0.00 without a minus.
            if (x.neg && !x.IsZero()) out.push_back('-');
            AppendInteger(out, x, 1, kind != 'F');
            AppendFraction(out, x, decimals);
            if (kind == 'P') out.push_back('%');
            return true;
        }
        case 'G': {
            if (!hasPrecision || precision == 0) {
                AppendPlain(out, a);
                return true;
            }
            ToDecimal(a, x);
            RoundSignificant(x, precision);
            // The precision is also the limit for fixed notation: 1234.5 with G3 rounds to 1230,
            // whose exponent 3 is not below 3, and prints 1.23E+03.
            AppendGeneral(out, x, precision);
            return true;
        }
        default:
            break;
    }
    // Reached for unknown letters and for D or X on a floating value.
    AppendPlain(out, a);
    return false;
}

// ---- custom formats

// Splits off the section for the value: positive;negative;zero.
struct Section {
    std::string_view text;
    bool signless = false;  // a negative or zero section writes no minus sign
};

// Index just past a quoted literal or an escape starting at i (or i + 1 for anything else).
std::size_t SkipLiteral(std::string_view f, std::size_t i) {
    if (f[i] == '\\') return i + 2 <= f.size() ? i + 2 : f.size();
    if (f[i] == '\'' || f[i] == '"') {
        const std::size_t close = f.find(f[i], i + 1);
        return close == std::string_view::npos ? f.size() : close + 1;
    }
    return i + 1;
}

// Returns 1 to 3. Semicolons inside quotes or after a backslash do not split, and after two splits
// a further one stays in the third section, which keeps writes within the array.
int SplitSections(std::string_view f, std::string_view (&out)[3]) {
    int n = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < f.size();) {
        if (f[i] == ';' && n < 2) {
            out[n++] = f.substr(start, i - start);
            start = i + 1;
            ++i;
            continue;
        }
        i = SkipLiteral(f, i);
    }
    out[n++] = f.substr(start);
    return n;
}

// Digit counts of one section. For "#,##0.0#" they are intPlaces 4, minInt 1, minFrac 1 and
// maxFrac 2, with group set.
struct Pattern {
    int intPlaces = 0;
    int minInt = 0;
    int minFrac = 0;
    int maxFrac = 0;
    int percent = 0;
    // Commas directly left of the point or of the section's end; each divides the value by 1000.
    int scaleCommas = 0;
    bool group = false;
};

// Skips literals the same way AppendCustom does. The two walks must agree on what counts as a
// placeholder, or digits would land in the wrong places.
Pattern Analyse(std::string_view s) {
    Pattern p;
    bool inFrac = false;
    int firstZero = -1;
    int pendingCommas = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\\' || c == '\'' || c == '"') {
            i = SkipLiteral(s, i);
            continue;
        }
        if (!inFrac) {
            if (c == '0' || c == '#') {
                if (c == '0' && firstZero < 0) firstZero = p.intPlaces;
                // A comma's meaning depends on what follows: another placeholder makes it a
                // grouping comma, while the point or the end makes it a scaling one. Hence the
                // pending count.
                if (pendingCommas > 0) p.group = true;
                pendingCommas = 0;
                ++p.intPlaces;
            } else if (c == ',') {
                if (p.intPlaces > 0) ++pendingCommas;
            } else if (c == '.') {
                inFrac = true;
                p.scaleCommas = pendingCommas;
                pendingCommas = 0;
            } else if (c == '%') {
                ++p.percent;
            }
        } else {
            if (c == '0' || c == '#') {
                ++p.maxFrac;
                // The last '0' decides, so a '#' before it is also shown: "0.#0" always writes two
                // decimals.
                if (c == '0') p.minFrac = p.maxFrac;
            } else if (c == '%') {
                ++p.percent;
            }
        }
        ++i;
    }
    if (!inFrac) p.scaleCommas = pendingCommas;
    // A '#' after the first '0' counts as required too: "#0#" has a minimum of 2 digits.
    p.minInt = firstZero >= 0 ? p.intPlaces - firstZero : 0;
    return p;
}

void Prepare(Decimal& x, const Pattern& p) {
    // Scaling only moves the point and comes before rounding, so maxFrac applies to the scaled
    // value: 1234567 with "0,,.0" goes from dp 7 to 1 and becomes 1.2.
    if (!x.IsZero()) x.dp += 2 * p.percent - 3 * p.scaleCommas;
    RoundTo(x, p.maxFrac);
}

void AppendCustom(std::string& out, Decimal x, std::string_view format) {
    std::string_view sections[3];
    const int count = SplitSections(format, sections);
    Section sec{sections[0], false};
    // An empty negative section falls back to the first one, which then writes the minus itself.
    if (x.neg && !x.IsZero() && count >= 2 && !sections[1].empty()) sec = {sections[1], true};
    Pattern p = Analyse(sec.text);
    Decimal v = x;
    Prepare(v, p);
    // Zero is judged after rounding, so 0.004 with "0.00;-0.00;none" prints none. The work
    // restarts from x because the zero section may have its own scaling and decimals.
    if (v.IsZero() && count >= 3 && !sections[2].empty()) {
        sec = {sections[2], true};
        p = Analyse(sec.text);
        v = x;
        Prepare(v, p);
    }

    // Integer digits: the value's, padded with zeros to the pattern's minimum.
    const int intLen = v.dp > p.minInt ? v.dp : p.minInt;
    // For 1234 in "00" this is 2: the first placeholder writes 123 and the second 4. When
    // negative, that many leading placeholders write nothing, as with 5 in "###".
    const int excess = intLen - p.intPlaces;  // digits beyond the placeholders go to the first one
    const int fracShown = [&] {
        // Negative when the value ends left of the point; minFrac then takes over.
        int sig = v.nd - v.dp;
        if (sig > p.maxFrac) sig = p.maxFrac;
        return sig > p.minFrac ? sig : p.minFrac;
    }();
    // Goes ahead of any literal text, so -5 with "$0" prints -$5.
    if (v.neg && !v.IsZero() && !sec.signless) out.push_back('-');

    // Commas depend on the digits remaining, not on the placeholder, so they stay right when one
    // placeholder writes several digits.
    auto putInt = [&](int idx) {
        out.push_back(DigitAt(v, v.dp - intLen + idx));
        const int left = intLen - 1 - idx;
        if (p.group && left > 0 && left % 3 == 0) out.push_back(',');
    };
    bool inFrac = false;
    int intIdx = 0, fracIdx = 0;
    const std::string_view s = sec.text;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\\') {
            if (i + 1 < s.size()) out.push_back(s[i + 1]);
            // May step past the end after a lone final backslash, which writes nothing; the loop
            // condition then stops the walk.
            i += 2;
            continue;
        }
        if (c == '\'' || c == '"') {
            const std::size_t close = s.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close;
            out.append(s.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        ++i;
        if (!inFrac) {
            if (c == '0' || c == '#') {
                const int j = intIdx + excess;
                if (intIdx == 0)
                    for (int k = 0; k <= j && k < intLen; ++k) putInt(k);
                else if (j >= 0)
                    putInt(j);
                ++intIdx;
            } else if (c == '.') {
                // With no placeholder to carry them, the integer digits are written just before
                // the point: 12.5 with ".00" gives 12.50.
                if (p.intPlaces == 0)
                    for (int k = 0; k < intLen; ++k) putInt(k);
                inFrac = true;
                // No digits, no point: 3 with "0.##" prints 3.
                if (fracShown > 0) out.push_back('.');
            } else if (c != ',') {
                out.push_back(c);
            }
        } else {
            if (c == '0' || c == '#') {
                if (fracIdx < fracShown) out.push_back(DigitAt(v, v.dp + fracIdx));
                ++fracIdx;
            } else if (c != ',' && c != '.') {
                out.push_back(c);
            }
        }
    }
}

}  // namespace

// Text ignores its format. NaN and the infinities ignore a custom pattern and still count as
// success, so only AppendStandard can make this false.
bool AppendNumber(std::string& out, const FormatArg& a, std::string_view f) {
    if (a.kind == FormatArg::Kind::Text || f.empty()) {
        AppendPlain(out, a);
        return true;
    }
    if (IsStandard(f)) return AppendStandard(out, a, f);
    if (IsFloating(a) && NonFinite(out, a.d)) return true;
    Decimal x;
    ToDecimal(a, x);
    AppendCustom(out, x, f);
    return true;
}

// Appends to out and never stops early: false reports that some brace, item or format was not
// usable, while the rest of the text is still formatted.
bool AppendFormat(std::string& out, std::string_view f, const FormatArg* args, std::size_t count) {
    bool ok = true;
    const std::size_t n = f.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = f[i];
        if (c == '{' && i + 1 < n && f[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        if (c == '}') {
            out.push_back('}');
            if (i + 1 < n && f[i + 1] == '}') {
                i += 2;
            } else {
                ok = false;  // a lone closing brace
                ++i;
            }
            continue;
        }
        if (c != '{') {
            // The current character is no brace, so the run holds at least one character and the
            // loop advances.
            const std::size_t next = f.find_first_of("{}", i);
            const std::size_t end = next == std::string_view::npos ? n : next;
            out.append(f.substr(i, end - i));
            i = end;
            continue;
        }
        // An item: '{' index [',' width] [':' format] '}'.
        std::size_t j = i + 1;
        auto skipSpaces = [&] {
            while (j < n && f[j] == ' ') ++j;
        };
        bool good = true;
        skipSpaces();
        std::size_t index = 0;
        const std::size_t digitsAt = j;
        // The digit cap keeps the index from overflowing; an eighth digit makes the item
        // malformed.
        while (j < n && f[j] >= '0' && f[j] <= '9' && j - digitsAt < 7)
            index = index * 10 + static_cast<std::size_t>(f[j++] - '0');
        if (j == digitsAt || (j < n && f[j] >= '0' && f[j] <= '9')) good = false;
        skipSpaces();
        int width = 0;
        if (good && j < n && f[j] == ',') {
            ++j;
            skipSpaces();
            const bool left = j < n && f[j] == '-';
            if (left) ++j;
            const std::size_t w0 = j;
            while (j < n && f[j] >= '0' && f[j] <= '9' && j - w0 < 5) width = width * 10 + (f[j++] - '0');
            if (j == w0 || (j < n && f[j] >= '0' && f[j] <= '9')) good = false;
            if (left) width = -width;
            skipSpaces();
        }
        std::string_view spec;
        if (good && j < n && f[j] == ':') {
            // The format ends at the first brace of either kind, even inside quotes. An opening
            // brace fails the check below.
            const std::size_t s0 = ++j;
            while (j < n && f[j] != '}' && f[j] != '{') ++j;
            spec = f.substr(s0, j - s0);
        }
        // The index is checked here, before args is read. With one argument, "{5}" is copied
        // unchanged and the result is false.
        if (!good || j >= n || f[j] != '}' || index >= count) {
            // Copied as it stands, through the next closing brace.
            const std::size_t close = f.find('}', i + 1);
            const std::size_t end = close == std::string_view::npos ? n : close + 1;
            out.append(f.substr(i, end - i));
            i = end;
            ok = false;
            continue;
        }
        const std::size_t start = out.size();
        if (!AppendNumber(out, args[index], spec)) ok = false;
        const std::size_t len = out.size() - start;
        const std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
        // Pads only what this item appended and never cuts. A positive width aligns right, a
        // negative one left: 2.5 with "{0,6:F1}" gets three leading spaces.
        if (len < w) {
            if (width > 0)
                out.insert(start, w - len, ' ');
            else
                out.append(w - len, ' ');
        }
        i = j + 1;
    }
    return ok;
}

}  // namespace sb
