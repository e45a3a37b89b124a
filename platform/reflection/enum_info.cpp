/*
 * Looks up the names and values of one enumeration or set by scanning the entries in order; the OR
 * of all values backs set validation.
 */
#include "platform/reflection/enum_info.h"

#include <utility>

namespace kq::refl {

EnumInfo::EnumInfo(std::string name, bool isSet, std::vector<Entry> entries)
    : name_(std::move(name)), isSet_(isSet), entries_(std::move(entries)) {
    for (const Entry& e : entries_) allBits_ |= e.value;
}

bool EnumInfo::isValid(std::int64_t value) const {
    // Example: entries 1, 2 and 4 give allBits_ 7, so mask 5 is valid while 8 or any negative
    // value is not.
    if (isSet_) return value >= 0 && (value & ~allBits_) == 0;
    return nameOf(value).has_value();
}

std::optional<std::string_view> EnumInfo::nameOf(std::int64_t value) const {
    for (const Entry& e : entries_) {
        if (e.value == value) return std::string_view(e.name);
    }
    return std::nullopt;
}

std::optional<std::int64_t> EnumInfo::valueOf(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (e.name == name) return e.value;
    }
    return std::nullopt;
}

std::vector<std::string_view> EnumInfo::namesIn(std::int64_t mask) const {
    std::vector<std::string_view> names;
    for (const Entry& e : entries_) {
        // Without the zero test an entry of value 0 would match every mask.
        if (e.value != 0 && (mask & e.value) == e.value) names.emplace_back(e.name);
    }
    return names;
}

}  // namespace kq::refl
