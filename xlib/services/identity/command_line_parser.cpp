/*
 * Fills a QObject's published properties from command-line items and builds the matching help
 * text, both from the reflected property list and its per-property attributes. parseCommandLine
 * runs two passes. First it sets the positional properties by index. Then it reads every item,
 * including the positional ones, as a possible named parameter. commandLineHelp walks the same
 * list in the same order. positionOf and parameterName are shared, so parsing and help agree on
 * which properties are positional and what their names are.
 */
#include "xlib/services/identity/command_line_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/reflection/class_properties.h"
#include "platform/text/ascii_text.h"

namespace kq::services {

namespace {

constexpr std::string_view kHelpName = "Help";
constexpr std::string_view kHelpAlias = "h";
constexpr std::string_view kHelpText = "Show this documentation";

// Answers nothing when the attribute is missing, has extra characters or is below 1. "2" gives 2,
// while "2x", "0" and "-1" give nothing, so such a property is treated as named.
std::optional<int> positionOf(const kq::refl::Property& p) {
    const auto text = p.attribute("positional");
    if (!text) return std::nullopt;
    int n = 0;
    const auto r = std::from_chars(text->data(), text->data() + text->size(), n);
    if (r.ec != std::errc() || r.ptr != text->data() + text->size() || n < 1) return std::nullopt;
    return n;
}

std::string parameterName(const kq::refl::Property& p) {
    return p.attribute("named").value_or(p.name());
}

// Positional properties are skipped, so no named item can set them. When two properties share a
// name, the first in published order wins.
const kq::refl::Property* findNamed(const kq::refl::ClassProperties& props, std::string_view name) {
    for (const kq::refl::Property* p : props.published()) {
        if (positionOf(*p)) continue;
        if (kq::text::equalsNoCase(parameterName(*p), name)) return p;
    }
    return nullptr;
}

std::string numericError(const kq::refl::Property& p) {
    return "Parameter \"" + parameterName(p) + "\" needs a numeric value";
}

// Sets p from a value text; the error text when the value does not fit.
std::optional<std::string> assign(QObject& target, const kq::refl::Property& p,
                                  const std::string& value) {
    // Both integer kinds are parsed as 64-bit. The whole text must be a number, so "12a" and "+5"
    // are refused. A write the property does not accept gives the same message. A string write's
    // status is not checked.
    switch (p.kind()) {
        case kq::refl::PropertyKind::Integer:
        case kq::refl::PropertyKind::Int64: {
            std::int64_t n = 0;
            const char* end = value.data() + value.size();
            const auto r = std::from_chars(value.data(), end, n);
            if (r.ec != std::errc() || r.ptr != end) return numericError(p);
            if (p.write(target, kq::refl::Value(n)) != kq::refl::SetStatus::Ok)
                return numericError(p);
            return std::nullopt;
        }
        case kq::refl::PropertyKind::String:
            p.write(target, kq::refl::Value(value));
            return std::nullopt;
        default:
            return std::nullopt;  // no other kind is a command-line parameter
    }
}

}  // namespace

CommandLineResult parseCommandLine(QObject& target, const std::vector<std::string>& items) {
    CommandLineResult result;
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(target);

    // Item N sets the property at position N only when there are at least N items. The answer of
    // assign is dropped here, so a bad positional value never stops the parse.
    for (const kq::refl::Property* p : props.published()) {
        const auto position = positionOf(*p);
        if (position && static_cast<std::size_t>(*position) <= items.size())
            assign(target, *p, items[static_cast<std::size_t>(*position) - 1]);
    }

    for (const std::string& item : items) {
        if (item == "=") {
            result.ok = false;
            result.error = "Not valid commandline \"" + item + "\"";
            return result;
        }
        std::string_view text = item;
        // Only a double dash is stripped, so "-name" keeps its dash and can only match the help
        // switch below.
        if (text.substr(0, 2) == "--") text.remove_prefix(2);
        // The split is at the first "=": "--a=b=c" gives name "a" and value "b=c", and "a" alone
        // gives an empty value.
        const auto eq = text.find('=');
        const std::string_view name = text.substr(0, eq);
        const std::string value =
            eq == std::string_view::npos ? std::string() : std::string(text.substr(eq + 1));

        // The help switch also answers to the usual one-dash form: -h, -help.
        const std::string_view helpName =
            item.size() > 1 && item[0] == '-' && item[1] != '-' ? name.substr(1) : name;
        // "--help", "help", "-Help", "-h" and "h=1" all set help. The loop then continues, so
        // later items are still applied.
        if (kq::text::equalsNoCase(helpName, kHelpName) ||
            kq::text::equalsNoCase(helpName, kHelpAlias)) {
            result.help = true;
            continue;
        }
        const kq::refl::Property* p = findNamed(props, name);
        if (!p) continue;
        if (p->kind() == kq::refl::PropertyKind::Boolean) {
            p->write(target, kq::refl::Value(true));
            continue;
        }
        // "--name=" is treated like "--name", so a string property cannot be set to empty here.
        if (value.empty()) continue;
        // The parse ends at the first bad value with ok false. Properties set before it keep their
        // new values.
        if (auto error = assign(target, *p, value)) {
            result.ok = false;
            result.error = std::move(*error);
            return result;
        }
    }
    return result;
}

std::string commandLineHelp(const QMetaObject& cls, std::string_view program) {
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(cls);
    std::string text;
    if (auto description = kq::refl::classAttribute(cls, "description"))
        text += *description + "\n";
    std::string usage = "Usage: " + std::string(program);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const kq::refl::Property* p : props.published()) {
        const std::string help = p->attribute("help").value_or("");
        const std::string valueName = p->attribute("valueName").value_or("value");
        // Positional entries appear in published order, not sorted by their position number.
        if (positionOf(*p)) {
            usage += " [" + valueName + "]";
            lines.emplace_back(valueName, help);
        } else if (p->kind() == kq::refl::PropertyKind::Boolean) {
            lines.emplace_back("--" + parameterName(*p), help);
        } else {
            lines.emplace_back("--" + parameterName(*p) + "=<" + valueName + ">", help);
        }
    }
    usage += " [options]";
    lines.emplace_back("--" + std::string(kHelpName) + ", --" + std::string(kHelpAlias),
                       std::string(kHelpText));

    // Each right column starts two spaces past the widest left text. For example, with "--Help,
    // --h" (11 characters) and "file" (4), "file" is followed by 9 blanks.
    std::size_t width = 0;
    for (const auto& line : lines) width = std::max(width, line.first.size());
    text += usage + "\n";
    for (const auto& [left, right] : lines)
        text += "  " + left + std::string(width - left.size() + 2, ' ') + right + "\n";
    return text;
}

}  // namespace kq::services
