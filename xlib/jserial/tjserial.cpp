/*
 * Wraps the JSON serializer to load objects from files or strings and save them to files or
 * strings. Most entry points log failures instead of throwing. GetSz builds a new serializer on
 * each call, from the given options or from the instance's own level and options. Loading strips
 * white space, but the serializer parses the unstripped text; the stripped text is only returned,
 * and an empty return stands for failure. GSZ hands out one shared instance.
 */
#include "xlib/jserial/tjserial.h"

#include <algorithm>

#include "platform/text/no_destructor.h"
#include "xlib/jserial/json_strip.h"
#include "xlib/jserial/text_files.h"
#include "xlib/services/identity/tdl.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

TJSerial::TJSerial() = default;

std::unique_ptr<TJsonSerializer> TJSerial::GetSz(tSerializeroptions* options) const {
    // Options decide the level through LevelPublic; without options the instance's soLevel
    // applies.
    const TSerializeLevel level =
        options ? (options->LevelPublic ? slPublicProperty : slPublishedProperty) : soLevel;
    auto sz = std::make_unique<TJsonSerializer>(level, true);
    // Given options win over the instance's so; with neither, no options are set.
    if (options)
        sz->SetO(options);
    else if (so)
        sz->SetO(so);
    return sz;
}

std::string TJSerial::readStripped(const std::string& fn, std::string& original) {
    // Any nonzero status (-1 missing, 2 unreadable) yields an empty result, and original stays as
    // it was.
    if (StringFromFile(original, fn) != 0) return {};
    try {
        return kq::jserial::StripJsonWhitespace(original);
    } catch (const std::exception& e) {
        zorvOf(*this).error("LoadJSFile " + fn, e.what(), xError);
    }
    return {};
}

std::string TJSerial::LoadJSFile(const std::string& fn) {
    std::string original;
    return readStripped(fn, original);
}

std::string TJSerial::Loadobject(QObject* object, const std::string& fn,
                                 tSerializeroptions* options) {
    std::string original;
    std::string stripped = readStripped(fn, original);
    // Empty covers a missing or unreadable file, a strip failure, and a file holding only white
    // space.
    if (stripped.empty()) {
        zorvOf(*this).error("Could not load", fn, xError);
        return {};
    }
    // The original text is parsed; the stripped text serves only as the return value.
    GetSz(options)->JsonToObject(object, original);
    return stripped;
}

std::string TJSerial::LoadobjectJS(QObject* object, const std::string& json,
                                   tSerializeroptions* options) {
    // Empty input returns empty without calling the serializer.
    if (json.empty()) return {};
    // Unlike readStripped, a strip exception here is not caught.
    std::string stripped = kq::jserial::StripJsonWhitespace(json);
    GetSz(options)->JsonToObject(object, json);
    return stripped;
}

bool TJSerial::SaveObject(QObject* object, const std::string& fn, tSerializeroptions* options) {
    std::string text;
    try {
        text = GetSz(options)->ObjectToJsonString(object, false);
    } catch (const std::exception& e) {
        zorvOf(*this).error("SaveObject " + fn, e.what(), xError);
        return false;
    }
    // A failed write has already been logged by StringtoFile.
    return StringtoFile(text, fn) == 0;
}

bool TJSerial::SaveObjectGetJS(QObject* object, const std::string& fn, std::string& js,
                               tSerializeroptions* options) {
    try {
        // js is set before the write, so the caller has the text even when saving fails.
        js = GetSz(options)->ObjectToJsonString(object, true);
    } catch (const std::exception& e) {
        zorvOf(*this).error("SaveObjectGetJS " + fn, e.what(), xError);
        return false;
    }
    return StringtoFile(js, fn) == 0;
}

std::string TJSerial::GetJS(QObject* object, tSerializeroptions* options) {
    try {
        // Any exception yields an empty string, without a log entry.
        return GetSz(options)->ObjectToJson(object, true);
    } catch (...) {
        return {};
    }
}

std::string TJSerial::GetJSRaw(QObject* object, tSerializeroptions* options) {
    try {
        return GetSz(options)->ObjectToJsonString(object, false);
    } catch (...) {
        return {};
    }
}

std::unique_ptr<tSerializeroptions> TJSerial::makeso(QObject* object) const {
    auto options = std::make_unique<tSerializeroptions>();
    options->aObject = object;
    return options;
}

std::string TJSerial::Clean(const std::string& text) {
    std::string out = text;
    // Removes every double quote, wherever it is: "a"b" becomes ab.
    out.erase(std::remove(out.begin(), out.end(), '"'), out.end());
    return out;
}

bool TJSerial::downloadfile(const std::string& aURL, const std::string& afn) {
    tlogtest& log = zorvOf(*this);
    tDL downloader;
    const int status = downloader.dl(aURL, afn);
    // Only status 200 counts as success.
    if (status == 200) {
        log.Send("Downloaded " + aURL, xNormal);
        return true;
    }
    // kFailed gets the downloader's own reason; any other status is logged as a failed download.
    if (status == tDL::kFailed)
        log.Send("Error downloading " + downloader.lasterror(), xNormal);
    else
        log.error("Failed to download " + aURL, xError);
    return false;
}

TJSerial& GSZ() {
    // Built on first call; C++ makes this static initialization thread-safe.
    static kq::NoDestructor<TJSerial> instance;
    return *instance;
}
