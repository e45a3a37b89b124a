#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "xlib/json/json_error.h"
#include "xlib/json/json_scope.h"
#include "xlib/json/json_stream_reader.h"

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
    class EInvalidStateException : public XJSONError {
    public:
        explicit EInvalidStateException(XJSONState expected)
            : XJSONError("Invalid Json parser state. Expected state: " +
                         std::to_string(static_cast<int>(expected)) + " "),
              Expected(expected) {}
        XJSONState Expected;
    };
    class EUnterminatedArray : public XJSONError {
    public:
        EUnterminatedArray() : XJSONError("Unterminated array") {}
    };
    class EUnterminatedObject : public XJSONError {
    public:
        EUnterminatedObject() : XJSONError("Unterminated object") {}
    };
    class ENameExpected : public XJSONError {
    public:
        ENameExpected() : XJSONError("Name expected") {}
    };
    class EColonExpected : public XJSONError {
    public:
        EColonExpected() : XJSONError("Colon expected") {}
    };
    class EMultipleRootNotAllowed : public XJSONError {
    public:
        EMultipleRootNotAllowed() : XJSONError("Multiple root values not allowed") {}
    };
    class EExpectedValue : public XJSONError {
    public:
        EExpectedValue() : XJSONError("Value expected but invalid character found") {}
    };
    class EObjectOrArrayExpected : public XJSONError {
    public:
        EObjectOrArrayExpected() : XJSONError("Object or array expected as top-level value") {}
    };
    class ETooManyDepthLevels : public XJSONError {
    public:
        ETooManyDepthLevels() : XJSONError("Maximum level of nested structured reached.") {}
    };
    using EEndOfInputReached = XJSONStreamReader::EEndOfInputReached;

    // Both copy the whole input at once.
    explicit XJSONReader(std::istream& source);
    explicit XJSONReader(std::string_view text);
    XJSONReader(const XJSONReader&) = delete;
    XJSONReader& operator=(const XJSONReader&) = delete;

    XJSONToken Peek();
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
    XJSONState PeekState();
    XJSONState DoPeek();
    XJSONState PeekValue(bool arrayWasEmpty);
    XJSONState PeekKeyword();
    XJSONState PeekNumber();
    void SkipWhitespace();
    char NextNonBlank();
    void Expect(XJSONState state);
    void Push(XJSONScope scope);
    void Pop();
    std::size_t FindStringEnd() const;
    void TakeQuotedText(std::string& out);
    void SkipQuotedText();
    // Turns the peeked value into text for a numeric read; false when it is not one.
    bool TakeNumericText(std::string_view& text);
    double ConvertBuffered();
    template <typename Int>
    Int ReadWhole();

    XJSONStreamReader FReader;
    kq::json::ScopeStack FStack;
    XJSONState FPeeked = jstNone;
    std::int64_t FPeekedInt64 = 0;
    std::string_view FPeekedNumber;  // slice of the input copy
    std::string FPeekedString;
};
