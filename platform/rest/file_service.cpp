/*
 * Turns named remote file operations into typed calls on a Client. Most methods build a JSON
 * parameter object and pass it to one of three helpers, object, text or boolean, which check the
 * shape of the reply and throw RestError of kind Reply, with status 200, when it does not match.
 * Stream uploads go through callWithStream and check their reply inline, while downloads use
 * callForStream and hand the bytes to a caller's sink. Single records and texts ask for kSmall
 * replies; listings and file contents ask for kDocument.
 */
#include "platform/rest/file_service.h"

#include <limits>

namespace kq::rest {

namespace {

using json = nlohmann::json;
constexpr Client::ReplySize kSmall = Client::ReplySize::Small;        // one text or record
constexpr Client::ReplySize kDocument = Client::ReplySize::Document;  // a listing, a text file

json str(std::string_view text) {
    return json(std::string(text));
}

// This builds the error without throwing it, so callers write "throw wrongResult(...)". For
// example, ("GetInteger", "a whole number") gives "GetInteger: the reply's value is not a whole
// number".
RestError wrongResult(std::string_view operation, std::string_view expected) {
    std::string message(operation);
    message.append(": the reply's value is not ").append(expected);
    return RestError(RestError::Kind::Reply, message, 200);
}

}  // namespace

// Sends the call with Verb::Post and returns the whole reply. A JSON null passes through
// unchanged, so callers can receive null as well as an object; an array, string, number or Boolean
// throws.
json FileService::object(std::string_view operation, const json& params, Client::ReplySize size) {
    json reply = client_.callJson(operation, Verb::Post, params, size);
    if (!reply.is_object() && !reply.is_null()) {
        std::string message(operation);
        message.append(": the reply is not an object");
        throw RestError(RestError::Kind::Reply, message, 200);
    }
    return reply;
}

// A null value becomes an empty string, which cannot be told apart from a reply that really is an
// empty text.
std::string FileService::text(std::string_view operation, Verb verb, const json& params,
                              Client::ReplySize size) {
    const json value = client_.callValue(operation, verb, params, size);
    if (value.is_null()) return {};
    if (!value.is_string()) throw wrongResult(operation, "a text");
    return value.get<std::string>();
}

// Unlike text, a null value is not accepted here and throws. The call is always sent with
// Verb::Post and kSmall.
bool FileService::boolean(std::string_view operation, const json& params) {
    const json value = client_.callValue(operation, Verb::Post, params, kSmall);
    if (!value.is_boolean()) throw wrongResult(operation, "a Boolean");
    return value.get<bool>();
}

json FileService::GetFiles(std::string_view apath, std::string_view amask, bool recurse) {
    return object("GetFiles", {{"apath", str(apath)}, {"amask", str(amask)}, {"recurse", recurse}},
                  kDocument);
}

json FileService::CreateTextFile(std::string_view afile, std::string_view acontent) {
    return object("CreateTextFile", {{"afile", str(afile)}, {"acontent", str(acontent)}}, kSmall);
}

// The extension goes out as the named parameter "aExt" next to the stream. The reply check matches
// object's: null is returned and any other non-object throws.
json FileService::UploadfileAUtoName(std::string_view astream, std::string_view aExt) {
    json reply = client_.callWithStream("UploadfileAUtoName", astream, "aExt", aExt);
    if (!reply.is_object() && !reply.is_null()) {
        throw RestError(RestError::Kind::Reply, "UploadfileAUtoName: the reply is not an object",
                        200);
    }
    return reply;
}

json FileService::GetFolders(std::string_view apath, bool recurse) {
    return object("GetFolders", {{"apath", str(apath)}, {"recurse", recurse}}, kDocument);
}

// This is the only call in the service sent with Verb::Get.
std::string FileService::GetServerDir() {
    return text("GetServerDir", Verb::Get, nullptr, kSmall);
}

std::string FileService::GetPathMap() {
    return text("GetPathMap", Verb::Post, nullptr, kSmall);
}

std::string FileService::ToURL(std::string_view apath) {
    return text("ToURL", Verb::Post, {{"apath", str(apath)}}, kSmall);
}

std::string FileService::ToPath(std::string_view aURL) {
    return text("ToPath", Verb::Post, {{"aURL", str(aURL)}}, kSmall);
}

std::string FileService::GetDelim() {
    return text("GetDelim", Verb::Post, nullptr, kSmall);
}

bool FileService::UploadURLText(std::string_view aURL, std::string_view acontent) {
    return boolean("UploadURLText", {{"aURL", str(aURL)}, {"acontent", str(acontent)}});
}

// The stream call returns the whole reply rather than its value, so the Boolean is read from the
// "value" member. A non-object reply, or a missing or non-Boolean member, throws.
bool FileService::UploadURL(std::string_view astream, std::string_view aURL) {
    const json reply = client_.callWithStream("UploadURL", astream, "aURL", aURL);
    if (!reply.is_object() || !reply.contains("value") || !reply["value"].is_boolean()) {
        throw wrongResult("UploadURL", "a Boolean");
    }
    return reply["value"].get<bool>();
}

// Nothing is returned; the downloaded bytes reach `sink` only, piece by piece.
void FileService::DownloadURL(std::string_view aURL, const StreamSink& sink) {
    client_.callForStream("DownloadURL", Verb::Post, {{"aURL", str(aURL)}}, sink);
}

std::string FileService::DownloadURLText(std::string_view aURL) {
    return text("DownloadURLText", Verb::Post, {{"aURL", str(aURL)}}, kDocument);
}

json FileService::renameURL(std::string_view aURL, std::string_view aNewURL) {
    return object("renameURL", {{"aURL", str(aURL)}, {"aNewURL", str(aNewURL)}}, kSmall);
}

bool FileService::DeleteURL(std::string_view aURL) {
    return boolean("DeleteURL", {{"aURL", str(aURL)}});
}

json FileService::GetURL(std::string_view aURL) {
    return object("GetURL", {{"aURL", str(aURL)}}, kSmall);
}

json FileService::getURLDir(std::string_view aURL, std::string_view amask, bool recurse) {
    return object("getURLDir", {{"aURL", str(aURL)}, {"amask", str(amask)}, {"recurse", recurse}},
                  kDocument);
}

json FileService::Createurl(std::string_view aURL) {
    return object("Createurl", {{"aURL", str(aURL)}}, kSmall);
}

bool FileService::UploadFileText(std::string_view apath, std::string_view acontent) {
    return boolean("UploadFileText", {{"apath", str(apath)}, {"acontent", str(acontent)}});
}

// Same reply handling as UploadURL: the Boolean must sit in the reply's "value" member.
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

// Appends each piece in the order it arrives and returns true for each one, so the whole file ends
// up in memory as one string.
std::string FileService::DownloadFileBytes(std::string_view apath) {
    std::string bytes;
    DownloadFile(apath, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

std::string FileService::DownloadFileText(std::string_view apath) {
    return text("DownloadFileText", Verb::Post, {{"apath", str(apath)}}, kDocument);
}

json FileService::renameFile(std::string_view apath, std::string_view aNewPath) {
    return object("renameFile", {{"apath", str(apath)}, {"aNewPath", str(aNewPath)}}, kSmall);
}

bool FileService::DeleteFile(std::string_view apath) {
    return boolean("DeleteFile", {{"apath", str(apath)}});
}

json FileService::GetFile(std::string_view apath) {
    return object("GetFile", {{"apath", str(apath)}}, kSmall);
}

json FileService::getFileDir(std::string_view apath, std::string_view amask, bool recurse) {
    return object("getFileDir",
                  {{"apath", str(apath)}, {"amask", str(amask)}, {"recurse", recurse}}, kDocument);
}

json FileService::CreateDir(std::string_view apath) {
    return object("CreateDir", {{"apath", str(apath)}}, kSmall);
}

bool FileService::GetBoolean() {
    return boolean("GetBoolean", nullptr);
}

// Two checks run in turn: 1.5 fails the whole-number test, and 3,000,000,000 passes it but exceeds
// 2,147,483,647 and throws as "a 32-bit number".
std::int32_t FileService::GetInteger() {
    const json value = client_.callValue("GetInteger", Verb::Post, nullptr, kSmall);
    if (!value.is_number_integer()) throw wrongResult("GetInteger", "a whole number");
    const auto n = value.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
        throw wrongResult("GetInteger", "a 32-bit number");
    }
    return static_cast<std::int32_t>(n);
}

std::string FileService::GetDate() {
    return text("GetDate", Verb::Post, nullptr, kSmall);
}

// The three flags are forwarded unchanged as JSON Booleans, and the reply must be an object or
// null.
json FileService::GetItems(std::string_view apath, std::string_view amask, bool doDirs,
                           bool doFiles, bool doRecurse) {
    return object("GetItems",
                  {{"apath", str(apath)},
                   {"amask", str(amask)},
                   {"doDirs", doDirs},
                   {"doFiles", doFiles},
                   {"doRecurse", doRecurse}},
                  kDocument);
}

json FileService::GetAll(std::string_view aPath, bool aNoInfo) {
    return object("GetAll", {{"aPath", str(aPath)}, {"aNoInfo", aNoInfo}}, kDocument);
}

// Takes the same parameters as GetItems but spells the mask key "aMask" rather than "amask", and
// expects a text reply instead of an object.
std::string FileService::GetNames(std::string_view apath, std::string_view aMask, bool doDirs,
                                  bool doFiles, bool doRecurse) {
    return text("GetNames", Verb::Post,
                {{"apath", str(apath)},
                 {"aMask", str(aMask)},
                 {"doDirs", doDirs},
                 {"doFiles", doFiles},
                 {"doRecurse", doRecurse}},
                kDocument);
}

// No parameters are sent; the reply must be a text or null, and null gives an empty string.
std::string FileService::MyIP() {
    return text("MyIP", Verb::Post, nullptr, kSmall);
}

}  // namespace kq::rest
