#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "xlib/json/tokens/json_error.h"
#include "xlib/json/tokens/json_escape.h"
#include "xlib/json/tokens/json_scope.h"
#include "xlib/json/tokens/json_stream_writer.h"

// Writes compact, pure-ASCII JSON one token at a time and keeps the dotted full name ("root",
// root.a, root.a.b) of the object being written. The text reaches the target when the writer is
// destroyed. Every operation throws one of the nested errors on misuse and returns the writer.
class XJSONWriter {
public:
    class ECannotWriteName : public kq::json::XJSONError {
    public:
        ECannotWriteName() : kq::json::XJSONError("Cannot write name in current Json scope") {}
    };
    class EMultipleRootNotAllowed : public kq::json::XJSONError {
    public:
        EMultipleRootNotAllowed() : kq::json::XJSONError("Multiple root values not allowed") {}
    };
    class EObjectOrArrayExpected : public kq::json::XJSONError {
    public:
        EObjectOrArrayExpected()
            : kq::json::XJSONError("Object or array expected as top-level value") {}
    };
    class EInvalidNesting : public kq::json::XJSONError {
    public:
        EInvalidNesting()
            : kq::json::XJSONError(
                  "Invalid nesting. Not all arrays/objects were properly closed.") {}
    };
    class EMissingValue : public kq::json::XJSONError {
    public:
        EMissingValue() : kq::json::XJSONError("Json value missing") {}
    };
    class ETooManyDepthLevels : public kq::json::XJSONError {
    public:
        ETooManyDepthLevels()
            : kq::json::XJSONError("Maximum level of nested structured reached.") {}
    };
    class EEmptyJson : public kq::json::XJSONError {
    public:
        EEmptyJson() : kq::json::XJSONError("Json is still empty. Cannot perform operation.") {}
    };
    class EEmptyName : public kq::json::XJSONError {
    public:
        EEmptyName() : kq::json::XJSONError("Cannot write empty name") {}
    };

    // The text is appended to `target` (or written to `target` at its position) on destruction.
    explicit XJSONWriter(std::string& target);
    explicit XJSONWriter(std::ostream& target);
    XJSONWriter(const XJSONWriter&) = delete;
    XJSONWriter& operator=(const XJSONWriter&) = delete;

    XJSONWriter& WriteBeginObject();
    // The closes are kept here, like WriteName, so that callers take them in.
    XJSONWriter& WriteEndObject() {
        // The name goes up a level even when the close is refused. Objects in arrays are mostly
        // named "root", and so is what holds them after the cut.
        if (std::string_view(fFullName) != "root") ChopFullName();
        CloseItem(jscEmptyObject, jscNonEmptyObject, '}');
        return *this;
    }
    XJSONWriter& WriteBeginArray();
    XJSONWriter& WriteEndArray() {
        CloseItem(jscEmptyArray, jscNonEmptyArray, ']');
        return *this;
    }
    // Names the next value; nothing is written until that value is. Kept here so that callers
    // writing many members take it in: the name is put, escaped, into the room after the text,
    // where the value's write only has to take it in.
    XJSONWriter& WriteName(std::string_view name) {
        if (name.empty() || FNamePending || FStack.Empty()) RaiseNameError(name);
        FNamePending = true;
        FLastNameOwner = fFullName.size();
        FLastNameOwnerKept = false;
        FCurrentFullNameDue = true;
        PutName(name);
        return *this;
    }
    XJSONWriter& WriteString(std::string_view value);
    // Text held as UTF-16, written as WriteString writes the same text in UTF-8 when every unit
    // is ASCII (kq::json::IsAscii); false, with nothing written and nothing raised, when one is
    // not. Checked while it is written.
    bool WriteAsciiString(std::u16string_view value);
    // Between quotes, without escaping.
    XJSONWriter& WriteRawString(std::string_view value);
    XJSONWriter& WriteBoolean(bool value);
    XJSONWriter& WriteNull();
    XJSONWriter& WriteDouble(double value);
    XJSONWriter& WriteInteger(std::int64_t value);
    // Checks that exactly one complete root value has been written.
    XJSONWriter& Close();

    int IndentLength() const { return static_cast<int>(FIndent.size()); }
    // n > 0: indent by n blanks per level and ": " between name and value; else compact output.
    void SetIndentLength(int length);
    // Full name of the member most recently named: the object's full name as it stood then, a
    // dot and the member's name. Put together only when asked for; the writer's own changes to
    // fFullName in between are allowed for.
    const std::string& CurrentFullName() const;

    // The name given to WriteName whose value is not written yet; empty when there is none.
    std::string_view PendingName() const { return FNamePending ? LastName() : std::string_view(); }

