#pragma once

#include <ostream>
#include <string>
#include <string_view>

// Character sink of the token writer: collects the whole text in memory and hands it to the
// target only when destroyed, in one copy.
class XJSONStreamWriter {
public:
    explicit XJSONStreamWriter(std::string& target) : FTargetText(&target) {}
    explicit XJSONStreamWriter(std::ostream& target) : FTargetStream(&target) {}
    ~XJSONStreamWriter() {
        if (FTargetText) {
            if (FTargetText->empty()) {
                FTargetText->swap(FWriteStream);
            } else {
                FTargetText->append(FWriteStream);
            }
        } else if (FTargetStream) {
            FTargetStream->write(FWriteStream.data(),
                                 static_cast<std::streamsize>(FWriteStream.size()));
        }
    }
    XJSONStreamWriter(const XJSONStreamWriter&) = delete;
    XJSONStreamWriter& operator=(const XJSONStreamWriter&) = delete;

    void Write(std::string_view value) { FWriteStream.append(value); }
    void Write(char value) { FWriteStream.push_back(value); }
    // The buffer itself, for the writer's formatting helpers that append in place.
    std::string& Buffer() { return FWriteStream; }

private:
    std::string* FTargetText = nullptr;
    std::ostream* FTargetStream = nullptr;
    std::string FWriteStream;
};
