#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq::services {

// A table of computer model identifiers ("MacBookPro18,3") with their display names, sorted by
// identifier, compared with ASCII letters ignoring case. Immutable once made: safe from any
// thread.
class tAppleModel {
public:
    // The twelve identifiers and names the table holds.
    tAppleModel();

    // The display name of an identifier. Tries the whole identifier, then the part before its
    // first ",", then the leading part before its first digit; failing all three, the
    // identifier followed by " (unknown)".
    std::string Lookup(std::string_view identifier) const;

    // Identifier and name pairs in sorted order.
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

private:
    const std::string* find(std::string_view identifier) const;

    std::vector<std::pair<std::string, std::string>> entries_;
};

// The process's table (adl), made by the start-up's first step and freed at the end.
void startModelTable();
void stopModelTable();

}  // namespace kq::services

// The process's model table; throws std::logic_error before startModelTable.
const kq::services::tAppleModel& adl();
