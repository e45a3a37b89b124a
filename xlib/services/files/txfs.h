#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/result.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/kqzfilelist.h"
#include "xlib/services/files/kqzfilepath.h"
#include "xlib/services/files/kqzpathmap.h"
#include "xlib/services/files/txdataservice.h"

namespace kq::rest {
class FileService;
}

// Settings of a file-service client. Only AutoCreateLookup changes what the client does
// (listings build their index); the others are carried.
class txFSOPtions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoURI MEMBER AutoURI)
    Q_PROPERTY(bool PreferHTTPS MEMBER PreferHTTPS)
    Q_PROPERTY(std::string DefaultURL MEMBER DefaultURL)
    Q_PROPERTY(std::string URLStart READ URLStart)
    Q_PROPERTY(bool AutoCreateLookup MEMBER AutoCreateLookup)
    Q_PROPERTY(bool AutoIncludeRoot MEMBER AutoIncludeRoot)

public:
    txFSOPtions();

    std::string URLStart() const { return PreferHTTPS ? "https://" : "http://"; }

    bool AutoURI = true;
    bool PreferHTTPS = true;
    std::string DefaultURL = "/api";
    bool AutoCreateLookup = true;
    bool AutoIncludeRoot = true;
};

// The client of a file service. Once its URI is set, init loads the server's path map and takes
// its first entry as the active root; every request after that has 5 s per phase (to connect, and
// for each stall while bytes flow) within the whole-call bounds of kq::http::kCallTimeouts, and a
// download within those of kq::http::kDownloadTimeouts (a long one that keeps moving is not cut).
//
//     auto fs = txDataService::Create<txFS>("");
//     fs->onerror = ...;                        // fired for every reply other than 200
//     fs->SetURI("https://files.example.net:90/api");
//     if (fs->Ready()) {
//         auto exe = fs->GetFile("\\xApps\\app\\app.exe", true);   // under the active root
//         exe->local().FullFN = "/opt/app/app.temp.dl";
//         fs->Download(exe.get(), true);       // skipped when the local copy is not older
//     }
//
// Downloads are written beside their target under a temporary name, checked against the
// record's Size, given the record's write time and renamed into place; any failure leaves no
// file and is reported in the record's Error (and its counterpart's error), never thrown.
// Listings, lookups, texts, renames and stream uploads throw kq::rest::RestError (or
// std::runtime_error without an active root) to their caller. A client belongs to the thread
// that made it; the server registry (xfsInfo) is shared and locked.
class txFS : public txDataService {
    Q_OBJECT
    Q_PROPERTY(std::string ServerURI MEMBER ServerURI)
    Q_PROPERTY(std::string RootDir MEMBER RootDir)
    Q_PROPERTY(kqzPathMap* PathMap READ PathMap)
    Q_PROPERTY(kqzPathMapItem* ActiveRoot READ ActiveRoot)
    Q_PROPERTY(txFSOPtions* Options READ Options)
    Q_PROPERTY(bool Ready READ Ready)

public:
    static constexpr int kTimeoutMs = 5000;  // per phase, set by init

    txFS();
    ~txFS() override;

    // Sets the time-out, registers the connection, loads the path map and takes its first entry
    // as the active root. Ready on success; otherwise `error` holds the reason.
    void init() override;
    // Also records the text (the empty one included) for this client's server in xfsInfo.
    void SetError(const std::string& value) override;
    // The URI must already be complete; it is left as it is.
    void CheckURI(std::string& aURI) override;

    // The kind of transport failure that made the last init fail (no complete reply came), so an
    // owner can tell a server that cannot be reached from one that answered badly; nothing after
    // a successful init or one that got a reply.
    std::optional<kq::http::TransportFailure::Kind> initFailure() const { return initFailure_; }

    kqzPathMap* PathMap() const { return pathMap_.get(); }
    kqzPathMapItem* ActiveRoot() const { return activeRoot_; }
    txFSOPtions* Options() const { return options_.get(); }
    bool Ready() const { return ready_; }

    // The active root's path, then "\" (unless it ends with one) and `apath` when not empty.
    // Throws std::runtime_error without an active root with a path.
    std::string doroot(const std::string& apath) const;

