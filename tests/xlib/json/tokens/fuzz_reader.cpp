// libFuzzer target: drives the reader over arbitrary bytes the way the property reader does
// (peek, read by kind, skip on failure). Any crash, leak or sanitizer report is a bug; reader
// errors are expected.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xlib/json/tokens/json_reader.h"

// Feeds one input to the reader and returns 0 in every case; only crashes and sanitizer reports
// count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    XJSONReader r(text);
    try {
        // The step cap bounds the work per input even if the reader never reaches EOF.
        for (int steps = 0; steps < 100000; ++steps) {
            // Peek decides which read to try, as the property reader does; an error thrown here is
            // outside the inner try.
            const XJSONToken token = r.Peek();
            try {
                switch (token) {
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
                        (void)r.PeekName();
                        // On every third step the name is skipped rather than read, so both ways
                        // of passing a name get exercised.
                        if (steps % 3 == 0) {
                            r.SkipValue();
                        } else {
                            (void)r.ReadName();
                        }
                        break;
                    case jstoBoolean:
                        (void)r.ReadBoolean();
                        break;
                    case jstoNull:
                        r.ReadNull();
                        break;
                    case jstoText:
                    case jstoNumber:
                        // Rotating by step number tries each numeric read and the string read on
                        // text and number tokens, so conversion failures on the wrong kind are
                        // reached.
                        switch (steps % 4) {
                            case 0:
                                (void)r.ReadInteger();
                                break;
                            case 1:
                                (void)r.ReadInt64();
                                break;
                            case 2:
                                (void)r.ReadDouble();
                                break;
                            default:
                                (void)r.ReadString();
                                break;
                        }
                        break;
                    case jstoEOF:
                        // End of input is the normal way out.
                        return 0;
                }
            } catch (const XJSONReader::EInvalidStateException&) {
                // A wrong-kind read leaves the token in place; skipping it recovers as the
                // property reader does and moves the loop on.
                r.SkipValue();
            } catch (const kq::json::EConvertError&) {
                // The same recovery applies to a value whose text did not convert.
                r.SkipValue();
            }
        }
    } catch (const kq::json::XJSONError&) {
    }
    (void)r.ChopName(r.fFullName);
    return 0;
}
