/*
 * Pulls JSON tokens one at a time for a caller that reads an object structure. PeekState works out
 * the next token once and caches it in FPeeked; the scope stack FStack tells it whether a comma,
 * colon, name or closing bracket must come next. Each Read method checks that cached state and
 * sets FPeeked back to jstNone to consume it. Numbers are scanned at peek time into FPeekedInt64
 * or the text FPeekedNumber, while a string is only located by its opening quote and scanned when
 * read or skipped. A conversion that fails leaves the token as jstBuffered text in FPeekedString,
 * and fFullName tracks a dotted path of the objects entered.
 */
#include "xlib/json/json_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "xlib/json/json_escape.h"
#include "xlib/json/json_number.h"
#include "zorv/client/tlogtest.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What may follow a keyword or a number.
bool IsTerminator(char c) {
    switch (c) {
        case '/':
        case '\\':
        case ';':
        case '#':
        case '{':
        case '}':
        case '[':
        case ']':
        case ':':
        case ',':
        case '\'':
        case ' ':
        case '\r':
        case '\n':
        case '\f':
        case '\t':
            return true;
        default:
            return false;
    }
}

// Integers are gathered as negative numbers so that the most negative one fits; beyond this
// value one more digit may not fit.
constexpr std::int64_t kLastSafeValue = std::numeric_limits<std::int64_t>::min() / 10;

}  // namespace

XJSONReader::XJSONReader(std::istream& source) : FReader(source) {}

XJSONReader::XJSONReader(std::string_view text) : FReader(text) {}

// Stops at the first non-blank byte or at the end of input.
void XJSONReader::SkipWhitespace() {
    while (IsBlank(FReader.PeekChar()) && !FReader.Eof()) FReader.MoveNext(1);
}

char XJSONReader::NextNonBlank() {
    SkipWhitespace();
    return FReader.PeekChar();
}

void XJSONReader::Push(XJSONScope scope) {
    // FStack.Push reports false when no more levels fit, and that becomes ETooManyDepthLevels.
    if (!FStack.Push(scope)) throw ETooManyDepthLevels();
}

void XJSONReader::Pop() {
    FStack.Pop();
}

// Repeated peeks return the cached state without moving the input; only the first call after a
// consume scans.
XJSONState XJSONReader::PeekState() {
    if (FPeeked == jstNone) FPeeked = DoPeek();
    return FPeeked;
}

XJSONState XJSONReader::DoPeek() {
    // Set only for the first element of an array, so PeekValue may take a ']' there as the end of
    // an empty array.
    bool arrayWasEmpty = false;
    switch (FStack.Top()) {
        case jscEmptyArray:
            FStack.ReplaceTop(jscNonEmptyArray);
            arrayWasEmpty = true;
            break;
        case jscNonEmptyArray: {
            const char c = NextNonBlank();
            // After an element only ']' or ',' may follow, so [1 2] throws EUnterminatedArray.
            if (c == ']') {
                FReader.MoveNext(1);
                SkipWhitespace();
                return jstEndArray;
            }
            if (c != ',' || FReader.Eof()) throw EUnterminatedArray();
            FReader.MoveNext(1);
            SkipWhitespace();
            break;
        }
        case jscEmptyObject:
        case jscNonEmptyObject: {
            const bool wasEmpty = FStack.Top() == jscEmptyObject;
            // The top becomes jscDanglingName before the name is returned, so the peek after
            // ReadName expects the colon.
            FStack.ReplaceTop(jscDanglingName);
            // A comma or closing brace is required only after a member. A trailing comma, as in
            // {"a":1,}, reaches the name check with wasEmpty false and throws ENameExpected.
            if (!wasEmpty) {
                const char c = NextNonBlank();
                if (c == '}') {
                    FReader.MoveNext(1);
                    SkipWhitespace();
                    return jstEndObject;
                }
                if (c != ',' || FReader.Eof()) throw EUnterminatedObject();
                FReader.MoveNext(1);
                SkipWhitespace();
            }
            const char c = NextNonBlank();
            // The position is left just after the opening quote; ReadName or PeekName scans the
            // name itself.
            if (c == '"' && !FReader.Eof()) {
                FReader.MoveNext(1);
                return jstDoubleQuotedName;
            }
            if (c == '}' && wasEmpty) {
                FReader.MoveNext(1);
                SkipWhitespace();
                return jstEndObject;
            }
            throw ENameExpected();
        }
        case jscDanglingName:
            // Reset before the value, so the peek after the value looks for a comma or '}'.
            FStack.ReplaceTop(jscNonEmptyObject);
            if (NextNonBlank() != ':' || FReader.Eof()) throw EColonExpected();
            FReader.MoveNext(1);
            SkipWhitespace();
            break;
        case jscEmptyDocument:
            FStack.ReplaceTop(jscNonEmptyDocument);
            break;
        // Only one root: anything but trailing white space after it throws
        // EMultipleRootNotAllowed.
        case jscNonEmptyDocument:
            SkipWhitespace();
            if (FReader.Eof()) return jstEOF;
            throw EMultipleRootNotAllowed();
    }
    return PeekValue(arrayWasEmpty);
}

