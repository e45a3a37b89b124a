#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "xlib/json/serializer/json_document.h"

namespace kq::json {

// The two compact printers of the serializer road: no white space between tokens, numbers as
// their text, members in their order.
//
// Escaping printer: pure ASCII. Quote and backslash get a backslash; backspace, tab, line feed,
// form feed and carriage return are \b \t \n \f \r; every other character below 32 and every
// character above 127 is \u and four upper-case hexadecimal digits of its UTF-16 code units.
// The slash is not escaped.
std::string PrintEscaped(const JValue& value);

// Plain printer: the same seven short escapes, the other control characters below 32 as \u00XX
// (a raw control character is not valid JSON), every other character unchanged (UTF-8).
std::string PrintPlain(const JValue& value);

// Re-lays compact JSON text with indentation: `indent` blanks per level (four by default), CR LF
// line ends, ": " between a name and its value, an empty object or array kept as {} or []. Text
// inside strings is not touched; the text is not checked otherwise.
std::string FormatJson(std::string_view compact, std::size_t indent = 4);

}  // namespace kq::json
