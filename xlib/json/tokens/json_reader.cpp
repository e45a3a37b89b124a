/*
 * Pulls JSON tokens one at a time from an in-memory text. The text is either borrowed, or owned
 * after being moved in or read from a stream. DoPeek uses the container stack (FStack) to consume
 * commas, colons and brackets, checks the document's shape, and classifies the next token as an
 * XJSONState, leaving FCur at that token. Each Read method checks the peeked state, consumes the
 * token and resets FPeeked to jstNone. Numbers first go through a fast scan (PeekNumber) and fall
 * back to a strict one (PeekNumberCarefully), leaving their result in FPeekedInt64, FPeekedNumber
 * or FPeekedDouble. A numeric read that fails keeps the value as text (jstBuffered), so that
 * ReadString or SkipValue can still take it. ReadBeginObject, ReadEndObject and ReadNameView
 * maintain a dotted path of the current object in fFullName.
 */
#include "xlib/json/tokens/json_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <utility>

#include "xlib/json/tokens/json_escape.h"
#include "xlib/json/tokens/json_number.h"
#include "zorv/client/tlogtest.h"

namespace {

using kq::json::IsBlank;

// Errors are rare: raised out of line, they keep the scanning code small.
template <typename Error, typename... Args>
[[noreturn, gnu::cold, gnu::noinline]] void Raise(Args... args) {
    // The arguments are taken by value and passed straight to the error's constructor, for example
    // the expected state for EInvalidStateException.
    throw Error(args...);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What may follow a keyword or a number.
constexpr std::array<bool, 256> MakeTerminatorTable() {
    std::array<bool, 256> t{};
    // A number or keyword must be followed by one of these characters or by the end of input, so
    // `truex` and `12a` are refused. A quote is not among them.
    for (const char c : std::string_view("/\\;#{}[]:,' \r\n\f\t"))
        t[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kTerminator = MakeTerminatorTable();

bool IsTerminator(char c) {
    return kTerminator[static_cast<unsigned char>(c)];
}

// Integers are gathered as negative numbers so that the most negative one fits; beyond this
// value one more digit may not fit.
constexpr std::int64_t kLastSafeValue = std::numeric_limits<std::int64_t>::min() / 10;

// The longest number: 254 characters, then the one that ends it.
constexpr std::ptrdiff_t kNumberScanLimit = 255;

// Whether the eight bytes at `p` are all decimal digits, and their value.
bool AreEightDigits(const char* p) {
    // A byte passes only when its high nibble is 3 and adding 6 keeps it there. '9' (0x39) becomes
    // 0x3F and passes; ':' (0x3A) becomes 0x40 and fails.
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (((w & 0xF0F0F0F0F0F0F0F0) | (((w + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
            0x3333333333333333);
}

std::uint64_t EightDigits(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // Pairs, then fours, then all eight: each step multiplies the upper half by 10, 100, 10000.
    w = ((w & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FF) * 6553601) >> 16;
    return ((w & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
}

// Appends the digits at `p` (stopping at `limit`) to `mantissa`, eight at a time where it can.
[[gnu::always_inline]] inline const char* GatherDigits(const char* p, const char* limit,
                                                       std::uint64_t& mantissa) {
    // Eight bytes are read only when all eight lie before `limit`, so the scan never reads past
    // the text.
    while (limit - p >= 8 && AreEightDigits(p)) {
        mantissa = mantissa * 100000000 + EightDigits(p);
        p += 8;
    }
    while (p < limit && IsDigit(*p)) {
        // The mantissa wraps silently after about 19 digits; callers check the digit count before
        // using it.
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    return p;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// The reader only points into `text`, which must stay alive and unchanged while the reader is
// used.
XJSONReader::XJSONReader(std::string_view text)
    : FCur(text.data()), FEnd(text.data() + text.size()) {}

XJSONReader::XJSONReader(std::string&& text) : FOwnText(std::move(text)) {
    // The pointers are set in the body, after FOwnText holds the text, so they point into the
    // reader's own copy.
    FCur = FOwnText.data();
    FEnd = FCur + FOwnText.size();
}

// The whole stream is read to its end before any token is looked at.
XJSONReader::XJSONReader(std::istream& source)
    : XJSONReader(
          std::string(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>())) {}

void XJSONReader::RaiseEndOfInput() {
    Raise<EEndOfInputReached>();
}

void XJSONReader::RaiseTooDeep() {
    Raise<ETooManyDepthLevels>();
}

template <typename Error>
void XJSONReader::RaiseAt(const char* token) {
    // The position is stored before raising so that FailedTokenText can show the token that
    // failed.
    FTokenAt = token;
    Raise<Error>();
}

// Builds the text of the failed token for a message. For a string it runs to the closing quote;
// for a bare word up to a terminator or quote; for a terminator it is that one character. With
// limit 3, `abcdef` gives "abc...".
std::string XJSONReader::FailedTokenText(std::size_t limit) const {
    if (FTokenAt == nullptr || FTokenAt >= FEnd) return {};
    const std::string_view rest(FTokenAt, static_cast<std::size_t>(FEnd - FTokenAt));
    std::size_t length = 1;
    if (rest[0] == '"') {
        // A string up to its closing quote (an escaped one does not close it).
        while (length < rest.size() && rest[length] != '"')
            length += rest[length] == '\\' ? 2u : 1u;
        // A backslash at the very end can step `length` past the text; the min keeps it in range.
        length = std::min(length + 1, rest.size());
    } else if (!IsTerminator(rest[0])) {
        while (length < rest.size() && !IsTerminator(rest[length]) && rest[length] != '"') ++length;
    }
    if (length <= limit) return std::string(rest.substr(0, length));
    return std::string(rest.substr(0, limit)) + "...";
}

// Reads the separators before the next token and looks at its first character. Works on a
// local copy of the read position (stored back before anything is raised or returned), so that
// it stays in a register.
XJSONState XJSONReader::DoPeek() {
    using kq::json::SkipGap;
    const char* p = FCur;
    const char* const end = FEnd;
    bool arrayWasEmpty = false;
    switch (FStack.Top()) {
        case jscEmptyArray:
            // The first element needs no comma before it; arrayWasEmpty lets the value code accept
            // ']' right after '['.
            FStack.ReplaceTop(jscNonEmptyArray);
            arrayWasEmpty = true;
            break;
        case jscNonEmptyArray: {
            p = SkipGap(p, end);
            const char c = p < end ? *p : '\0';
            if (c == ']') {
                // Blanks after the bracket are skipped as well, so FCur is left at the next token.
                FCur = SkipGap(p + 1, end);
                return jstEndArray;
            }
            FCur = p;
            // FCur is stored before raising so the reader's position points at the character that
            // is neither ',' nor ']'.
            if (c != ',') RaiseAt<EUnterminatedArray>(p);
            p = SkipGap(p + 1, end);
            break;
        }
        case jscEmptyObject:
        case jscNonEmptyObject: {
            const bool wasEmpty = FStack.Top() == jscEmptyObject;
            // Once a name comes, the next peek must find ':' (the jscDanglingName case) before the
            // value.
            FStack.ReplaceTop(jscDanglingName);
            if (!wasEmpty) {
                p = SkipGap(p, end);
                const char c = p < end ? *p : '\0';
                if (c == '}') {
                    FCur = SkipGap(p + 1, end);
                    return jstEndObject;
                }
                FCur = p;
                if (c != ',') RaiseAt<EUnterminatedObject>(p);
                p = SkipGap(p + 1, end);
            }
            p = SkipGap(p, end);
            const char c = p < end ? *p : '\0';
            if (c == '"') {
                FCur = p + 1;
                return jstDoubleQuotedName;
            }
            // '}' in place of a name is accepted only right after '{'; `{"a":1,}` raises
            // ENameExpected.
            if (c == '}' && wasEmpty) {
                FCur = SkipGap(p + 1, end);
                return jstEndObject;
            }
            FCur = p;
            RaiseAt<ENameExpected>(p);
        }
        case jscDanglingName:
            // After the colon comes the value. The top goes back to jscNonEmptyObject so that the
            // following peek looks for ',' or '}'.
            FStack.ReplaceTop(jscNonEmptyObject);
            p = SkipGap(p, end);
            FCur = p;
            if (p == end || *p != ':') RaiseAt<EColonExpected>(p);
            p = SkipGap(p + 1, end);
            break;
        case jscEmptyDocument:
            FStack.ReplaceTop(jscNonEmptyDocument);
            break;
        case jscNonEmptyDocument:
            FCur = SkipGap(p, end);
            // After the root value only blanks may follow; the end of the text is reported as
            // jstEOF.
            if (FCur == end) return jstEOF;
            RaiseAt<EMultipleRootNotAllowed>(FCur);
    }

    // The value.
    p = SkipGap(p, end);
    FCur = p;
    FTokenAt = p;
    // A stack size of 1 means document level: the root must be an object or an array, so a root
    // string, number or keyword raises EObjectOrArrayExpected.
    const bool topLevel = FStack.Size() == 1;
    if (p < end) {
        switch (*p) {
            case '"':
                if (topLevel) Raise<EObjectOrArrayExpected>();
                // FCur is left just past the opening quote; the string's content is consumed later
                // by TakeQuotedText or SkipQuotedText.
                FCur = p + 1;
                return jstDoubleQuoted;
            case '[':
                // The bracket is consumed here, but the container state is pushed only by
                // ReadBeginObject, ReadBeginArray or SkipValue.
                FCur = SkipGap(p + 1, end);
                return jstBeginArray;
            case '{':
                FCur = SkipGap(p + 1, end);
                return jstBeginObject;
            case ']':
                // ']' where a value belongs is valid only right after '['; `[1,]` raises.
                if (!arrayWasEmpty) Raise<EExpectedValue>();
                FCur = SkipGap(p + 1, end);
                return jstEndArray;
            default:
                break;
        }
    }
    if (topLevel) Raise<EObjectOrArrayExpected>();
    if (p == end) Raise<EExpectedValue>();
    // PeekNumber returns jstNone only when the token starts with neither '-' nor a digit; the
    // keyword check then gets its turn.
    XJSONState state = PeekNumber();
    if (state == jstNone) state = PeekKeyword();
    if (state == jstNone) Raise<EExpectedValue>();
    return state;
}

XJSONState XJSONReader::PeekKeyword() {
    // OR-ing 0x20 lowers ASCII letters, so `True` and `NULL` are accepted as well.
    const char first = static_cast<char>(PeekChar() | 0x20);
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
    Advance();
    for (const char* w = word + 1; *w; ++w) {
        if ((NextChar() | 0x20) != *w) Raise<EExpectedValue>();
    }
    // The keyword must end at a terminator or at the end of the text.
    if (!AtEnd() && !IsTerminator(PeekChar())) Raise<EExpectedValue>();
    return result;
}

// One pass over a well-formed number that ends within the length limit: its integer value when
// it is a whole number that fits, else its text and, where one multiplication or division by an
// exact power of ten gives it, its value. Anything else goes the careful way, which has the
// final word on what is a number and on the errors.
XJSONState XJSONReader::PeekNumber() {
    const char* const start = FCur;
    const char first = *start;
    if (first != '-' && !IsDigit(first)) return jstNone;
    // The scan stops at 255 characters; a number that reaches this point is left to the careful
    // path, which raises.
    const char* const limit = FEnd - start > kNumberScanLimit ? start + kNumberScanLimit : FEnd;
    const bool negative = first == '-';
    const char* p = negative ? start + 1 : start;
    // A lone "-", or "-" followed by a non-digit, is judged by the careful path.
    if (p == limit || !IsDigit(*p)) return PeekNumberCarefully();

    // Wraps beyond 19 digits, when it is no longer used.
    std::uint64_t mantissa = 0;
    const char* const digitsStart = p;
    if (*p == '0') {
        ++p;
        // A leading zero followed by a digit, such as "012", goes to the careful path, which
        // refuses it.
        if (p < limit && IsDigit(*p)) return PeekNumberCarefully();
    } else {
        p = GatherDigits(p, limit, mantissa);
    }
    std::ptrdiff_t digits = p - digitsStart;
    if (p == limit) return PeekNumberCarefully();

    if (IsTerminator(*p)) {
        constexpr auto kMostNegative = static_cast<std::uint64_t>(1) << 63;
        // Only a negative number may reach 2^63. "-9223372036854775808" becomes the lowest int64,
        // while "9223372036854775808" is kept as number text.
        if (digits <= 19 && mantissa <= kMostNegative - (negative ? 0 : 1)) {
            // Unsigned negation wraps to the two's-complement value, giving the negative int64
            // without overflow.
            FPeekedInt64 = static_cast<std::int64_t>(negative ? 0 - mantissa : mantissa);
            FCur = p;
            return jstInt64;
        }
        FPeekedNumber = std::string_view(start, static_cast<std::size_t>(p - start));
        // Whole numbers too big for int64 are flagged not exact, so ReadDouble converts their text
        // in full.
        FPeekedExact = false;
        FCur = p;
        return jstNumber;
    }

    std::ptrdiff_t fractionDigits = 0;
    if (*p == '.') {
        ++p;
        const char* const fractionStart = p;
        p = GatherDigits(p, limit, mantissa);
        fractionDigits = p - fractionStart;
        // "1." and "1.e5" have no fraction digits and are refused by the careful path.
        if (fractionDigits == 0 || p == limit) return PeekNumberCarefully();
        digits += fractionDigits;
    }
    int exponent = 0;
    if ((*p | 0x20) == 'e') {
        ++p;
        bool exponentNegative = false;
        if (p < limit && (*p == '-' || *p == '+')) {
            exponentNegative = *p == '-';
            ++p;
        }
        if (p == limit || !IsDigit(*p)) return PeekNumberCarefully();
        do {
            // Growth stops near 100000, so a huge exponent cannot overflow; it only pushes `scale`
            // out of the exact range.
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            ++p;
        } while (p < limit && IsDigit(*p));
        if (p == limit) return PeekNumberCarefully();
        if (exponentNegative) exponent = -exponent;
    }
    if (!IsTerminator(*p)) return PeekNumberCarefully();

    FPeekedNumber = std::string_view(start, static_cast<std::size_t>(p - start));
    FCur = p;
    // A mantissa of at most 2^53 and a power of ten up to 10^22 are both exact doubles, so
    // one operation rounds the value correctly, as the full conversion would.
    const std::ptrdiff_t scale = exponent - fractionDigits;
    // "12.5e1" gives mantissa 125, one fraction digit and exponent 1, so scale = 0 and the value
    // is 125. "0.1" gives 1 / 10.
    FPeekedExact = digits <= 19 && mantissa <= (static_cast<std::uint64_t>(1) << 53) &&
                   scale >= -22 && scale <= 22;
    if (FPeekedExact) {
        const auto m = static_cast<double>(mantissa);
        const double value = scale >= 0 ? m * kExactPowers[scale] : m / kExactPowers[-scale];
        FPeekedDouble = negative ? -value : value;
    }
    return jstNumber;
}

// Character by character, with every rule and error: for the numbers PeekNumber leaves.
XJSONState XJSONReader::PeekNumberCarefully() {
    // The states follow the parts of a number: a sign, integer digits, a point, fraction digits,
    // 'e', the exponent's sign and its digits.
    enum { None, Sign, Digit, Decimal, Fraction, ExpE, ExpSign, ExpDigit } st = None;
    bool negative = false;
    bool exact = true;
    std::int64_t value = 0;
    const char* const start = FCur;
    // A number longer than the limit never meets its terminator and raises at the end of the loop.
    for (int count = 0; count < kNumberScanLimit; ++count) {
        const char c = NextChar();
        if (IsDigit(c)) {
            const int d = c - '0';
            switch (st) {
                case None:
                case Sign:
                    st = Digit;
                    // The integer part is built as a negative number so that the lowest int64
                    // fits; its sign is fixed at the end.
                    value = -d;
                    break;
                case Digit:
                    // A value of 0 here means the first digit was '0', so "01" and "-01" are
                    // refused while "0.5" is accepted.
                    if (value == 0) Raise<EExpectedValue>();  // no leading zeros
                    if (exact && (value > kLastSafeValue || (value == kLastSafeValue && d <= 8))) {
                        value = value * 10 - d;
                    } else {
                        // Too many digits for int64: the number is kept as text from now on, and
                        // its later digits are only checked.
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
                    Raise<EExpectedValue>();
                }
                continue;
            case '+':
                if (st != ExpE) Raise<EExpectedValue>();
                st = ExpSign;
                continue;
            case '.':
                if (st != Digit) Raise<EExpectedValue>();
                st = Decimal;
                continue;
            case 'e':
            case 'E':
                if (st != Digit && st != Fraction) Raise<EExpectedValue>();
                st = ExpE;
                continue;
            default:
                break;
        }
        if (!IsTerminator(c)) Raise<EExpectedValue>();
        // The terminator is handed back, so the next peek sees it as a separator.
        --FCur;
        if (st == Digit && exact &&
            (negative || value != std::numeric_limits<std::int64_t>::min())) {
            FPeekedInt64 = negative ? value : -value;
            return jstInt64;
        }
        if (st == Digit || st == Fraction || st == ExpDigit) {
            FPeekedNumber = std::string_view(start, static_cast<std::size_t>(FCur - start));
            FPeekedExact = false;
            return jstNumber;
        }
        // The text ended in the middle of a number, as in "-", "1.", "1e" or "1e+".
        Raise<EExpectedValue>();
    }
    Raise<EExpectedValue>();
}

const char* XJSONReader::FindStringEnd(const char* from) const {
    for (;;) {
        // With no closing quote left in the text, the string is cut off by the end of input.
        const void* hit = std::memchr(from, '"', static_cast<std::size_t>(FEnd - from));
        if (hit == nullptr) Raise<EEndOfInputReached>();
        const char* const quote = static_cast<const char*>(hit);
        // An odd run of backslashes before the quote escapes it.
        std::size_t slashes = 0;
        while (quote - slashes > FCur && *(quote - slashes - 1) == '\\') ++slashes;
        if (slashes % 2 == 0) return quote;
        from = quote + 1;
    }
}

// Text without a backslash comes back as a view into the input, with no copy. Otherwise it is
// unescaped into `scratch`, and the view is valid only until `scratch` changes.
std::string_view XJSONReader::TakeQuotedText(std::string& scratch) {
    const char* const start = FCur;
    const char* const stop = kq::json::FindQuoteOrBackslash(start, FEnd);
    if (stop == FEnd) Raise<EEndOfInputReached>();
    if (*stop == '"') {
        FCur = stop + 1;
        return std::string_view(start, static_cast<std::size_t>(stop - start));
    }
    const char* const end = FindStringEnd(stop);
    scratch.clear();
    kq::json::AppendUnescaped(scratch,
                              std::string_view(start, static_cast<std::size_t>(end - start)));
    FCur = end + 1;
    return scratch;
}

void XJSONReader::TakeQuotedTextInto(std::string& out) {
    const std::string_view text = TakeQuotedText(out);
    // A view into the input is copied; text already unescaped into `out` stays as it is.
    if (text.data() != out.data()) out.assign(text);
}

// The string is skipped without decoding, so its escapes are not checked here.
void XJSONReader::SkipQuotedText() {
    const char* const stop = kq::json::FindQuoteOrBackslash(FCur, FEnd);
    if (stop == FEnd) Raise<EEndOfInputReached>();
    FCur = (*stop == '"' ? stop : FindStringEnd(stop)) + 1;
}

void XJSONReader::Expect(XJSONState state) {
    // The peeked token stays unconsumed when the state does not match.
    if (PeekState() != state) Raise<EInvalidStateException>(state);
    FPeeked = jstNone;
}

bool XJSONReader::HasNext() {
    const XJSONState state = PeekState();
    // EOF counts as a next token here; only the end of the current container stops a loop over
    // HasNext.
    return state != jstEndObject && state != jstEndArray;
}

bool XJSONReader::IsNull() {
    return PeekState() == jstNull;
}

bool XJSONReader::Eof() {
    return PeekState() == jstEOF;
}

void XJSONReader::ReadBeginObject() {
    if (PeekState() != jstBeginObject) Raise<EInvalidStateException>(jstBeginObject);
    Push(jscEmptyObject);
    FPeeked = jstNone;
    // A name read just before this object extends the path: after ReadName("a"), a path of "root"
    // becomes "root.a".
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
    // Cannot fail: the name only gets shorter or becomes "root", which fits in any string.
    kq::json::ChopFullName(fFullName);
    // Clearing the name keeps the next object in this container from taking an old name.
    fDeferredName.clear();
}

void XJSONReader::ReadBeginArray() {
    if (PeekState() != jstBeginArray) Raise<EInvalidStateException>(jstBeginArray);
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
    if (state != jstTrue && state != jstFalse) Raise<EInvalidStateException>(jstTrue);
    FPeeked = jstNone;
    return state == jstTrue;
}

std::string_view XJSONReader::ReadNameView() {
    if (PeekState() != jstDoubleQuotedName) Raise<EInvalidStateException>(jstDoubleQuotedName);
    // The name is copied into fDeferredName because the view may point into FText, which later
    // reads overwrite. ReadBeginObject also needs the name.
    fDeferredName.assign(TakeQuotedText(FText));
    FPeeked = jstNone;
    return fDeferredName;
}

std::string XJSONReader::ReadName() {
    return std::string(ReadNameView());
}

std::string_view XJSONReader::ReadStringView() {
    std::string_view text;
    switch (PeekState()) {
        case jstDoubleQuoted:
            text = TakeQuotedText(FText);
            break;
        case jstBuffered:
            // Text kept from a failed numeric read is swapped into FText rather than copied.
            FText.swap(FPeekedString);
            FPeekedString.clear();
            text = FText;
            break;
        case jstInt64: {
            char digits[24];
            // An int64 token is turned back into its decimal text, so a number can be read as a
            // string.
            const auto res = std::to_chars(digits, digits + sizeof digits, FPeekedInt64);
            FText.assign(digits, res.ptr);
            text = FText;
            break;
        }
        case jstNumber:
            // This view points into the input text, not into FText.
            text = FPeekedNumber;
            break;
        default:
            Raise<EInvalidStateException>(jstDoubleQuoted);
    }
    FPeeked = jstNone;
    return text;
}

std::string XJSONReader::ReadString() {
    return std::string(ReadStringView());
}

std::string XJSONReader::PeekName() {
    const XJSONState state = PeekState();
    // Text kept from a failed numeric read is returned as the name.
    if (state == jstBuffered) return FPeekedString;
    if (state != jstDoubleQuoted && state != jstDoubleQuotedName) {
        Raise<EInvalidStateException>(jstDoubleQuotedName);
    }
    const char* const at = FCur;
    std::string text;
    TakeQuotedTextInto(text);
    // FCur is moved back and FPeeked is left alone, so the same string can still be read or
    // skipped.
    FCur = at;
    return text;
}

std::string XJSONReader::PeekValueText(std::size_t limit) {
    std::string text;
    switch (PeekState()) {
        case jstDoubleQuoted: {
            // A text without its closing quote is shown up to the end of the input, not refused.
            const std::string_view rest(FCur, static_cast<std::size_t>(FEnd - FCur));
            std::size_t end = 0;
            // The scan stops once it is past `limit`; an escape moves it on by two so an escaped
            // quote does not end the text.
            while (end < rest.size() && end <= limit && rest[end] != '"') {
                end += rest[end] == '\\' ? 2u : 1u;
            }
            end = std::min(end, rest.size());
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
        // Made as new strings: assigning a literal trips a false -Wrestrict of GCC 12 at -O3.
        case jstTrue:
            return std::string("true");
        case jstFalse:
            return std::string("false");
        case jstNull:
            return std::string("null");
        case jstBeginObject:
            return std::string("{");
        case jstBeginArray:
            return std::string("[");
        default:
            break;
    }
    return text;
}

// On failure FPeekedString is left in place; the callers keep FPeeked at jstBuffered so the text
// can still be read or skipped.
double XJSONReader::ConvertBuffered() {
    double value = 0;
    if (!kq::json::ParseDouble(FPeekedString, value)) {
        throw kq::json::EConvertError("'" + FPeekedString +
                                      "' is not a valid floating point value");
    }
    return value;
}

template <typename Int>
Int XJSONReader::ReadWhole() {
    constexpr auto kMin = std::numeric_limits<Int>::min();
    constexpr auto kMax = std::numeric_limits<Int>::max();
    std::int64_t whole = 0;
    switch (PeekState()) {
        case jstInt64:
            // Too big for the caller: the token stays for a wider read.
            if (FPeekedInt64 < kMin || FPeekedInt64 > kMax) Raise<EInvalidStateException>(jstInt64);
            FPeeked = jstNone;
            return static_cast<Int>(FPeekedInt64);
        case jstNumber:
            FPeekedString.assign(FPeekedNumber);
            break;
        case jstDoubleQuoted:
            TakeQuotedTextInto(FPeekedString);
            break;
        default:
            Raise<EInvalidStateException>(jstInt64);
    }
    // From here on a failure keeps the value as text for ReadString or SkipValue.
    FPeeked = jstBuffered;
    if (kq::json::ParseInt64(FPeekedString, whole) && whole >= kMin && whole <= kMax) {
        FPeeked = jstNone;
        FPeekedString.clear();
        return static_cast<Int>(whole);
    }
    // A whole number out of range must not come back clamped through a double.
    if (kq::json::IsIntegerText(FPeekedString)) Raise<EInvalidStateException>(jstInt64);
    const double value = ConvertBuffered();
    // 2.5 raises. -kMin (2^31 or 2^63) is exact as a double, so any value from it upward raises
    // rather than wrapping.
    if (value != std::trunc(value) || value < static_cast<double>(kMin) ||
        value >= -static_cast<double>(kMin)) {
        Raise<EInvalidStateException>(jstInt64);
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
            // Above 2^53 the conversion may round to the nearest double.
            return static_cast<double>(FPeekedInt64);
        case jstNumber: {
            if (FPeekedExact) {
                FPeeked = jstNone;
                return FPeekedDouble;
            }
            // The scan has checked the number's form, which the conversion takes as a whole.
            const char* const end = FPeekedNumber.data() + FPeekedNumber.size();
            const auto res = std::from_chars(FPeekedNumber.data(), end, value);
            if (res.ec == std::errc() && res.ptr == end) {
                FPeeked = jstNone;
                return value;
            }
            // When from_chars fails, as with "1e400" out of range, the text is kept;
            // ConvertBuffered then raises EConvertError with the token still buffered.
            FPeekedString.assign(FPeekedNumber);
            FPeeked = jstBuffered;
            break;
        }
        case jstDoubleQuoted:
            TakeQuotedTextInto(FPeekedString);
            FPeeked = jstBuffered;
            break;
        case jstBuffered:
            break;
        default:
            Raise<EInvalidStateException>(jstNumber);
    }
    // A quoted number such as "2.5", or buffered text, is converted by ParseDouble, which accepts
    // blanks around it and a leading '+'.
    value = ConvertBuffered();
    FPeeked = jstNone;
    FPeekedString.clear();
    return value;
}

void XJSONReader::SkipValue() {
    // `depth` counts the containers opened during this skip. The peek has already consumed the
    // bracket, so the matching state is pushed here.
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
                if (depth == 0) Raise<EExpectedValue>();
                Pop();
                --depth;
                break;
            case jstDoubleQuoted:
            case jstDoubleQuotedName:
                SkipQuotedText();
                break;
            case jstBuffered:
                // A value kept as text is dropped with the token.
                FPeekedString.clear();
                break;
            default:
                // Numbers and keywords have already been consumed by the peek, so resetting
                // FPeeked finishes them.
                break;
        }
        FPeeked = jstNone;
    } while (depth > 0);
}

std::string XJSONReader::ChopName(const std::string& name) {
    std::string result = name;
    ChopNameInPlace(result);
    return result;
}

void XJSONReader::ChopNameInPlace(std::string& name) {
    try {
        // ChopFullName may throw; the error is logged under the name XJSONReader.ChopName instead
        // of being passed on.
        kq::json::ChopFullName(name);
    } catch (const std::exception& e) {
        // The name stays as it was.
        zorvCFG("XJSONReader").error("XJSONReader.ChopName", e.what(), xError);
    }
}