XJSONState XJSONReader::PeekValue(bool arrayWasEmpty) {
    const char c = NextNonBlank();
    // Size 1 means only the document scope is on the stack, so this value is the root, which must
    // be an object or array.
    const bool topLevel = FStack.Size() == 1;
    if (!FReader.Eof()) {
        switch (c) {
            case '"':
                if (topLevel) throw EObjectOrArrayExpected();
                FReader.MoveNext(1);
                // The string is not scanned here; ReadString, ReadName or SkipValue finds its
                // closing quote later.
                return jstDoubleQuoted;
            case '[':
                FReader.MoveNext(1);
                SkipWhitespace();
                return jstBeginArray;
            case '{':
                FReader.MoveNext(1);
                SkipWhitespace();
                return jstBeginObject;
            case ']':
                // A ']' right after a comma, as in [1,], is refused; only an empty array may close
                // here.
                if (!arrayWasEmpty) throw EExpectedValue();
                FReader.MoveNext(1);
                SkipWhitespace();
                return jstEndArray;
            default:
                break;
        }
    }
    if (topLevel) throw EObjectOrArrayExpected();
    if (FReader.Eof()) throw EExpectedValue();
    XJSONState state = PeekKeyword();
    if (state == jstNone) state = PeekNumber();
    if (state == jstNone) throw EExpectedValue();
    return state;
}

XJSONState XJSONReader::PeekKeyword() {
    // OR with 0x20 lower-cases ASCII letters, so TRUE, False and nUlL are accepted as well.
    const char first = static_cast<char>(FReader.PeekChar() | 0x20);
    const char* word;
    XJSONState result;
    switch (first) {
        case 't':
            word = "true", result = jstTrue;
            break;
        case 'f':
            word = "false", result = jstFalse;
            break;
        case 'n':
            word = "null", result = jstNull;
            break;
        default:
            return jstNone;
    }
    FReader.MoveNext(1);
    // Each further character must match, so tru followed by a comma throws here rather than
    // falling through to the number scan.
    for (const char* w = word + 1; *w; ++w) {
        if ((FReader.NextChar() | 0x20) != *w) throw EExpectedValue();
    }
    if (!FReader.Eof() && !IsTerminator(FReader.PeekChar())) throw EExpectedValue();
    return result;
}

