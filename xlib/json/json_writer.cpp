/*
 * Writes JSON one token per call into the buffer of an XJSONStreamWriter and checks each token
 * against a ScopeStack, so the output stays well nested. WriteName only stores the member name in
 * FDeferredName, and the next value call writes it. That value call then runs BeforeName and
 * BeforeValue, which write the commas, line breaks and separator the current scope needs and move
 * the scope from empty to non-empty. fFullName follows the dotted path of the object being
 * written: it grows in WriteBeginObject and shrinks in WriteEndObject.
 */
#include "xlib/json/json_writer.h"

#include <exception>

#include "xlib/json/json_escape.h"
#include "xlib/json/json_number.h"
#include "zorv/client/tlogtest.h"

XJSONWriter::XJSONWriter(std::string& target) : FWriter(target) {}

XJSONWriter::XJSONWriter(std::ostream& target) : FWriter(target) {}

// Throws EEmptyJson only when the stack has been popped to nothing; otherwise answers the
// innermost scope.
XJSONScope XJSONWriter::PeekScope() const {
    if (FStack.Empty()) throw EEmptyJson();
    return FStack.Top();
}

// An exception from kq::json::ChopFullName is reported through zorvCFG and goes no further, so a
// failed chop never stops the close that follows.
void XJSONWriter::ChopFullName() {
    try {
        kq::json::ChopFullName(fFullName);
    } catch (const std::exception& e) {
        zorvCFG("XJSONWriter").error("ChopFullName", e.what(), xError);
    }
}

// Compact output (no indent) gets no line breaks at all. Otherwise a CRLF is followed by one
// indent per open container; the document entry counts as level zero, so at Size 3 (document,
// object, array) two indents are written.
void XJSONWriter::NewLine() {
    if (FIndent.empty()) return;
    FWriter.Write("\r\n");
    for (std::size_t i = 1; i < FStack.Size(); ++i) FWriter.Write(FIndent);
}

// A name may only stand directly inside an object, and after an earlier member a comma comes
// first. jscDanglingName tells BeforeValue that the next value belongs to this name.
void XJSONWriter::BeforeName() {
    switch (PeekScope()) {
        case jscNonEmptyObject:
            FWriter.Write(',');
            break;
        case jscEmptyObject:
            break;
        default:
            throw ECannotWriteName();
    }
    NewLine();
    FStack.ReplaceTop(jscDanglingName);
}

// An empty FDeferredName means no name is waiting (a root or an array element), which is why
// WriteName refuses empty names.
void XJSONWriter::WriteDeferredName() {
    if (FDeferredName.empty()) return;
    BeforeName();
    std::string& out = FWriter.Buffer();
    out.push_back('"');
    kq::json::AppendEscaped(out, FDeferredName);
    out.push_back('"');
    FDeferredName.clear();
}

// At document level only a container is accepted, and only once, because a second root finds
// jscNonEmptyDocument. Inside an object a value must follow a name; the separator (":" or ": ") is
// then written and the object becomes non-empty.
void XJSONWriter::BeforeValue(bool container) {
    switch (PeekScope()) {
        case jscEmptyDocument:
            if (!container) throw EObjectOrArrayExpected();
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
            FWriter.Write(FSeparator);
            FStack.ReplaceTop(jscNonEmptyObject);
            break;
        case jscNonEmptyDocument:
            throw EMultipleRootNotAllowed();
        case jscEmptyObject:
        case jscNonEmptyObject:
            throw EInvalidNesting();
    }
}

void XJSONWriter::BeforeScalar() {
    WriteDeferredName();
    BeforeValue(false);
}

// BeforeValue runs before the push, so the comma or separator goes into the parent scope. The push
// fails once 256 scopes are open (the document plus 255 containers), and then no bracket is
// written.
void XJSONWriter::OpenItem(XJSONScope scope, char bracket) {
    BeforeValue(true);
    if (!FStack.Push(scope)) throw ETooManyDepthLevels();
    FWriter.Write(bracket);
}

