/*
 * Writes JSON tokens into XJSONStreamWriter's room. Each value write goes through StartValue,
 * which takes in a pending name already put after the text, or a compact array comma, or else
 * checks and moves the scope stack in BeforeValue. The value then commits past what it wrote.
 * fFullName grows by the pending name when an object opens and is cut back when it closes, while
 * KeepNameOwner saves what CurrentFullName still needs.
 */
#include "xlib/json/tokens/json_writer.h"

#include <cstring>

#include "xlib/json/tokens/json_escape.h"
#include "xlib/json/tokens/json_number.h"

namespace {

// Errors are rare: raised out of line, they keep the writing code small.
template <typename Error>
[[noreturn, gnu::cold, gnu::noinline]] void Raise() {
    throw Error();
}

}  // namespace

XJSONWriter::XJSONWriter(std::string& target) : FWriter(target) {}

XJSONWriter::XJSONWriter(std::ostream& target) : FWriter(target) {}

// The top scope, or EEmptyJson when the stack holds no entry, so callers use this first wherever
// that error should win.
inline XJSONScope XJSONWriter::PeekScope() const {
    if (FStack.Empty()) Raise<EEmptyJson>();
    return FStack.Top();
}

// Built from the first FLastNameOwner characters of fFullName unless KeepNameOwner copied them
// aside before a cut. Example: WriteName("b") at "root.a" notes 6, and "root.a.b" comes out even
// after fFullName went back to "root".
const std::string& XJSONWriter::CurrentFullName() const {
    if (FCurrentFullNameDue) {
        if (!FLastNameOwnerKept) FCurrentFullName.assign(fFullName, 0, FLastNameOwner);
        FCurrentFullName.append(1, '.').append(LastName());
        FCurrentFullNameDue = false;
    }
    return FCurrentFullName;
}

// Before the writer cuts fFullName to `keep` characters, the object's full name of the member
// named last is kept aside when the cut takes part of it.
void XJSONWriter::KeepNameOwner(std::size_t keep) {
    // Only the first cut below the owner's length copies it; later cuts find FLastNameOwnerKept
    // set.
    if (FCurrentFullNameDue && !FLastNameOwnerKept && keep < FLastNameOwner) {
        FCurrentFullName.assign(fFullName, 0, FLastNameOwner);
        FLastNameOwnerKept = true;
    }
}

// Sets fFullName to "root", or to "root." and `objName` when that is given. Objects in arrays
// mostly leave it as it was: then nothing is copied or kept aside.
void XJSONWriter::SetRootFullName(std::string_view objName) {
    constexpr std::string_view kRoot = "root";
    const std::string_view now = fFullName;
    if (objName.empty()
            ? now == kRoot
            : now.size() == kRoot.size() + 1 + objName.size() && now.starts_with(kRoot) &&
                  now[kRoot.size()] == '.' && now.ends_with(objName)) {
        return;
    }
    KeepNameOwner(0);
    fFullName.assign(kRoot);
    if (!objName.empty()) fFullName.append(1, '.').append(objName);
}

// Example: "root.a.b" keeps 6 and becomes "root.a"; "root.a" has one dot and goes back to "root"
// through SetRootFullName.
void XJSONWriter::ChopFullName() {
    const std::size_t keep = kq::json::ChoppedLength(fFullName);
    if (keep == std::string_view::npos) {
        SetRootFullName({});
    } else {
        KeepNameOwner(keep);
        fFullName.resize(keep);
    }
}

void XJSONWriter::WriteLineBreak() {
    FWriter.Write("\r\n");
    // One indent per open array or object, none for the document entry; CloseItem pops first, so a
    // bracket lines up with its parent's members.
    for (std::size_t i = 1; i < FStack.Size(); ++i) FWriter.Write(FIndent);
}