XJSONState XJSONReader::PeekNumber() {
    const char first = FReader.PeekChar();
    if (first != '-' && !IsDigit(first)) return jstNone;

    // States of a small recognizer for -?digits(.digits)?(e[+-]?digits)?. Only the digits before
    // any '.' or 'e' are gathered into value.
    enum { None, Sign, Digit, Decimal, Fraction, ExpE, ExpSign, ExpDigit } st = None;
    bool negative = false;
    bool exact = true;
    std::int64_t value = 0;
    const std::size_t start = FReader.Position();
    // A number of 255 or more characters leaves the loop without a terminator and throws.
    for (int count = 0; count < 255; ++count) {
        const char c = FReader.NextChar();
        if (IsDigit(c)) {
            const int d = c - '0';
            switch (st) {
                case None:
                case Sign:
                    st = Digit;
                    value = -d;
                    break;
                case Digit:
                    // A zero followed by another digit, as in 01 or -05, is refused.
                    if (value == 0) throw EExpectedValue();  // no leading zeros
                    // kLastSafeValue is -922337203685477580. Above it, value * 10 - d cannot
                    // overflow; at it, only d <= 8 fits, giving -9223372036854775808. Any further
                    // digit clears exact, and the number falls back to text.
                    if (exact && (value > kLastSafeValue || (value == kLastSafeValue && d <= 8))) {
                        value = value * 10 - d;
                    } else {
                        exact = false;
                    }
                    break;
                case Decimal:
                    st = Fraction;
                    break;
                case ExpE:
                case ExpSign:
                    st = ExpDigit;
                    break;
                case Fraction:
                case ExpDigit:
                    break;
            }
            continue;
        }
        switch (c) {
            case '-':
                if (st == None) {
                    st = Sign;
                    negative = true;
                } else if (st == ExpE) {
                    st = ExpSign;
                } else {
                    throw EExpectedValue();
                }
                continue;
            case '+':
                if (st != ExpE) throw EExpectedValue();
                st = ExpSign;
                continue;
            case '.':
                if (st != Digit) throw EExpectedValue();
                st = Decimal;
                continue;
            case 'e':
            case 'E':
                if (st != Digit && st != Fraction) throw EExpectedValue();
                st = ExpE;
                continue;
            default:
                break;
        }
        // The terminator has been read; it is put back so that the enclosing scope sees it.
        if (!IsTerminator(c)) throw EExpectedValue();
        FReader.Backup();
        // value holds the negated magnitude. Unsigned 9223372036854775808 reaches the minimum but
        // cannot be negated, so it goes out as jstNumber text, while -9223372036854775808 stays an
        // integer.
        if (st == Digit && exact &&
            (negative || value != std::numeric_limits<std::int64_t>::min())) {
            FPeekedInt64 = negative ? value : -value;
            return jstInt64;
        }
        // Fractions, exponents and inexact integers keep their spelling, such as 1.5e3, for
        // ReadDouble or ReadString to convert.
        if (st == Digit || st == Fraction || st == ExpDigit) {
            FPeekedNumber = FReader.Text().substr(start, FReader.Position() - start);
            return jstNumber;
        }
        // Ends that leave a dangling '-', '.', 'e' or sign, as in 1. or 2e+, are no number.
        throw EExpectedValue();
    }
    throw EExpectedValue();
}

std::size_t XJSONReader::FindStringEnd() const {
    const std::string_view text = FReader.Text();
    const std::size_t start = FReader.Position();
    std::size_t from = start;
    for (;;) {
        const void* hit = std::memchr(text.data() + from, '"', text.size() - from);
        // There is no closing quote anywhere in the rest of the text.
        if (hit == nullptr) throw EEndOfInputReached();
        const std::size_t quote =
            static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        // An odd run of backslashes before the quote escapes it.
        std::size_t slashes = 0;
        while (quote - slashes > start && text[quote - slashes - 1] == '\\') ++slashes;
        // With two backslashes before a quote, the backslashes escape each other and the quote
        // ends the text; with one, the search resumes after that quote. Counting never goes back
        // past the start of the string.
        if (slashes % 2 == 0) return quote;
        from = quote + 1;
    }
}

