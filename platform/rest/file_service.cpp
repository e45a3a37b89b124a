#include "platform/rest/file_service.h"

#include <limits>

namespace kq::rest {

namespace {

using json = nlohmann::json;

json str(std::string_view text) {
    return json(std::string(text));
}

RestError wrongResult(std::string_view operation, std::string_view expected) {
    std::string message(operation);
    message.append(": the reply's value is not ").append(expected);
    return RestError(RestError::Kind::Reply, message, 200);
}

}  // namespace

json FileService::object(std::string_view operation, const json& params) {
    json reply = client_.callJson(operation, Verb::Post, params);
    if (!reply.is_object() && !reply.is_null()) {
        std::string message(operation);
        message.append(": the reply is not an object");
        throw RestError(RestError::Kind::Reply, message, 200);
    }
    return reply;
}

std::string FileService::text(std::string_view operation, Verb verb, const json& params) {
    const json value = client_.callValue(operation, verb, params);
    if (value.is_null()) return {};
    if (!value.is_string()) throw wrongResult(operation, "a text");
    return value.get<std::string>();
}

bool FileService::boolean(std::string_view operation, const json& params) {
    const json value = client_.callValue(operation, Verb::Post, params);
    if (!value.is_boolean()) throw wrongResult(operation, "a Boolean");
    return value.get<bool>();
}

json FileService::GetFiles(std::string_view apath, std::string_view amask, bool recurse) {
    return object("GetFiles", {{"apath", str(apath)}, {"amask", str(amask)}, {"recurse", recurse}});
}

json FileService::CreateTextFile(std::string_view afile, std::string_view acontent) {
    return object("CreateTextFile", {{"afile", str(afile)}, {"acontent", str(acontent)}});
}

json FileService::UploadfileAUtoName(std::string_view astream, std::string_view aExt) {
    json reply = client_.callWithStream("UploadfileAUtoName", astream, "aExt", aExt);
    if (!reply.is_object() && !reply.is_null()) {
        throw RestError(RestError::Kind::Reply, "UploadfileAUtoName: the reply is not an object",
                        200);
    }
    return reply;
}

json FileService::GetFolders(std::string_view apath, bool recurse) {
    return object("GetFolders", {{"apath", str(apath)}, {"recurse", recurse}});
}

std::string FileService::GetServerDir() {
    return text("GetServerDir", Verb::Get, nullptr);
}

std::string FileService::GetPathMap() {
    return text("GetPathMap", Verb::Post, nullptr);
}

std::string FileService::ToURL(std::string_view apath) {
    return text("ToURL", Verb::Post, {{"apath", str(apath)}});
}

std::string FileService::ToPath(std::string_view aURL) {
    return text("ToPath", Verb::Post, {{"aURL", str(aURL)}});
}

std::string FileService::GetDelim() {
    return text("GetDelim", Verb::Post, nullptr);
}

bool FileService::UploadURLText(std::string_view aURL, std::string_view acontent) {
    return boolean("UploadURLText", {{"aURL", str(aURL)}, {"acontent", str(acontent)}});
}

bool FileService::UploadURL(std::string_view astream, std::string_view aURL) {
    const json reply = client_.callWithStream("UploadURL", astream, "aURL", aURL);
    if (!reply.is_object() || !reply.contains("value") || !reply["value"].is_boolean()) {
        throw wrongResult("UploadURL", "a Boolean");
    }
    return reply["value"].get<bool>();
}

void FileService::DownloadURL(std::string_view aURL, const StreamSink& sink) {
    client_.callForStream("DownloadURL", Verb::Post, {{"aURL", str(aURL)}}, sink);
}

std::string FileService::DownloadURLText(std::string_view aURL) {
    return text("DownloadURLText", Verb::Post, {{"aURL", str(aURL)}});
}

json FileService::renameURL(std::string_view aURL, std::string_view aNewURL) {
    return object("renameURL", {{"aURL", str(aURL)}, {"aNewURL", str(aNewURL)}});
}

bool FileService::DeleteURL(std::string_view aURL) {
    return boolean("DeleteURL", {{"aURL", str(aURL)}});
}

json FileService::GetURL(std::string_view aURL) {
    return object("GetURL", {{"aURL", str(aURL)}});
}

json FileService::getURLDir(std::string_view aURL, std::string_view amask, bool recurse) {
    return object("getURLDir", {{"aURL", str(aURL)}, {"amask", str(amask)}, {"recurse", recurse}});
}

json FileService::Createurl(std::string_view aURL) {
    return object("Createurl", {{"aURL", str(aURL)}});
}

bool FileService::UploadFileText(std::string_view apath, std::string_view acontent) {
    return boolean("UploadFileText", {{"apath", str(apath)}, {"acontent", str(acontent)}});
}

bool FileService::Uploadfile(std::string_view astream, std::string_view afile) {
    const json reply = client_.callWithStream("Uploadfile", astream, "afile", afile);
    if (!reply.is_object() || !reply.contains("value") || !reply["value"].is_boolean()) {
        throw wrongResult("Uploadfile", "a Boolean");
    }
    return reply["value"].get<bool>();
}

void FileService::DownloadFile(std::string_view apath, const StreamSink& sink) {
    client_.callForStream("DownloadFile", Verb::Post, {{"apath", str(apath)}}, sink);
}

std::string FileService::DownloadFileBytes(std::string_view apath) {
    std::string bytes;
    DownloadFile(apath, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

std::string FileService::DownloadFileText(std::string_view apath) {
    return text("DownloadFileText", Verb::Post, {{"apath", str(apath)}});
}

json FileService::renameFile(std::string_view apath, std::string_view aNewPath) {
    return object("renameFile", {{"apath", str(apath)}, {"aNewPath", str(aNewPath)}});
}

bool FileService::DeleteFile(std::string_view apath) {
    return boolean("DeleteFile", {{"apath", str(apath)}});
}

json FileService::GetFile(std::string_view apath) {
    return object("GetFile", {{"apath", str(apath)}});
}

json FileService::getFileDir(std::string_view apath, std::string_view amask, bool recurse) {
    return object("getFileDir",
                  {{"apath", str(apath)}, {"amask", str(amask)}, {"recurse", recurse}});
}

json FileService::CreateDir(std::string_view apath) {
    return object("CreateDir", {{"apath", str(apath)}});
}

bool FileService::GetBoolean() {
    return boolean("GetBoolean", nullptr);
}

std::int32_t FileService::GetInteger() {
    const json value = client_.callValue("GetInteger", Verb::Post, nullptr);
    if (!value.is_number_integer()) throw wrongResult("GetInteger", "a whole number");
    const auto n = value.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
        throw wrongResult("GetInteger", "a 32-bit number");
    }
    return static_cast<std::int32_t>(n);
}

std::string FileService::GetDate() {
    return text("GetDate", Verb::Post, nullptr);
}

json FileService::GetItems(std::string_view apath, std::string_view amask, bool doDirs,
                           bool doFiles, bool doRecurse) {
    return object("GetItems", {{"apath", str(apath)},
                               {"amask", str(amask)},
                               {"doDirs", doDirs},
                               {"doFiles", doFiles},
                               {"doRecurse", doRecurse}});
}

json FileService::GetAll(std::string_view aPath, bool aNoInfo) {
    return object("GetAll", {{"aPath", str(aPath)}, {"aNoInfo", aNoInfo}});
}

std::string FileService::GetNames(std::string_view apath, std::string_view aMask, bool doDirs,
                                  bool doFiles, bool doRecurse) {
    return text("GetNames", Verb::Post,
                {{"apath", str(apath)},
                 {"aMask", str(aMask)},
                 {"doDirs", doDirs},
                 {"doFiles", doFiles},
                 {"doRecurse", doRecurse}});
}

std::string FileService::MyIP() {
    return text("MyIP", Verb::Post, nullptr);
}

}  // namespace kq::rest
