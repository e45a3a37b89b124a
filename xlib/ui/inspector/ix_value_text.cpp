/*
 * Turns reflected property values into the inspector's text and edited text back into values, both
 * chosen by the property's kind. ixValueText formats a value only when it holds the alternative
 * that its kind expects; otherwise the text is empty. ixParseValue trims the text for most kinds
 * and hands it to a strict parser for that kind. For whole and float numbers it then checks the
 * property's "min" and "max" attributes. A failure comes back as an ixParsed with no value and an
 * error message; the helpers share no state.
 */
#include "xlib/ui/inspector/ix_value_text.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/text/ascii_text.h"

namespace kq::ui {

using kq::refl::PropertyKind;
using kq::refl::Value;

namespace {

using kq::text::equalsNoCase;
using kq::text::trim;

// Quotes a name for an error message, keeping only its first 80 characters plus "..." so that a
// long pasted text does not flood the message.
std::string quoted(std::string_view s) {
    std::string q = "\"";
    q.append(s.substr(0, 80));
    if (s.size() > 80) q += "...";
    q += '"';
    return q;
}

ixParsed refused(std::string error) {
    return ixParsed{std::nullopt, std::move(error)};
}

std::string floatText(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string dateTimeText(TDateTime t) {
    // Day zero is the value of a time never set: nothing to show.
    if (t.days == 0.0) return std::string();
    const QDateTime dt = t.toQDateTime();
    if (!dt.isValid()) return std::string();
    // Milliseconds are shown only when nonzero: 13:45:00.250 keeps ".250", 13:45:00.000 shows as
    // 13:45:00.
    const QString format = dt.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                 : QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return dt.toString(format).toStdString();
}

std::string colorText(TAlphaColor c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    // Eight upper-case hex digits, most significant nibble first (shift 28 down to 0 in steps of
    // 4); 0xFF90EE90 gives "#FF90EE90".
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(c.value >> shift) & 0xF];
    return text;
}

// Without enum info the set shows as "[]" whatever the mask.
std::string setText(const kq::refl::EnumInfo* info, std::int64_t mask) {
    std::string text = "[";
    if (info) {
        bool first = true;
        for (std::string_view name : info->namesIn(mask)) {
            if (!first) text += ',';
            text.append(name);
            first = false;
        }
    }
    text += ']';
    return text;
}

ixParsed parseWhole(std::string_view s) {
    // from_chars takes no leading '+', so it is dropped here to let "+12" read as 12.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    // Out of range is checked first so that "99999999999999999999" gets "out of range" rather than
    // "not a whole number".
    if (r.ec == std::errc::result_out_of_range) return refused("out of range");
    // The end-pointer check refuses trailing text: "12ab" parses 12, but ptr stops at 'a'.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return refused("not a whole number");
    }
    return ixParsed{Value{n}, {}};
}

ixParsed parseFloat(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec == std::errc::result_out_of_range) return refused("out of range");
    // isfinite refuses "inf" and "nan", which from_chars would otherwise accept.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(d)) {
        return refused("not a number");
    }
    return ixParsed{Value{d}, {}};
}

ixParsed parseDateTime(std::string_view s) {
    // Empty text is the default TDateTime rather than a refusal.
    if (s.empty()) return ixParsed{Value{TDateTime()}, {}};
    const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    static const char* const kFormats[] = {
        "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd",
        "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-ddThh:mm"};
    // Formats are tried in order and the first valid parse wins; "2024-05-01" fails the longer
    // ones and matches the plain date.
    for (const char* format : kFormats) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
        if (dt.isValid()) return ixParsed{Value{TDateTime::fromQDateTime(dt)}, {}};
    }
    return refused("not a date and time (yyyy-MM-dd hh:mm:ss)");
}

