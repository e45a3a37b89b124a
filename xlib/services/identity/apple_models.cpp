/*
 * Turns Mac model identifiers into readable names from a small built-in table, sorted ignoring
 * letter case so lookups can binary-search. Lookup tries the whole identifier, then the part
 * before the comma, then the part before the first digit; failing all three it answers the
 * identifier plus " (unknown)". The table lives in a mutex-guarded slot made by startModelTable
 * and freed by stopModelTable. adl throws std::logic_error outside that window, and its reference
 * stays valid only until the stop.
 */
#include "xlib/services/identity/apple_models.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"

namespace kq::services {

namespace {

bool lessIgnoringCase(std::string_view a, std::string_view b) {
    return kq::text::compareNoCase(a, b) < 0;
}

struct ModelTableSlot {
    std::mutex mutex;
    std::unique_ptr<tAppleModel> table;
};

ModelTableSlot& slot() {
    static kq::NoDestructor<ModelTableSlot> s;
    return *s;
}

}  // namespace

// Whole identifiers, families before the comma and model words before the first digit, so each
// step of Lookup has entries to find.
tAppleModel::tAppleModel()
    : entries_{
          {"iMac", "iMac"},
          {"iMac21,1", "iMac (24-inch, M1, 2021)"},
          {"Mac13", "Mac Studio (2022)"},
          {"MacBookAir", "MacBook Air"},
          {"MacBookAir10,1", "MacBook Air (M1, 2020)"},
          {"MacBookPro", "MacBook Pro"},
          {"MacBookPro17,1", "MacBook Pro (13-inch, M1, 2020)"},
          {"MacBookPro18", "MacBook Pro (14-inch or 16-inch, 2021)"},
          {"Macmini", "Mac mini"},
          {"Macmini9,1", "Mac mini (M1, 2020)"},
          {"MacPro", "Mac Pro"},
          {"MacPro7,1", "Mac Pro (2019)"},
      } {
    // find binary-searches with this same comparison, so the order it needs holds however the
    // entries are written.
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) { return lessIgnoringCase(a.first, b.first); });
}

const std::string* tAppleModel::find(std::string_view identifier) const {
    if (identifier.empty()) return nullptr;
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), identifier,
        [](const auto& entry, std::string_view key) { return lessIgnoringCase(entry.first, key); });
    // lower_bound gives the first entry not less than the identifier; it matches only when the
    // identifier is not less than it either, so "MACMINI9,1" finds "Macmini9,1".
    if (it == entries_.end() || lessIgnoringCase(identifier, it->first)) return nullptr;
    return &it->second;
}

std::string tAppleModel::Lookup(std::string_view identifier) const {
    if (const std::string* name = find(identifier)) return *name;
    // "MacBookPro16,1" misses whole and as "MacBookPro16", then matches "MacBookPro" as "MacBook
    // Pro". "Mac14,2" misses all three steps and becomes "Mac14,2 (unknown)". An identifier that
    // starts with a digit leaves an empty prefix, which find rejects.
    if (const std::string* name = find(identifier.substr(0, identifier.find(',')))) return *name;
    if (const std::string* name =
            find(identifier.substr(0, identifier.find_first_of("0123456789"))))
        return *name;
    return std::string(identifier) + " (unknown)";
}

void startModelTable() {
    ModelTableSlot& s = slot();
    std::lock_guard lock(s.mutex);
    // A second start keeps the existing table.
    if (!s.table) s.table = std::make_unique<tAppleModel>();
}

void stopModelTable() {
    ModelTableSlot& s = slot();
    std::lock_guard lock(s.mutex);
    s.table.reset();
}

}  // namespace kq::services

const kq::services::tAppleModel& adl() {
    kq::services::ModelTableSlot& s = kq::services::slot();
    std::lock_guard lock(s.mutex);
    if (!s.table) throw std::logic_error("adl used before the start-up made it");
    // The reference outlives the lock, so it must not be used after stopModelTable.
    return *s.table;
}
