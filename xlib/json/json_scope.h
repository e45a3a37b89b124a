#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Where the writer or reader stands; shared by both so that their nesting rules stay the same.
enum XJSONScope : std::uint8_t {
    jscEmptyDocument,
    jscEmptyArray,
    jscEmptyObject,
    jscNonEmptyDocument,
    jscNonEmptyArray,
    jscNonEmptyObject,
    jscDanglingName,
};

namespace kq::json {

// Fixed stack of 256 scopes: the document entry plus at most 255 open arrays and objects.
class ScopeStack {
public:
    static constexpr std::size_t kCapacity = 256;

    ScopeStack() { Reset(); }

    void Reset() {
        size_ = 1;
        items_[0] = jscEmptyDocument;
    }
    // False when the stack is full; the caller raises its own depth error.
    [[nodiscard]] bool Push(XJSONScope scope) {
        if (size_ >= kCapacity) return false;
        items_[size_++] = scope;
        return true;
    }
    void Pop() {
        if (size_ > 0) --size_;
    }
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    XJSONScope Top() const { return items_[size_ - 1]; }
    void ReplaceTop(XJSONScope scope) { items_[size_ - 1] = scope; }

private:
    std::array<XJSONScope, kCapacity> items_{};
    std::size_t size_ = 1;
};

// Drops the last segment of a dotted full name; a name with no or one dot falls back to "root".
inline void ChopFullName(std::string& name) {
    const auto last = name.rfind('.');
    if (last == std::string::npos || name.find('.') == last) {
        name.assign("root");
        return;
    }
    name.resize(last);
}

}  // namespace kq::json
