/*
 * Prints a JValue tree as compact JSON and re-lays compact JSON text with indentation. Print
 * recurses through the tree, writes keywords and number texts directly, and sends every string and
 * member name through AppendString. PrintEscaped and PrintPlain differ only in the escapeNonAscii
 * flag, which is passed unchanged down the whole tree. FormatJson works on printed text rather
 * than on a JValue. It tracks only whether it is inside a string and how deep the brackets nest.
 */
#include "xlib/json/serializer/json_print.h"

#include <cstdint>

#include "xlib/json/tokens/json_escape.h"

namespace kq::json {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendUnit(std::string& out, std::uint32_t unit) {
    const char buf[6] = {'\\',
                         'u',
                         kHex[(unit >> 12) & 0xF],
                         kHex[(unit >> 8) & 0xF],
                         kHex[(unit >> 4) & 0xF],
                         kHex[unit & 0xF]};
    out.append(buf, sizeof buf);
}

// The short escape of an ASCII byte, or 0 when it has none.
char ShortEscape(unsigned char c) {
    // The slash has no case here, so it falls to the default and is printed unchanged.
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return 0;
    }
}

void AppendString(std::string& out, std::string_view text, bool escapeNonAscii) {
    out.push_back('"');
    std::size_t i = 0;
    // ASCII bytes are handled one at a time; any byte from 0x80 up starts a sequence that
    // DecodeUtf8 measures, answering its length, or 0 when it is not valid UTF-8.
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (const char e = ShortEscape(c)) {
                out.push_back('\\');
                out.push_back(e);
            } else if (c < 0x20) {
                AppendUnit(out, c);
            } else {
                out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {  // not UTF-8: the replacement character stands for the byte
            if (escapeNonAscii)
                AppendUnit(out, 0xFFFD);
            else
                out.append("\xEF\xBF\xBD");
            // Only the one failing byte is consumed, so the next byte is tried as the start of a
            // new sequence.
            ++i;
            continue;
        }
        if (!escapeNonAscii) {
            // Plain mode copies the sequence's original bytes rather than re-encoding the code
            // point.
            out.append(text.substr(i, len));
        } else if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair. For U+1F600, v is 0xF600, so the high
            // unit is 0xD800+0x3D=0xD83D and the low unit is 0xDC00+0x200=0xDE00.
            const std::uint32_t v = cp - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
        i += len;
    }
    out.push_back('"');
}

void Print(std::string& out, const JValue& v, bool escapeNonAscii) {
    switch (v.kind()) {
        case JValue::Kind::Null:
            out.append("null");
            return;
        case JValue::Kind::False:
            out.append("false");
            return;
        case JValue::Kind::True:
            out.append("true");
            return;
        case JValue::Kind::Number:
            // The number's stored text is written verbatim, so the output is exactly the text the
            // value was read or built with.
            out.append(v.text());
            return;
        case JValue::Kind::String:
            AppendString(out, v.text(), escapeNonAscii);
            return;
        case JValue::Kind::Array:
            out.push_back('[');
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) out.push_back(',');
                Print(out, v.at(i), escapeNonAscii);
            }
            out.push_back(']');
            return;
        case JValue::Kind::Object:
            out.push_back('{');
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) out.push_back(',');
                // Member names go through the same escaping as string values.
                AppendString(out, v.nameAt(i), escapeNonAscii);
                out.push_back(':');
                Print(out, v.at(i), escapeNonAscii);
            }
            out.push_back('}');
            return;
    }
}

// A level below zero, which surplus closing brackets produce, is treated as zero, so no negative
// count is converted to a size.
void NewLine(std::string& out, int level, std::size_t indent) {
    out.append("\r\n");
    out.append(static_cast<std::size_t>(level > 0 ? level : 0) * indent, ' ');
}

}  // namespace

std::string PrintEscaped(const JValue& value) {
    std::string out;
    Print(out, value, true);
    return out;
}

std::string PrintPlain(const JValue& value) {
    std::string out;
    Print(out, value, false);
    return out;
}

std::string FormatJson(std::string_view compact, std::size_t indent) {
    std::string out;
    // Indentation usually makes the text longer; doubling is only a first estimate, and the string
    // still grows past it.
    out.reserve(compact.size() * 2);
    int level = 0;
    bool inString = false;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (inString) {
            out.push_back(c);
            // The escaped character is copied together with its backslash, so an escaped quote
            // does not end the string.
            if (c == '\\' && i + 1 < compact.size()) {
                out.push_back(compact[++i]);
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                out.push_back(c);
                break;
            case '{':
            case '[': {
                const char close = c == '{' ? '}' : ']';
                // An empty container is printed as {} or [] on its own line position, and the
                // level stays unchanged.
                if (i + 1 < compact.size() && compact[i + 1] == close) {
                    out.push_back(c);
                    out.push_back(close);
                    ++i;
                    break;
                }
                out.push_back(c);
                NewLine(out, ++level, indent);
                break;
            }
            case '}':
            case ']':
                // The level drops before the line break, so the closing bracket lines up with the
                // line that opened it. For {"a":[1]} with indent 4, the result is {, then four
                // blanks and "a": [, then eight blanks and 1, then four blanks and ], then }.
                NewLine(out, --level, indent);
                out.push_back(c);
                break;
            case ',':
                out.push_back(c);
                NewLine(out, level, indent);
                break;
            case ':':
                out.append(": ");
                break;
            case ' ':
            case '\t':
            case '\r':
            case '\n':
                break;  // the layout is ours alone
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace kq::json
