#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/rest/rest_client.h"

namespace kq::rest {

// The operations of the file service, one call each, by their contract names and parameter
// names. Paths ("apath", "afile") are server paths; URLs ("aURL") are public addresses the
// server's path map translates. Object results (file records, listings, upload results) come
// back as the JSON object the server sent, or null; reading them is the caller's business.
// Every call throws RestError when it fails (see Client).
class FileService {
public:
    explicit FileService(Client& client) : client_(client) {}

    Client& client() { return client_; }

    nlohmann::json GetFiles(std::string_view apath, std::string_view amask, bool recurse);
    nlohmann::json CreateTextFile(std::string_view afile, std::string_view acontent);
    nlohmann::json UploadfileAUtoName(std::string_view astream, std::string_view aExt);
    nlohmann::json GetFolders(std::string_view apath, bool recurse);
    std::string GetServerDir();  // the one GET of the contract
    std::string GetPathMap();
    std::string ToURL(std::string_view apath);
    std::string ToPath(std::string_view aURL);
    std::string GetDelim();
    bool UploadURLText(std::string_view aURL, std::string_view acontent);
    bool UploadURL(std::string_view astream, std::string_view aURL);
    void DownloadURL(std::string_view aURL, const StreamSink& sink);
    std::string DownloadURLText(std::string_view aURL);
    nlohmann::json renameURL(std::string_view aURL, std::string_view aNewURL);
    bool DeleteURL(std::string_view aURL);
    nlohmann::json GetURL(std::string_view aURL);
    nlohmann::json getURLDir(std::string_view aURL, std::string_view amask, bool recurse);
    nlohmann::json Createurl(std::string_view aURL);
    bool UploadFileText(std::string_view apath, std::string_view acontent);
    bool Uploadfile(std::string_view astream, std::string_view afile);
    // The file's bytes go to `sink` as they arrive.
    void DownloadFile(std::string_view apath, const StreamSink& sink);
    // The file's bytes in memory (up to the stream cap).
    std::string DownloadFileBytes(std::string_view apath);
    std::string DownloadFileText(std::string_view apath);
    nlohmann::json renameFile(std::string_view apath, std::string_view aNewPath);
    bool DeleteFile(std::string_view apath);
    nlohmann::json GetFile(std::string_view apath);
    nlohmann::json getFileDir(std::string_view apath, std::string_view amask, bool recurse);
    nlohmann::json CreateDir(std::string_view apath);
    bool GetBoolean();
    std::int32_t GetInteger();
    std::string GetDate();  // the date-time as the server wrote it (ISO-8601 text)
    nlohmann::json GetItems(std::string_view apath, std::string_view amask, bool doDirs,
                            bool doFiles, bool doRecurse);
    nlohmann::json GetAll(std::string_view aPath, bool aNoInfo);
    std::string GetNames(std::string_view apath, std::string_view aMask, bool doDirs, bool doFiles,
                         bool doRecurse);
    std::string MyIP();

private:
    // A record (Small) or a listing (Document).
    nlohmann::json object(std::string_view operation, const nlohmann::json& params,
                          Client::ReplySize size);
    // A short text (Small: a path, a name, the path map) or a document (a text file, names).
    std::string text(std::string_view operation, Verb verb, const nlohmann::json& params,
                     Client::ReplySize size);
    bool boolean(std::string_view operation, const nlohmann::json& params);

    Client& client_;
};

}  // namespace kq::rest
