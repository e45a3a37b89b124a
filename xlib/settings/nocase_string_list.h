#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq::settings {

// A sorted string list that ignores ASCII letter case when it sorts, compares and rejects
// duplicates: the form in which the JSON operations keep their property paths.
class NoCaseStringList {
public:
    // False when an entry equal but for letter case is already there (the first one stays).
    bool add(std::string_view text);
    bool contains(std::string_view text) const;
    // Removes the entry equal to `text` but for letter case; false when there is none.
    bool remove(std::string_view text);
    void clear() { items_.clear(); }

    const std::vector<std::string>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Delimiter used when the entries are taken as paths (parents, chopping).
    char delimiter() const { return delimiter_; }
    void setDelimiter(char delimiter) { delimiter_ = delimiter; }

private:
    std::vector<std::string>::const_iterator lowerBound(std::string_view text) const;

    std::vector<std::string> items_;
    char delimiter_ = ',';
};

}  // namespace kq::settings
