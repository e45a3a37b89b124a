/*
 * Converts an object to JSON through its cached operations object, and fills an object from JSON
 * through a fresh, uncached one. Any std::exception raised while reading is logged and turned into
 * false.
 */
#include "xlib/settings/xj.h"

#include <exception>

#include "xlib/json/properties/x_persistence.h"
#include "xlib/settings/txjson_cache.h"
#include "zorv/client/tlogtest.h"

std::string xj(QObject* aObject, bool NoClassType) {
    if (!aObject) return {};
    // The object's operations object is shared by every caller of xj on that object.
    std::lock_guard lock(XPersistence::RunMutex());
    tXJOps& ops = xJson().GetOps(*aObject);
    // NoClassType lives on the shared cached object, so each call sets it again before writing.
    ops.NoClassType = NoClassType;
    const tXJItem* item = ops.json(aObject);
    return item ? item->json : std::string();
}

bool xjtoObject(const std::string& json, QObject* aObject, bool NoClassType, std::string* error) {
    try {
        // A fresh operations object for each read keeps this call's settings apart from the cached
        // ones xj uses.
        const std::unique_ptr<tXJOps> ops = xJson().GetOps();
        ops->NoClassType = NoClassType;
        ops->aObject = aObject;
        std::string why;
        // Success means a non-empty result from LoadFromJson; `why` is copied to `error` only on
        // failure, so `error` is left untouched on success.
        const bool read = !ops->LoadFromJson(aObject, json, &why).empty();
        if (!read && error) *error = why;
        return read;
    } catch (const std::exception& e) {
        zorvCFG("tXJOps").error(" tXJOps.LoadObject", e.what());
        if (error) *error = e.what();
        return false;
    }
}