void XJSONWriter::PutNameOtherwise(std::string_view name) {
    const XJSONScope top = FStack.Top();
    // Outside an object the name is only kept as a copy; FNameInScope false then makes StartValue
    // raise ECannotWriteName when the value comes.
    FNameInScope = top == jscEmptyObject || top == jscNonEmptyObject;
    if (!FNameInScope) {
        FLastNameInText = false;
        FLastName.assign(name);
        FNameLength = 0;
        return;
    }
    // Indented: the comma, a line break and the indentation, the name, the colon and a blank.
    const std::size_t depth = FStack.Size() - 1;
    // Written into the room without committing: StartValue later holds these FNameLength bytes and
    // commits past them with the value.
    char* const start = FWriter.Room(kq::json::kEscapedGrowth * name.size() + 6 +
                                     depth * FIndent.size() + kShortRoom);
    char* out = start;
    if (top == jscNonEmptyObject) *out++ = ',';
    if (!FIndent.empty()) {
        *out++ = '\r';
        *out++ = '\n';
        for (std::size_t i = 0; i < depth; ++i) {
            std::memcpy(out, FIndent.data(), FIndent.size());
            out += FIndent.size();
        }
    }
    *out++ = '"';
    out = WriteNameText(out, name);
    *out++ = '"';
    *out++ = ':';
    if (!FIndent.empty()) *out++ = ' ';
    FNameLength = static_cast<std::size_t>(out - start);
}

void XJSONWriter::RaiseNameScopeError() const {
    PeekScope();
    Raise<ECannotWriteName>();
}

void XJSONWriter::WriteColon() {
    if (FIndent.empty()) {
        FWriter.Write(':');
    } else {
        FWriter.Write(": ");
    }
    FStack.ReplaceTop(jscNonEmptyObject);
}

void XJSONWriter::BeforeValue(bool container) {
    switch (PeekScope()) {
        case jscEmptyDocument:
            // Only an object or array may open the document; a second root value meets
            // jscNonEmptyDocument below.
            if (!container) Raise<EObjectOrArrayExpected>();
            FStack.ReplaceTop(jscNonEmptyDocument);
            break;
        case jscEmptyArray:
            FStack.ReplaceTop(jscNonEmptyArray);
            NewLine();
            break;
        case jscNonEmptyArray:
            FWriter.Write(',');
            NewLine();
            break;
        case jscDanglingName:
            WriteColon();
            break;
        case jscNonEmptyDocument:
            Raise<EMultipleRootNotAllowed>();
        case jscEmptyObject:
        case jscNonEmptyObject:
            Raise<EInvalidNesting>();
    }
}

void XJSONWriter::OpenItem(XJSONScope scope, char bracket) {
    // Room for the bracket only; the push follows StartValue so the name or comma is placed in the
    // parent's scope.
    char* const out = StartValue(true, 1);
    if (!FStack.Push(scope)) Raise<ETooManyDepthLevels>();
    *out = bracket;
    FWriter.Commit(out + 1);
}

void XJSONWriter::RaiseCloseError(XJSONScope emptyScope, XJSONScope nonEmptyScope) const {
    const XJSONScope top = PeekScope();
    if (top != emptyScope && top != nonEmptyScope) Raise<EInvalidNesting>();
    Raise<EMissingValue>();
}

XJSONWriter& XJSONWriter::WriteBeginObject() {
    // A named object adds its member name, e.g. "root.a" and "b" give "root.a.b"; an unnamed one
    // is set from fObjName, skipped when that is empty and the name already reads "root".
    if (FNamePending) {
        fFullName.push_back('.');
        fFullName.append(LastName());
    } else if (!fObjName.empty() || std::string_view(fFullName) != "root") {
        SetRootFullName(fObjName);
    }
    OpenItem(jscEmptyObject, '{');
    return *this;
}

XJSONWriter& XJSONWriter::WriteBeginArray() {
    OpenItem(jscEmptyArray, '[');
    return *this;
}

void XJSONWriter::RaiseNameError(std::string_view name) const {
    if (name.empty()) Raise<EEmptyName>();
    if (FNamePending) Raise<EMissingValue>();
    Raise<EEmptyJson>();
}

