#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "xlib/json/tokens/json_error.h"

// Character source of the token reader: an in-memory copy of the whole input with a read
// position, so the source may go away right after construction.
class XJSONStreamReader {
public:
    class EEndOfInputReached : public kq::json::XJSONError {
    public:
        EEndOfInputReached() : kq::json::XJSONError("End of JSON input reached.") {}
    };

    // Copies the stream from where it stands to its end.
    explicit XJSONStreamReader(std::istream& source);
    explicit XJSONStreamReader(std::string_view text) : FReadStream(text) {}

    // Character 0 at the end of the input, without moving.
    char ReadChar() { return FPos < FReadStream.size() ? FReadStream[FPos++] : '\0'; }
    // Like ReadChar, but the end of the input is an error.
    char NextChar() {
        if (FPos >= FReadStream.size()) throw EEndOfInputReached();
        return FReadStream[FPos++];
    }
    char PeekChar() const { return FPos < FReadStream.size() ? FReadStream[FPos] : '\0'; }
    void Backup() {
        if (FPos > 0) --FPos;
    }
    void MoveNext(std::size_t count) {
        FPos = count > Remaining() ? FReadStream.size() : FPos + count;
    }
    bool Eof() const { return FPos >= FReadStream.size(); }

    std::size_t Position() const { return FPos; }
    void SetPosition(std::size_t pos) {
        FPos = pos < FReadStream.size() ? pos : FReadStream.size();
    }
    std::size_t Remaining() const { return FReadStream.size() - FPos; }
    std::string_view Text() const { return FReadStream; }

private:
    std::string FReadStream;
    std::size_t FPos = 0;
};