// The property's own bounds, from its attributes "min" and "max" (whole numbers): a value
// outside them is refused with the range.
ixParsed withinBounds(const kq::refl::Property& p, ixParsed parsed) {
    // An already refused parse passes through unchanged.
    if (!parsed.value) return parsed;
    const auto min = p.attribute("min");
    const auto max = p.attribute("max");
    if (!min && !max) return parsed;
    double v = 0;
    if (const auto* n = std::get_if<std::int64_t>(&*parsed.value)) {
        v = static_cast<double>(*n);
    } else if (const auto* d = std::get_if<double>(&*parsed.value)) {
        v = *d;
    } else {
        return parsed;
    }
    // A bound whose text does not parse falls back to infinity, leaving that side open; from_chars
    // reads only the leading number, so "10abc" counts as 10.
    auto bound = [](const std::optional<std::string>& text, double fallback) {
        if (!text) return fallback;
        double b = fallback;
        const auto r = std::from_chars(text->data(), text->data() + text->size(), b);
        return r.ec == std::errc() ? b : fallback;
    };
    const double lo = bound(min, -std::numeric_limits<double>::infinity());
    const double hi = bound(max, std::numeric_limits<double>::infinity());
    // With min "1" and max "65535", a value of 0 fails both checks and is refused with "outside
    // 1..65535".
    if (v >= lo && v <= hi) return parsed;
    if (!max) return refused("less than " + *min);
    if (!min) return refused("more than " + *max);
    return refused("outside " + *min + ".." + *max);
}

ixParsed parseColor(std::string_view s) {
    // Seven characters is "#RRGGBB", nine is "#AARRGGBB"; any other length is refused before any
    // digit is read.
    if (s.size() != 7 && s.size() != 9) return refused("not a colour (#AARRGGBB)");
    if (s.front() != '#') return refused("not a colour (#AARRGGBB)");
    std::uint32_t v = 0;
    const std::string_view digits = s.substr(1);
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
        return refused("not a colour (#AARRGGBB)");
    }
    // Six digits carry no alpha, so the colour is made opaque: "#90EE90" becomes 0xFF90EE90.
    if (digits.size() == 6) v |= 0xFF000000u;
    return ixParsed{Value{TAlphaColor(v)}, {}};
}

// The first entry whose name matches, letter case ignored, gives the value; the error names the
// enumeration.
ixParsed parseEnum(const kq::refl::EnumInfo* info, std::string_view s) {
    if (info) {
        for (const auto& e : info->entries()) {
            if (equalsNoCase(e.name, s)) return ixParsed{Value{e.value}, {}};
        }
    }
    return refused("not one of the names of " + (info ? info->name() : std::string("it")));
}

ixParsed parseSet(const kq::refl::EnumInfo* info, std::string_view s) {
    // Brackets are optional, but an opening '[' without a closing ']' is refused.
    if (!s.empty() && s.front() == '[') {
        if (s.back() != ']') return refused("a set ends with ]");
        s = trim(s.substr(1, s.size() - 2));
    }
    std::int64_t mask = 0;
    // Each comma-separated name is trimmed, looked up and ORed in: "[a, b]" gives the bits of a|b,
    // "[]" gives 0; a repeated name just sets its bits again.
    while (!s.empty()) {
        const std::size_t comma = s.find(',');
        const std::string_view name = trim(s.substr(0, comma));
        bool found = false;
        if (info) {
            for (const auto& e : info->entries()) {
                if (equalsNoCase(e.name, name)) {
                    mask |= e.value;
                    found = true;
                    break;
                }
            }
        }
        if (!found) return refused(quoted(name) + " is not an element of the set");
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return ixParsed{Value{mask}, {}};
}

// Splits on LF and drops a CR before it, so CR LF and LF both work; "a\r\nb\n" gives "a", "b" and
// an empty last line, while empty text gives no lines.
std::vector<std::string> splitLines(std::string_view s) {
    std::vector<std::string> lines;
    if (s.empty()) return lines;
    for (;;) {
        const std::size_t nl = s.find('\n');
        std::string_view line = s.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (nl == std::string_view::npos) break;
        s.remove_prefix(nl + 1);
    }
    return lines;
}

}  // namespace