XJSONWriter& XJSONWriter::WriteString(std::string_view value) {
    char* out = StartValue(false, kq::json::kEscapedGrowth * value.size() + 2 + kShortRoom);
    *out++ = '"';
    out = kq::json::WriteEscapedShort(out, value);
    *out++ = '"';
    FWriter.Commit(out);
    return *this;
}

bool XJSONWriter::WriteAsciiString(std::u16string_view value) {
    const std::size_t room = kq::json::kEscapedGrowth * value.size() + 2;
    // A member's value or a later array item in compact text (most texts): written into the room
    // after what goes before it, and taken in only when it was all ASCII.
    std::size_t before = 0;
    // The name's bytes already sit in the room, so the string goes after them and they are held if
    // the room grows.
    if (FNamePending && FNameInScope) {
        before = FNameLength;
    } else if (!FNamePending && FStack.Top() == jscNonEmptyArray && FIndent.empty()) {
        // One byte for the comma, written only once the text proved ASCII.
        before = 1;
    } else {
        // Elsewhere, checked first: StartValue may raise, and must not for a text refused here.
        if (!kq::json::IsAscii(value)) return false;
        char* out = StartValue(false, room);
        *out++ = '"';
        out = kq::json::WriteEscapedAscii(out, value);
        *out++ = '"';
        FWriter.Commit(out);
        return true;
    }
    char* const start = FWriter.Room(before + room, FNamePending ? before : 0);
    char* out = start + before;
    *out++ = '"';
    out = kq::json::WriteEscapedAscii(out, value);
    // A unit beyond ASCII: nothing is committed and the name is still pending, so the writer
    // stands as before the call.
    if (out == nullptr) return false;
    *out++ = '"';
    if (FNamePending) {
        FStack.ReplaceTop(jscNonEmptyObject);
        FNamePending = false;
    } else {
        *start = ',';
    }
    FWriter.Commit(out);
    return true;
}

XJSONWriter& XJSONWriter::WriteRawString(std::string_view value) {
    char* out = StartValue(false, value.size() + 2);
    *out++ = '"';
    std::memcpy(out, value.data(), value.size());
    out += value.size();
    *out++ = '"';
    FWriter.Commit(out);
    return *this;
}

XJSONWriter& XJSONWriter::WriteBoolean(bool value) {
    char* const out = StartValue(false, 5);
    // Five bytes either way, "true" with its closing NUL or "false"; only 4 or 5 are committed.
    std::memcpy(out, value ? "true" : "false", 5);
    FWriter.Commit(out + (value ? 4 : 5));
    return *this;
}

XJSONWriter& XJSONWriter::WriteNull() {
    char* const out = StartValue(false, 4);
    std::memcpy(out, "null", 4);
    FWriter.Commit(out + 4);
    return *this;
}

XJSONWriter& XJSONWriter::WriteDouble(double value) {
    FWriter.Commit(kq::json::WriteDouble(StartValue(false, kq::json::kMaxDoubleText), value));
    return *this;
}

XJSONWriter& XJSONWriter::WriteInteger(std::int64_t value) {
    FWriter.Commit(kq::json::WriteInteger(StartValue(false, kq::json::kMaxIntegerText), value));
    return *this;
}

XJSONWriter& XJSONWriter::Close() {
    // Only the document entry may be left, and it must already hold its root value.
    if (FStack.Size() != 1 || FStack.Top() != jscNonEmptyDocument) Raise<EInvalidNesting>();
    FClosed = true;
    return *this;
}

// A positive length gives that many blanks per level, anything else compact text. A pending name
// is put again from a copy, since LastName may view room bytes that PutName overwrites.
void XJSONWriter::SetIndentLength(int length) {
    // Indented text also has a blank after each colon.
    if (length > 0) {
        FIndent.assign(static_cast<std::size_t>(length), ' ');
    } else {
        FIndent.clear();
    }
    // A pending name is put again in the new layout.
    if (FNamePending && FNameInScope) PutName(std::string(LastName()));
}
