#pragma once

#include <string>
#include <string_view>
#include <vector>

// A list of lines of the form name=value with typed lookups. A line's name is the text before
// its first "="; names are compared without regard to letter case.
class taStringlist {
public:
    taStringlist() = default;
    // A copy of the lines.
    explicit taStringlist(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // The comma-separated parts of `s`: blanks (and other characters up to the space) also
    // separate parts, a part starting with a double quote runs to the closing quote with "" as
    // one quote, and a comma at the very end adds an empty part.
    explicit taStringlist(std::string_view s);

    const std::vector<std::string>& lines() const { return lines_; }

    bool vExists(std::string_view aname) const;
    std::string vStr(std::string_view aname, const std::string& adefault) const;
    // The value as a decimal integer (optional sign, 32-bit range); adefault when there is no
    // such line or the value is not one.
    int vInt(std::string_view aname, int adefault) const;
    // "true" or "1" give true, "false" or "0" false (letter case ignored); anything else, or no
    // such line, adefault.
    bool vBool(std::string_view aname, bool adefault) const;

private:
    // The index of the first line named `aname`, or -1.
    int indexOfName(std::string_view aname) const;

    std::vector<std::string> lines_;
};