std::string ixValueText(const kq::refl::Property& p, const Value& value) {
    // A monostate value has no text, whatever the kind.
    if (std::holds_alternative<std::monostate>(value)) return std::string();
    // Each case returns only when the value holds the alternative for its kind; a mismatch falls
    // through to the empty text at the end.
    switch (p.kind()) {
        case PropertyKind::Integer:
        case PropertyKind::Int64:
            if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
            break;
        case PropertyKind::Float:
            if (const auto* d = std::get_if<double>(&value)) return floatText(*d);
            break;
        case PropertyKind::DateTime:
            if (const auto* t = std::get_if<TDateTime>(&value)) return dateTimeText(*t);
            break;
        case PropertyKind::Color:
            if (const auto* c = std::get_if<TAlphaColor>(&value)) return colorText(*c);
            break;
        case PropertyKind::String:
            if (const auto* s = std::get_if<std::string>(&value)) return *s;
            break;
        case PropertyKind::Char:
            if (const auto* c = std::get_if<char16_t>(&value)) {
                return QString(QChar(*c)).toStdString();
            }
            break;
        case PropertyKind::Boolean:
            if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
            break;
        case PropertyKind::Enumeration:
            // A number with no named entry, or with no enum info, shows as its decimal, e.g. "7".
            if (const auto* n = std::get_if<std::int64_t>(&value)) {
                if (p.enumInfo()) {
                    if (auto name = p.enumInfo()->nameOf(*n)) return std::string(*name);
                }
                return std::to_string(*n);
            }
            break;
        case PropertyKind::Set:
            if (const auto* n = std::get_if<std::int64_t>(&value)) {
                return setText(p.enumInfo(), *n);
            }
            break;
        case PropertyKind::StringList:
            if (const auto* lines = std::get_if<std::vector<std::string>>(&value)) {
                std::string text;
                for (std::size_t i = 0; i < lines->size(); ++i) {
                    // Lines are joined with CR LF, which splitLines reads back into the same list.
                    if (i) text += "\r\n";
                    text += (*lines)[i];
                }
                return text;
            }
            break;
        case PropertyKind::Variant:
            if (const auto* box = std::get_if<kq::refl::VariantBox>(&value)) {
                return box->value.toString().toStdString();
            }
            break;
        case PropertyKind::Class:
        case PropertyKind::List:
        case PropertyKind::Other:
            break;
    }
    return std::string();
}

ixParsed ixParseValue(const kq::refl::Property& p, std::string_view text) {
    // Trimmed text serves the number, date, colour, Boolean, enumeration and set parsers; String,
    // Char and StringList below use the raw text.
    const std::string_view s = trim(text);
    switch (p.kind()) {
        case PropertyKind::Integer:
        case PropertyKind::Int64:
            return withinBounds(p, parseWhole(s));
        case PropertyKind::Float:
            return withinBounds(p, parseFloat(s));
        case PropertyKind::DateTime:
            return parseDateTime(s);
        case PropertyKind::Color:
            return parseColor(s);
        case PropertyKind::String:
            // The string keeps its surrounding blanks.
            return ixParsed{Value{std::string(text)}, {}};
        case PropertyKind::Char: {
            // Untrimmed, so a single space is a valid char; the size counts UTF-16 units, so a
            // character needing two units is refused.
            const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            if (q.size() != 1) return refused("not a single character");
            return ixParsed{Value{static_cast<char16_t>(q.front().unicode())}, {}};
        }
        case PropertyKind::Boolean:
            if (equalsNoCase(s, "true")) return ixParsed{Value{true}, {}};
            if (equalsNoCase(s, "false")) return ixParsed{Value{false}, {}};
            return refused("not True or False");
        case PropertyKind::Enumeration:
            return parseEnum(p.enumInfo(), s);
        case PropertyKind::Set:
            return parseSet(p.enumInfo(), s);
        case PropertyKind::StringList:
            return ixParsed{Value{splitLines(text)}, {}};
        case PropertyKind::Variant:
        case PropertyKind::Class:
        case PropertyKind::List:
        case PropertyKind::Other:
            break;
    }
    // Variant, Class, List and Other end here, refused with the kind's name.
    return refused(std::string("a ") + std::string(kq::refl::kindName(p.kind())) +
                   " value cannot be edited as text");
}

}  // namespace kq::ui