// The top must be the matching container, and no name may still be waiting for a value ({"a": }
// raises EMissingValue). A line break comes before the bracket only when the container got items,
// so an empty one closes as {} or [].
void XJSONWriter::CloseItem(XJSONScope emptyScope, XJSONScope nonEmptyScope, char bracket) {
    const XJSONScope top = PeekScope();
    if (top != emptyScope && top != nonEmptyScope) throw EInvalidNesting();
    if (!FDeferredName.empty()) throw EMissingValue();
    FStack.Pop();
    if (top == nonEmptyScope) NewLine();
    FWriter.Write(bracket);
}

// The path is computed before WriteDeferredName clears the name: root.units plus name A gives
// root.units.A. With no name but fObjName set (an array element object), files.Item1 gives
// root.files.Item1; otherwise the path is root.
XJSONWriter& XJSONWriter::WriteBeginObject() {
    if (!FDeferredName.empty()) {
        fFullName.append(".").append(FDeferredName);
    } else if (!fObjName.empty()) {
        fFullName.assign("root.").append(fObjName);
    } else {
        fFullName.assign("root");
    }
    WriteDeferredName();
    OpenItem(jscEmptyObject, '{');
    return *this;
}

XJSONWriter& XJSONWriter::WriteEndObject() {
    // The name goes up a level even when the close is refused.
    ChopFullName();
    CloseItem(jscEmptyObject, jscNonEmptyObject, '}');
    return *this;
}

XJSONWriter& XJSONWriter::WriteBeginArray() {
    WriteDeferredName();
    OpenItem(jscEmptyArray, '[');
    return *this;
}

XJSONWriter& XJSONWriter::WriteEndArray() {
    CloseItem(jscEmptyArray, jscNonEmptyArray, ']');
    return *this;
}

// PeekScope here only checks that some scope exists; whether a name fits the scope is checked
// later, in BeforeName. FCurrentFullName gets the member's path, e.g. root.a plus b gives
// root.a.b.
XJSONWriter& XJSONWriter::WriteName(std::string_view name) {
    if (name.empty()) throw EEmptyName();
    if (!FDeferredName.empty()) throw EMissingValue();
    PeekScope();
    FCurrentFullName.assign(fFullName).append(".").append(name);
    FDeferredName.assign(name);
    return *this;
}

XJSONWriter& XJSONWriter::WriteString(std::string_view value) {
    BeforeScalar();
    std::string& out = FWriter.Buffer();
    out.push_back('"');
    kq::json::AppendEscaped(out, value);
    out.push_back('"');
    return *this;
}

// Unlike WriteString, the value is appended without escaping, so it must already be valid between
// quotes.
XJSONWriter& XJSONWriter::WriteRawString(std::string_view value) {
    BeforeScalar();
    std::string& out = FWriter.Buffer();
    out.push_back('"');
    out.append(value);
    out.push_back('"');
    return *this;
}

XJSONWriter& XJSONWriter::WriteBoolean(bool value) {
    BeforeScalar();
    FWriter.Write(value ? std::string_view("true") : std::string_view("false"));
    return *this;
}

XJSONWriter& XJSONWriter::WriteNull() {
    BeforeScalar();
    FWriter.Write("null");
    return *this;
}

XJSONWriter& XJSONWriter::WriteDouble(double value) {
    BeforeScalar();
    kq::json::AppendDouble(FWriter.Buffer(), value);
    return *this;
}

XJSONWriter& XJSONWriter::WriteInteger(std::int64_t value) {
    BeforeScalar();
    kq::json::AppendInteger(FWriter.Buffer(), value);
    return *this;
}

// Passes only when one scope is left and a root value has been written in it.
XJSONWriter& XJSONWriter::Close() {
    if (FStack.Size() != 1 || FStack.Top() != jscNonEmptyDocument) throw EInvalidNesting();
    FClosed = true;
    return *this;
}

// A zero or negative length gives compact output: no line breaks, and ":" with no space.
void XJSONWriter::SetIndentLength(int length) {
    if (length > 0) {
        FIndent.assign(static_cast<std::size_t>(length), ' ');
        FSeparator = ": ";
    } else {
        FIndent.clear();
        FSeparator = ":";
    }
}