    // Read and set directly by the property writer.
    std::string fFullName;  // full name of the object being written
    std::string fObjName;   // name of an object that is an array element, e.g. files.Item0

private:
    // Raises the error a WriteName of `name` meets.
    [[noreturn, gnu::cold]] void RaiseNameError(std::string_view name) const;
    void SetRootFullName(std::string_view objName);
    void ChopFullName();
    void KeepNameOwner(std::size_t keep);
    void PutName(std::string_view name) {
        const XJSONScope top = FStack.Top();
        if ((top != jscEmptyObject && top != jscNonEmptyObject) || !FIndent.empty()) {
            PutNameOtherwise(name);
            return;
        }
        // Compact text in an object: the comma, the name and the colon.
        char* const start = FWriter.Room(kq::json::kEscapedGrowth * name.size() + 4 + kShortRoom);
        char* out = start;
        if (top == jscNonEmptyObject) *out++ = ',';
        *out++ = '"';
        out = WriteNameText(out, name);
        *out++ = '"';
        *out++ = ':';
        FNameLength = static_cast<std::size_t>(out - start);
        FNameInScope = true;
    }
    // The name outside compact text in an object: indented, or named where no name may stand
    // (the error is raised when its value is written).
    void PutNameOtherwise(std::string_view name);
    void BeforeValue(bool container);
    // Writes `name` escaped at `out` and notes where it stands; returns the end.
    char* WriteNameText(char* out, std::string_view name) {
        char* const text = out;
        out = kq::json::WriteEscapedShort(out, name);
        // The name stays at hand for CurrentFullName: most names need no escape and can be found
        // in the text itself.
        FLastNameInText = static_cast<std::size_t>(out - text) == name.size();
        if (FLastNameInText) {
            FLastNameAt = FWriter.Offset(text);
            FLastNameSize = name.size();
        } else {
            FLastName.assign(name);
        }
        return out;
    }
    // The member named last, as it was given.
    std::string_view LastName() const {
        return FLastNameInText ? FWriter.At(FLastNameAt, FLastNameSize)
                               : std::string_view(FLastName);
    }
    // Writes what goes before a value: the pending name with its comma and colon, or the comma
    // between array items, raising the nesting errors first; returns where the value goes, with
    // room for `room` bytes.
    char* StartValue(bool container, std::size_t room) {
        if (FNamePending) {
            if (!FNameInScope) RaiseNameScopeError();
            char* const out = FWriter.Room(FNameLength + room, FNameLength) + FNameLength;
            FStack.ReplaceTop(jscNonEmptyObject);
            FNamePending = false;
            FWriter.Commit(out);
            return out;
        }
        if (FStack.Top() == jscNonEmptyArray && FIndent.empty()) {
            char* out = FWriter.Room(room + 1);
            *out++ = ',';
            FWriter.Commit(out);
            return out;
        }
        BeforeValue(container);
        return FWriter.Room(room);
    }
    [[noreturn, gnu::cold]] void RaiseNameScopeError() const;
    // What WriteEscapedShort needs beyond the room of the escaped text.
    static constexpr std::size_t kShortRoom = 16;
    void WriteColon();
    void OpenItem(XJSONScope scope, char bracket);
    void CloseItem(XJSONScope emptyScope, XJSONScope nonEmptyScope, char bracket) {
        const XJSONScope top = FStack.Top();
        if (FStack.Empty() || (top != emptyScope && top != nonEmptyScope) || FNamePending) {
            RaiseCloseError(emptyScope, nonEmptyScope);
        }
        FStack.Pop();
        if (top == nonEmptyScope) NewLine();
        FWriter.Write(bracket);
    }
    // Raises the error a close between `emptyScope` and `nonEmptyScope` meets.
    [[noreturn, gnu::cold]] void RaiseCloseError(XJSONScope emptyScope,
                                                 XJSONScope nonEmptyScope) const;
    void NewLine() {
        if (!FIndent.empty()) WriteLineBreak();
    }
    void WriteLineBreak();
    XJSONScope PeekScope() const;

    XJSONStreamWriter FWriter;
    kq::json::ScopeStack FStack;
    std::string FIndent;
    // The member most recently named, once it is written: where it stands in the text when it
    // went out as it is, else a copy.
    bool FLastNameInText = false;
    std::size_t FLastNameAt = 0;
    std::size_t FLastNameSize = 0;
    std::string FLastName;
    std::size_t FLastNameOwner = 0;  // length of fFullName then
    mutable std::string FCurrentFullName;
    mutable bool FCurrentFullNameDue = false;  // FCurrentFullName is not built yet
    bool FLastNameOwnerKept = false;           // FCurrentFullName holds fFullName as it was
    // A name waits for its value; when it was named in an object, its text (with the comma or
    // line break before and the colon after) takes the first FNameLength bytes of the room.
    bool FNamePending = false;
    bool FNameInScope = false;
    std::size_t FNameLength = 0;
    bool FClosed = false;
};
