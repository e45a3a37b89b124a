#pragma once

#include <string>
#include <string_view>
#include <vector>

class tlogtest;

// String helpers the JSON operations use to take property paths apart.
class txStr {
public:
    // The parts of `s` split at `delim` by the delimited-text rules of a string list: blanks and
    // control characters also separate parts, and a part may be enclosed in double quotes (a
    // doubled quote inside stands for one).
    static std::vector<std::string> sep(std::string_view s, char delim);
    // Removes the item at `index` (-1: the last; out of range: none) and joins the rest with
    // `delim`, quoting an item that holds a blank, a quote or the delimiter.
    static std::string chop(std::vector<std::string> sl, int index, char delim);
    static std::string chop(std::string_view s, char delim, int index);
    // Every parent path of every item: root.a.b.c gives root.a.b, root.a and root, in that
    // order; an item without the delimiter adds nothing. Duplicates across items remain.
    static std::vector<std::string> Spider(const std::vector<std::string>& sl, char delim);
    static tlogtest& zorv();
};
