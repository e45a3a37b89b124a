/*
 * Serialises an item's own metadata through a tXJOps that excludes `json` and `ParseLog`, reads
 * metadata back in mode xjDef, and pretty-prints the stored JSON.
 */
#include "xlib/settings/txjitem.h"

#include <nlohmann/json.hpp>

#include "xlib/settings/txjops.h"

std::string tXJItem::MetaJson() {
    tXJOps ops(this);
    ops.NoClassType = true;
    // The ops start in mode xjEx, so these two paths are skipped.
    ops.ap("json");
    ops.ap("ParseLog");
    tXJItem* self = ops.json();
    return self ? self->json : std::string();
}

bool tXJItem::setMetaJson(const std::string& text) {
    tXJOps ops(this);
    ops.NoClassType = true;
    ops.mode = xjDef;
    // LoadFromJson returns an empty text both when `text` is empty and when the read fails.
    return !ops.LoadFromJson(this, text).empty();
}

std::string tXJItem::niceJson() const {
    // ordered_json keeps the members in the order of the text.
    const auto doc = nlohmann::ordered_json::parse(json, nullptr, false);
    if (doc.is_discarded()) return {};
    return doc.dump(2, ' ', true);
}