void XJSONReader::TakeQuotedText(std::string& out) {
    const std::size_t start = FReader.Position();
    const std::size_t end = FindStringEnd();
    const std::string_view raw = FReader.Text().substr(start, end - start);
    out.clear();
    // Without backslashes the raw bytes are the value and are copied as they stand.
    if (raw.find('\\') == std::string_view::npos) {
        out.assign(raw);
    } else {
        kq::json::AppendUnescaped(out, raw);
    }
    // Moves past the closing quote.
    FReader.SetPosition(end + 1);
}

void XJSONReader::SkipQuotedText() {
    FReader.SetPosition(FindStringEnd() + 1);
}

void XJSONReader::Expect(XJSONState state) {
    // On a mismatch FPeeked is kept, so the token is still there for another read.
    if (PeekState() != state) throw EInvalidStateException(state);
    FPeeked = jstNone;
}

XJSONToken XJSONReader::Peek() {
    switch (PeekState()) {
        case jstBeginObject:
            return jstoBeginObject;
        case jstEndObject:
            return jstoEndObject;
        case jstBeginArray:
            return jstoBeginArray;
        case jstEndArray:
            return jstoEndArray;
        case jstDoubleQuotedName:
            return jstoName;
        case jstTrue:
        case jstFalse:
            return jstoBoolean;
        case jstNull:
            return jstoNull;
        case jstDoubleQuoted:
        case jstBuffered:
            return jstoText;
        case jstInt64:
        case jstNumber:
            return jstoNumber;
        case jstNone:
        case jstEOF:
            break;
    }
    return jstoEOF;
}

bool XJSONReader::HasNext() {
    const XJSONState state = PeekState();
    // False at a closing bracket or brace, which the caller then takes with ReadEndArray or
    // ReadEndObject. At the end of input it answers true.
    return state != jstEndObject && state != jstEndArray;
}

bool XJSONReader::IsNull() {
    return PeekState() == jstNull;
}

bool XJSONReader::Eof() {
    return PeekState() == jstEOF;
}

void XJSONReader::ReadBeginObject() {
    if (PeekState() != jstBeginObject) throw EInvalidStateException(jstBeginObject);
    Push(jscEmptyObject);
    FPeeked = jstNone;
    // The path grows by the last name read. The root object gives root, or root.<fObjName>; after
    // ReadName("a"), a nested object gives root.a, and ReadEndObject removes that part again.
    if (!fDeferredName.empty()) {
        fFullName.append(".").append(fDeferredName);
    } else if (!fObjName.empty()) {
        fFullName.assign("root.").append(fObjName);
    } else {
        fFullName.assign("root");
    }
}

void XJSONReader::ReadEndObject() {
    Expect(jstEndObject);
    Pop();
    // Clearing fDeferredName means an object begun without a ReadName in between adds no part to
    // the path.
    fFullName = ChopName(fFullName);
    fDeferredName.clear();
}

void XJSONReader::ReadBeginArray() {
    if (PeekState() != jstBeginArray) throw EInvalidStateException(jstBeginArray);
    Push(jscEmptyArray);
    FPeeked = jstNone;
}

void XJSONReader::ReadEndArray() {
    Expect(jstEndArray);
    Pop();
}

void XJSONReader::ReadNull() {
    Expect(jstNull);
}

bool XJSONReader::ReadBoolean() {
    const XJSONState state = PeekState();
    // True and false are both accepted; the error names jstTrue for either.
    if (state != jstTrue && state != jstFalse) throw EInvalidStateException(jstTrue);
    FPeeked = jstNone;
    return state == jstTrue;
}

std::string XJSONReader::ReadName() {
    if (PeekState() != jstDoubleQuotedName) throw EInvalidStateException(jstDoubleQuotedName);
    std::string name;
    TakeQuotedText(name);
    FPeeked = jstNone;
    // Kept for ReadBeginObject, which appends it to fFullName when an object value follows.
    fDeferredName = name;
    return name;
}

