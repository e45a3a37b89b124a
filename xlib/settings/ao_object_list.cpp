/*
 * Derives a generic list's item type from its class name, which lets taObjectList::tableName fall
 * back to the item type when no table name is given.
 */
#include "xlib/settings/ao_object_list.h"

std::string GetGenericListType(std::string_view name) {
    std::string_view inner;
    const auto open = name.find('<');
    if (open == std::string_view::npos) {
        const auto close = name.find('>');
        if (close != std::string_view::npos) inner = name.substr(0, close);
    } else {
        const auto close = name.find('>', open + 1);
        if (close != std::string_view::npos) inner = name.substr(open + 1, close - open - 1);
    }
    const auto dotAt = inner.find('.');
    // Without a dot the whole inner text is kept.
    if (dotAt != std::string_view::npos) inner.remove_prefix(dotAt + 1);
    return std::string(inner);
}
