/*
 * Drives the token reader over a text and the token writer over a tape, the two paths timed
 * against the other libraries. VisitWithXJSONReader sums the same figure as the other readers'
 * visits. WriteWithXJSONWriter replays the tape events in order, each as the matching writer call.
 */
#include "json_token_visit.h"

#include "xlib/json/tokens/json_reader.h"
#include "xlib/json/tokens/json_writer.h"

std::size_t VisitWithXJSONReader(std::string_view json) {
    XJSONReader r(json);
    std::size_t seen = 0;
    for (;;) {
        // Peek gives the next token's kind, and each case consumes that token with the matching
        // Read call before the next peek.
        switch (r.Peek()) {
            case jstoBeginObject:
                r.ReadBeginObject();
                break;
            case jstoEndObject:
                r.ReadEndObject();
                break;
            case jstoBeginArray:
                r.ReadBeginArray();
                break;
            case jstoEndArray:
                r.ReadEndArray();
                break;
            case jstoName:
                seen += r.ReadNameView().size();
                break;
            case jstoBoolean:
                // A true adds one and a false adds nothing.
                seen += r.ReadBoolean();
                break;
            case jstoNull:
                r.ReadNull();
                break;
            case jstoText:
                seen += r.ReadStringView().size();
                break;
            case jstoNumber:
                // Numbers are read as doubles and add one only when not zero; e.g. 0 and 0.0 add
                // nothing, while -3 adds one.
                seen += static_cast<std::size_t>(r.ReadDouble() != 0);
                break;
            case jstoEOF:
                // The end of the text ends the visit and returns the sum.
                return seen;
        }
    }
}

void WriteWithXJSONWriter(const WriteTape& tape, std::string& out) {
    XJSONWriter w(out);
    // Events are in document order, so each name comes just before its value and each end follows
    // its begin, as the writer receives them from a caller.
    for (const WriteEvent& e : tape.Events()) {
        switch (e.kind) {
            case WriteEvent::kBeginObject:
                w.WriteBeginObject();
                break;
            case WriteEvent::kEndObject:
                w.WriteEndObject();
                break;
            case WriteEvent::kBeginArray:
                w.WriteBeginArray();
                break;
            case WriteEvent::kEndArray:
                w.WriteEndArray();
                break;
            case WriteEvent::kName:
                w.WriteName(e.text);
                break;
            case WriteEvent::kString:
                w.WriteString(e.text);
                break;
            case WriteEvent::kInteger:
                w.WriteInteger(e.integer);
                break;
            case WriteEvent::kDouble:
                w.WriteDouble(e.number);
                break;
            case WriteEvent::kBoolean:
                w.WriteBoolean(e.flag);
                break;
            case WriteEvent::kNull:
                w.WriteNull();
                break;
        }
    }
}