std::string XJSONReader::ReadString() {
    std::string text;
    // Numbers are accepted as text too: an integer token as its decimal digits, and a jstNumber in
    // its original spelling.
    switch (PeekState()) {
        case jstDoubleQuoted:
            TakeQuotedText(text);
            break;
        case jstBuffered:
            // swap hands the buffered text over and leaves FPeekedString empty.
            text.swap(FPeekedString);
            break;
        case jstInt64:
            text = std::to_string(FPeekedInt64);
            break;
        case jstNumber:
            text.assign(FPeekedNumber);
            break;
        default:
            throw EInvalidStateException(jstDoubleQuoted);
    }
    FPeeked = jstNone;
    return text;
}

std::string XJSONReader::PeekName() {
    const XJSONState state = PeekState();
    if (state == jstBuffered) return FPeekedString;
    if (state != jstDoubleQuoted && state != jstDoubleQuotedName) {
        throw EInvalidStateException(jstDoubleQuotedName);
    }
    const std::size_t at = FReader.Position();
    std::string text;
    TakeQuotedText(text);
    // The position is restored, so the cached state still points at the string and a later read
    // takes it.
    FReader.SetPosition(at);
    return text;
}

std::string XJSONReader::PeekValueText(std::size_t limit) {
    std::string text;
    switch (PeekState()) {
        case jstDoubleQuoted: {
            // A text without its closing quote is shown up to the end of the input, not refused.
            const std::string_view rest = FReader.Text().substr(FReader.Position());
            std::size_t end = 0;
            // Escaped characters are stepped over two bytes at a time, so an escaped quote does
            // not end the preview. With limit 3 and the rest abcdef", the loop stops at 4 and the
            // preview is "abc...".
            while (end < rest.size() && end <= limit && rest[end] != '"') {
                end += rest[end] == '\\' ? 2u : 1u;
            }
            end = std::min(end, rest.size());
            // The raw text is shown with its escapes as written, not decoded.
            text.append("\"").append(rest.substr(0, std::min(end, limit)));
            if (end > limit) text.append("...");
            text.push_back('"');
            break;
        }
        case jstBuffered:
            text.append("\"").append(FPeekedString.substr(0, limit));
            if (FPeekedString.size() > limit) text.append("...");
            text.push_back('"');
            break;
        case jstInt64:
            text = std::to_string(FPeekedInt64);
            break;
        case jstNumber:
            text.assign(FPeekedNumber);
            break;
        case jstTrue:
            text = "true";
            break;
        case jstFalse:
            text = "false";
            break;
        case jstNull:
            text = "null";
            break;
        case jstBeginObject:
            text = "{";
            break;
        case jstBeginArray:
            text = "[";
            break;
        // Names, closing brackets and the end of input give an empty text.
        default:
            break;
    }
    return text;
}

double XJSONReader::ConvertBuffered() {
    double value = 0;
    if (!kq::json::ParseDouble(FPeekedString, value)) {
        throw EConvertError("'" + FPeekedString + "' is not a valid floating point value");
    }
    return value;
}

