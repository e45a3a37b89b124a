#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "xlib/json/tokens/json_error.h"
#include "xlib/json/tokens/json_scan.h"
#include "xlib/json/tokens/json_scope.h"
#include "xlib/json/tokens/json_stream_reader.h"

// What the reader has looked ahead at; the ordinal appears in "Expected state" messages.
enum XJSONState : std::uint8_t {
    jstNone = 0,
    jstBeginObject = 1,
    jstEndObject = 2,
    jstBeginArray = 3,
    jstEndArray = 4,
    jstTrue = 5,
    jstFalse = 6,
    jstNull = 7,
    jstDoubleQuoted = 8,       // string value, opening quote consumed
    jstBuffered = 9,           // value held as text after a failed numeric read
    jstDoubleQuotedName = 10,  // member name, opening quote consumed
    jstInt64 = 11,
    jstNumber = 12,
    jstEOF = 13,
};

enum XJSONToken : std::uint8_t {
    jstoBeginObject,
    jstoEndObject,
    jstoBeginArray,
    jstoEndArray,
    jstoName,
    jstoBoolean,
    jstoNull,
    jstoText,
    jstoNumber,
    jstoEOF,
};

// Pull reader: hands out one token at a time and keeps the dotted full name ("root", root.a,
// root.a.b) of the object being read. Keywords match in any case, numbers are also read from
// strings. A read that does not fit the next token throws and leaves that token to be read
// another way or skipped; errors found while looking ahead end the document.
class XJSONReader {
public:
    class EInvalidStateException : public kq::json::XJSONError {
    public:
        explicit EInvalidStateException(XJSONState expected)
            : kq::json::XJSONError("Invalid Json parser state. Expected state: " +
                                   std::to_string(static_cast<int>(expected)) + " "),
              Expected(expected) {}
        XJSONState Expected;
    };
    class EUnterminatedArray : public kq::json::XJSONError {
    public:
        EUnterminatedArray() : kq::json::XJSONError("Unterminated array") {}
    };
    class EUnterminatedObject : public kq::json::XJSONError {
    public:
        EUnterminatedObject() : kq::json::XJSONError("Unterminated object") {}
    };
    class ENameExpected : public kq::json::XJSONError {
    public:
        ENameExpected() : kq::json::XJSONError("Name expected") {}
    };
    class EColonExpected : public kq::json::XJSONError {
    public:
        EColonExpected() : kq::json::XJSONError("Colon expected") {}
    };
    class EMultipleRootNotAllowed : public kq::json::XJSONError {
    public:
        EMultipleRootNotAllowed() : kq::json::XJSONError("Multiple root values not allowed") {}
    };
    class EExpectedValue : public kq::json::XJSONError {
    public:
        EExpectedValue() : kq::json::XJSONError("Value expected but invalid character found") {}
    };
    class EObjectOrArrayExpected : public kq::json::XJSONError {
    public:
        EObjectOrArrayExpected()
            : kq::json::XJSONError("Object or array expected as top-level value") {}
    };
    class ETooManyDepthLevels : public kq::json::XJSONError {
    public:
        ETooManyDepthLevels()
            : kq::json::XJSONError("Maximum level of nested structured reached.") {}
    };
    using EEndOfInputReached = XJSONStreamReader::EEndOfInputReached;

    // Reads `text` where it stands, without a copy: it must stay unchanged while the reader is
    // in use.
    explicit XJSONReader(std::string_view text);
    explicit XJSONReader(const char* text) : XJSONReader(std::string_view(text)) {}
    // These two keep the input: a stream's is read from where it stands to its end at once, and
    // a string handed over is moved in.
    explicit XJSONReader(std::istream& source);
    explicit XJSONReader(std::string&& text);
    XJSONReader(const XJSONReader&) = delete;
    XJSONReader& operator=(const XJSONReader&) = delete;

    XJSONToken Peek() { return kTokenOf[PeekState()]; }
    // False when the next token ends an object or an array.
    bool HasNext();
    bool IsNull();
    bool Eof();

