#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
        items_[0] = top_ = jscEmptyDocument;
    }
    // False when the stack is full; the caller raises its own depth error.
    [[nodiscard]] bool Push(XJSONScope scope) {
        if (size_ >= kCapacity) return false;
        items_[size_++] = top_ = scope;
        return true;
    }
    void Pop() {
        if (size_ > 0) --size_;
        top_ = size_ > 0 ? items_[size_ - 1] : jscEmptyDocument;
    }
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    // The top is also kept apart: it is asked for before every token.
    XJSONScope Top() const { return top_; }
    void ReplaceTop(XJSONScope scope) { items_[size_ - 1] = top_ = scope; }

private:
    std::array<XJSONScope, kCapacity> items_{};
    std::size_t size_ = 1;
    XJSONScope top_ = jscEmptyDocument;
};

// What ChopFullName keeps of `name`: the length of the part before its last dot, or npos when
// the name falls back to "root".
inline std::size_t ChoppedLength(std::string_view name) {
    std::size_t last = name.size();
    while (last > 0 && name[last - 1] != '.') --last;
    std::size_t before = last > 0 ? last - 1 : 0;
    while (before > 0 && name[before - 1] != '.') --before;
    return before == 0 ? std::string_view::npos : last - 1;
}

// Drops the last segment of a dotted full name; a name with no or one dot falls back to "root".
// Looks back over the last two segments only, however long the name.
inline void ChopFullName(std::string& name) {
    const std::size_t keep = ChoppedLength(name);
    if (keep == std::string_view::npos) {
        name.assign("root");
    } else {
        name.resize(keep);
    }
}

}  // namespace kq::json