// Shared by ReadInteger and ReadInt64. It reads an integer token, a number text or a quoted text
// into Int, so "42" and 1e3 (as 1000) are accepted. Values such as 2.5, or values outside Int's
// range, throw EInvalidStateException.
template <typename Int>
Int XJSONReader::ReadWhole() {
    constexpr auto kMin = std::numeric_limits<Int>::min();
    constexpr auto kMax = std::numeric_limits<Int>::max();
    std::int64_t whole = 0;
    switch (PeekState()) {
        case jstInt64:
            // Too big for the caller: the token stays for a wider read.
            if (FPeekedInt64 < kMin || FPeekedInt64 > kMax) throw EInvalidStateException(jstInt64);
            FPeeked = jstNone;
            return static_cast<Int>(FPeekedInt64);
        case jstNumber:
            FPeekedString.assign(FPeekedNumber);
            break;
        case jstDoubleQuoted:
            TakeQuotedText(FPeekedString);
            break;
        default:
            throw EInvalidStateException(jstInt64);
    }
    // From here on a failure keeps the value as text for ReadString or SkipValue.
    FPeeked = jstBuffered;
    // ParseInt64 trims blanks and accepts a leading '+', so a quoted " +7 " reads as 7.
    if (kq::json::ParseInt64(FPeekedString, whole) && whole >= kMin && whole <= kMax) {
        FPeeked = jstNone;
        FPeekedString.clear();
        return static_cast<Int>(whole);
    }
    // A whole number out of range must not come back clamped through a double.
    if (kq::json::IsIntegerText(FPeekedString)) throw EInvalidStateException(jstInt64);
    const double value = ConvertBuffered();
    // The upper bound is -kMin (2^31 or 2^63), which is exact as a double. Converted to double,
    // kMax for int64 would round up to 2^63 and let that value through.
    if (value != std::trunc(value) || value < static_cast<double>(kMin) ||
        value >= -static_cast<double>(kMin)) {
        throw EInvalidStateException(jstInt64);
    }
    FPeeked = jstNone;
    FPeekedString.clear();
    return static_cast<Int>(value);
}

std::int32_t XJSONReader::ReadInteger() {
    return ReadWhole<std::int32_t>();
}

std::int64_t XJSONReader::ReadInt64() {
    return ReadWhole<std::int64_t>();
}

double XJSONReader::ReadDouble() {
    double value = 0;
    switch (PeekState()) {
        case jstInt64:
            FPeeked = jstNone;
            // Integers beyond 2^53 can round in this conversion.
            return static_cast<double>(FPeekedInt64);
        case jstNumber:
            if (kq::json::ParseDouble(FPeekedNumber, value)) {
                FPeeked = jstNone;
                return value;
            }
            // Text that ParseDouble refuses, such as the out-of-range 1e999, is buffered so that
            // ConvertBuffered below raises the error.
            FPeekedString.assign(FPeekedNumber);
            FPeeked = jstBuffered;
            break;
        case jstDoubleQuoted:
            TakeQuotedText(FPeekedString);
            FPeeked = jstBuffered;
            break;
        case jstBuffered:
            break;
        default:
            throw EInvalidStateException(jstNumber);
    }
    // On a throw FPeeked stays jstBuffered, so ReadString or SkipValue can still take the value.
    value = ConvertBuffered();
    FPeeked = jstNone;
    FPeekedString.clear();
    return value;
}

void XJSONReader::SkipValue() {
    // depth counts the containers opened here; scalars and names need no push. Because the scopes
    // are pushed directly rather than through ReadBeginObject, fFullName is left unchanged.
    int depth = 0;
    do {
        switch (PeekState()) {
            case jstBeginObject:
                Push(jscEmptyObject);
                ++depth;
                break;
            case jstBeginArray:
                Push(jscEmptyArray);
                ++depth;
                break;
            case jstEndObject:
            case jstEndArray:
                // No value here to skip: leave the end for its reader.
                if (depth == 0) throw EExpectedValue();
                Pop();
                --depth;
                break;
            case jstDoubleQuoted:
            // Names inside a skipped object are stepped over like strings; the scope stack then
            // expects the colon and the value.
            case jstDoubleQuotedName:
                SkipQuotedText();
                break;
            case jstBuffered:
                FPeekedString.clear();
                break;
            default:
                break;
        }
        // Consumes the current token; keywords and numbers were already passed over during the
        // peek.
        FPeeked = jstNone;
    } while (depth > 0);
}

std::string XJSONReader::ChopName(const std::string& name) {
    std::string result = name;
    try {
        // On failure the error is logged at error level through zorvCFG, and the path is returned
        // unchanged.
        kq::json::ChopFullName(result);
    } catch (const std::exception& e) {
        zorvCFG("XJSONReader").error("XJSONReader.ChopName", e.what(), xError);
        return name;
    }
    return result;
}