    void ReadBeginObject();
    void ReadEndObject();
    void ReadBeginArray();
    void ReadEndArray();
    void ReadNull();
    std::string ReadName();
    std::string ReadString();
    // The same reads without a string of their own: the text stays valid until the next read or
    // peek. ReadNameView gives fDeferredName.
    std::string_view ReadNameView();
    std::string_view ReadStringView();
    bool ReadBoolean();
    std::int32_t ReadInteger();
    std::int64_t ReadInt64();
    double ReadDouble();
    // Text of the peeked name or string value, without consuming it.
    std::string PeekName();
    // The next value as it stands in the input, for messages, without consuming it: a string
    // between its quotes with its escapes as written, a number's characters, a keyword in lower
    // case, "{" or "[" for an object or an array. At most `limit` characters of a string are
    // given, followed by "..." when there are more.
    std::string PeekValueText(std::size_t limit = 100);
    // After a look-ahead that failed: the token it failed on as it stands in the input (a string
    // with its quotes, a word or number up to the next separator, or the one separator found
    // where another was due), at most `limit` characters followed by "..." when there are more;
    // empty when the input ended first.
    std::string FailedTokenText(std::size_t limit = 40) const;
    // Consumes the next value however deeply nested; on a name, just the name.
    void SkipValue();
    // The full name one level up: root.a.b -> root.a; "root", root.a and x.y -> "root".
    std::string ChopName(const std::string& name);
    // Open scopes: 1 at document level, one more per open object or array.
    std::size_t Depth() const { return FStack.Size(); }

    // Read and set directly by the property reader.
    std::string fDeferredName;  // member name read last
    std::string fFullName;      // full name of the object being read
    std::string fObjName;       // name of an object that is an array element, e.g. files.Item1

private:
    static constexpr XJSONToken kTokenOf[] = {
        jstoEOF,     jstoBeginObject, jstoEndObject, jstoBeginArray, jstoEndArray,
        jstoBoolean, jstoBoolean,     jstoNull,      jstoText,       jstoText,
        jstoName,    jstoNumber,      jstoNumber,    jstoEOF,
    };

    XJSONState PeekState() {
        if (FPeeked == jstNone) FPeeked = DoPeek();
        return FPeeked;
    }
    XJSONState DoPeek();
    XJSONState PeekKeyword();
    XJSONState PeekNumber();
    XJSONState PeekNumberCarefully();
    bool AtEnd() const { return FCur >= FEnd; }
    // The byte at the read position; 0 at the end of the input.
    char PeekChar() const { return FCur < FEnd ? *FCur : '\0'; }
    // Like PeekChar, moving on; the end of the input is an error.
    char NextChar() {
        if (FCur >= FEnd) RaiseEndOfInput();
        return *FCur++;
    }
    void Advance() {
        if (FCur < FEnd) ++FCur;
    }
    void Expect(XJSONState state);
    static void ChopNameInPlace(std::string& name);
    void Push(XJSONScope scope) {
        if (!FStack.Push(scope)) RaiseTooDeep();
    }
    void Pop() { FStack.Pop(); }
    [[noreturn]] static void RaiseEndOfInput();
    [[noreturn]] static void RaiseTooDeep();
    // Raises `Error` for the token that starts at `token`.
    template <typename Error>
    [[noreturn, gnu::cold, gnu::noinline]] void RaiseAt(const char* token);
    const char* FindStringEnd(const char* from) const;
    // The peeked string's text, its escapes undone (into `scratch` when it has any); moves past
    // the closing quote only when all went well.
    std::string_view TakeQuotedText(std::string& scratch);
    // The same, the text always ending up in `out`.
    void TakeQuotedTextInto(std::string& out);
    void SkipQuotedText();
    double ConvertBuffered();
    template <typename Int>
    Int ReadWhole();

    std::string FOwnText;  // the input, when the reader keeps it
    const char* FCur = nullptr;
    const char* FEnd = nullptr;
    const char* FTokenAt = nullptr;  // where the value or separator looked at last starts
    kq::json::ScopeStack FStack;
    XJSONState FPeeked = jstNone;
    bool FPeekedExact = false;  // FPeekedDouble holds the number's value
    std::int64_t FPeekedInt64 = 0;
    double FPeekedDouble = 0;
    std::string_view FPeekedNumber;  // slice of the input
    std::string FPeekedString;
    std::string FText;  // unescaped or converted text handed out as a view
};