    // Server operations. `fromRoot` puts the path under the active root first. Records come
    // back marked as delivered by this client; null when the server sends none.
    std::unique_ptr<kqzFile> GetFile(const std::string& afile, bool fromRoot);
    std::unique_ptr<kqzFileList> GetItems(const std::string& apath, const std::string& amask,
                                          bool doDirs, bool doFiles, bool doRecurse, bool fromRoot);
    std::unique_ptr<kqzFileList> GetFiles(const std::string& apath, bool recurse, bool fromRoot);
    std::unique_ptr<kqzFileList> GetFiles();  // every file under the active root
    std::unique_ptr<kqzFileList> GetFolders(const std::string& apath, bool recurse, bool fromRoot);
    std::unique_ptr<kqzFileList> getall(const std::string& apath, bool FromRoot, bool aNoInfo);
    std::string GetNames(const std::string& apath, const std::string& amask, bool doDirs,
                         bool doFiles, bool doRecurse, bool fromRoot);
    std::string GetAllNames(const std::string& apath, bool fromroot);
    // Replaces the path map's lines with the server's.
    void GetPathMap();
    std::string GetServerDir();
    std::string GetDelim();
    std::string GetIP();  // always empty: the client does not ask

    // Downloads. Each answers the record it worked on (null for a null record, or when the
    // record cannot be fetched).
    // To the counterpart's FullFN when set, else to GetLocalFn of the record's path.
    kqzFile* Download(kqzFile* aServerFile, bool ifNewer);
    // To `alocalfile`; with ifnewer skipped while the local copy is not older than the record.
    kqzFile* Download(kqzFile* aServerFile, const std::string& alocalfile, bool ifnewer);
    // Fetches the record of a server path first.
    std::unique_ptr<kqzFile> Download(const std::string& aServerFile, bool ifNewer, bool FromRoot);
    std::unique_ptr<kqzFile> Download(const std::string& aserverfile, const std::string& alocalfile,
                                      bool ifnewer, bool FromRoot);
    // The record's bytes in memory (up to the reply cap).
    std::string DownloadStream(const kqzFile& afile, bool flag = false);
    // The record's bytes handed to `sink` piece by piece as they arrive (up to the reply cap);
    // false from the sink abandons the call. Failures are thrown (kq::rest::RestError).
    void DownloadTo(const kqzFile& afile, const std::function<bool(std::string_view)>& sink);
    // The file's contents as text; marks the record downloaded.
    std::string DownloadText(kqzFile& aFile);
    std::string DownloadText(const std::string& afile, bool FromRoot);

    // Uploads a local file; false (and an error logged) on any failure.
    bool Upload(const std::string& alocalfile, const std::string& aserverfile, bool FromRoot);
    // Uploads bytes held in memory; failures are thrown.
    bool UploadStream(std::string_view bytes, const std::string& aserverfile, bool FromRoot);
    std::unique_ptr<KQzFilePath> UploadfileAUtoName(std::string_view astream,
                                                    const std::string& aExt);
    bool UploadText(const std::string& afn, const std::string& aContent, bool FromRoot);
    bool NewFile(const std::string& afn, const std::string& atext);
    std::unique_ptr<kqzFile> RenameFile(const std::string& afn, const std::string& aNewfn);
    bool DeleteFile(const std::string& afn);

    // The local name of a server path: under `alocalroot`, or the active root's LocalPath when
    // that is empty; lower-cased, "/" separated. Empty without either root, and for a path that
    // is not under the active root or could lead out of the local root.
    std::string GetLocalFn(const std::string& aServerFN, const std::string& alocalroot) const;
    // A record describing a local file or folder (only CheckTimeS when there is neither).
    std::unique_ptr<kqzFile> GetLocal(const std::string& afile);
    // The remote record's write time (from its text) is later than the local record's.
    bool IsNewer(const kqzFile& aRemoteFile, const kqzFile& aLocalFile);

    // The server registry: a service label, one more connection (and the IP), the IP alone.
    void AddClientInfo(const std::string& s);
    void AddInfo();
    void AddInfoIP();

    // Marks a record, or every record of a listing, as delivered by this client.
    void mark(kqzFile* afile);
    void mark(kqzFileList* alist);

    std::string serverdir;  // carried
    std::string ServerURI;  // carried
    std::string RootDir;    // carried

private:
    kq::rest::FileService& svc() const;
    std::string rooted(const std::string& path, bool fromRoot) const;
    std::unique_ptr<kqzFile> fileFrom(const nlohmann::json& reply, const char* operation);
    std::unique_ptr<kqzFileList> listFrom(const nlohmann::json& reply, const char* operation);
    void skip(kqzFile& file, const std::string& localName);
    void fetch(kqzFile& file, const std::string& localName);

    std::unique_ptr<kqzPathMap> pathMap_;
    kqzPathMapItem* activeRoot_ = nullptr;
    std::unique_ptr<txFSOPtions> options_;
    bool ready_ = false;
    std::optional<kq::http::TransportFailure::Kind> initFailure_;
    std::unique_ptr<kq::rest::FileService> svc_;
};
