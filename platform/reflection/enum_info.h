#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::refl {

// Names and values of an enumeration (Q_ENUM) or of the flag enumeration of a set (Q_FLAG).
// A set's element with ordinal n is declared with the value 1 << n, so a set's bit mask is the
// OR of its elements' values.
class EnumInfo {
public:
    struct Entry {
        std::string name;
        std::int64_t value;
    };

    EnumInfo(std::string name, bool isSet, std::vector<Entry> entries);

    // The enumeration's own type name without its scope, e.g. "TBrushKind".
    const std::string& name() const { return name_; }
    bool isSet() const { return isSet_; }
    // In declaration order (for the usual 0..n-1 enumeration: lowest to highest).
    const std::vector<Entry>& entries() const { return entries_; }

    // Enumeration: the value is one of the entries. Set: every bit of the mask belongs to an entry.
    bool isValid(std::int64_t value) const;
    // Enumeration only: the name of `value`; nothing for a value without entry.
    std::optional<std::string_view> nameOf(std::int64_t value) const;
    // Exact (case-sensitive) name lookup.
    std::optional<std::int64_t> valueOf(std::string_view name) const;
    // Set only: names of the entries whose bits are all in `mask`, in declaration order;
    // entries with the value 0 are left out.
    std::vector<std::string_view> namesIn(std::int64_t mask) const;

private:
    std::string name_;
    bool isSet_;
    std::vector<Entry> entries_;
    std::int64_t allBits_ = 0;
};

}  // namespace kq::refl
