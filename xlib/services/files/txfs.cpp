/*
 * Implements the file-service client. init fetches the server's path map, takes its first entry as
 * the active root, and builds a FileService on the connection's client. Every operation goes
 * through svc(), which throws until init has built that service. Server paths are made absolute
 * under the active root when fromRoot is set. Replies become kqzFile or kqzFileList records marked
 * with this client, so a record can download itself. Downloads write to a temporary file that must
 * match the record's size before it replaces the target. Some calls turn failures into logs, Error
 * fields, false or null, while others let exceptions through. Connections and errors are recorded
 * in xfsInfo under the masked URI.
 */
#include "xlib/services/files/txfs.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/files/bounded_file.h"
#include "platform/rest/file_service.h"
#include "platform/rest/rest_error.h"
#include "xlib/core/file_replace.h"
#include "xlib/services/files/fs_paths.h"
#include "xlib/services/files/fs_text.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/files/fs_wire_reader.h"
#include "xlib/services/files/txfsinfo.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

namespace fs = std::filesystem;
using kq::services::nativePath;

namespace {

std::string nowText() {
    return kq::services::regionalText(TDateTime::now());
}

// Seconds and nanoseconds become milliseconds, and anything below a millisecond is dropped. For
// example, 2 s and 1,500,000 ns give 2001 ms.
std::string timeText(const struct timespec& t) {
    return kq::services::regionalText(kq::services::fromUnixMs(
        static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000));
}

// The whole of a local file, up to `cap` bytes.
std::string readLocalFile(const std::string& name, std::size_t cap) {
    // A failed read throws with the reader's own error text, so callers need to catch only
    // std::exception.
    kq::files::FileRead read = kq::files::readRegularFile(nativePath(name), cap);
    if (!read.ok()) throw std::runtime_error("cannot read " + read.error);
    return std::move(read.bytes);
}

}  // namespace

txFSOPtions::txFSOPtions() = default;

// options_ exists from construction, so listFrom can read AutoCreateLookup even before any init.
txFS::txFS() : options_(std::make_unique<txFSOPtions>()) {}

txFS::~txFS() = default;

void txFS::CheckURI(std::string&) {}

void txFS::SetError(const std::string& value) {
    txDataService::SetError(value);
    // The error is stored first. The registry entry carries the shown URI, and credentials are
    // masked out of the message. init's SetError("") also comes through here.
    xfsInfo().AddError(shownUri(), kq::http::maskCredentialsIn(value, URI()));
}

void txFS::init() {
    txDataService::init();
    // Each init sets this fixed time-out, replacing any value set before the URI. setTimeout
    // passes it on to the connection.
    setTimeout(kTimeoutMs);
    // This is cleared on every init, so only the latest init's transport failure is kept.
    initFailure_.reset();
    try {
        AddInfo();
        // activeRoot_ points to an item of the old map, so it is cleared before that map is
        // replaced.
        activeRoot_ = nullptr;
        pathMap_ = std::make_unique<kqzPathMap>();
        // Built on the connection's client, so its calls pass through the connection's request and
        // response hooks.
        svc_ = std::make_unique<kq::rest::FileService>(Connection()->xdclient());
        // This is the first real request. A failure throws to the catch below, with svc_ already
        // built.
        GetPathMap();
        // With an empty map, activeRoot_ stays null, and every later doroot throws.
        if (pathMap_->count() >= 1) activeRoot_ = pathMap_->pm(0);
        // An empty error is what lets InternalConnected fire onReady after this init.
        SetError("");
        ready_ = true;
        zorvOf(*this).Send("init " + shownUri(), pathMap_->PathMapS(), xNormal);
    } catch (const std::exception& e) {
        // Only a RestError carries transport detail. Other exceptions leave initFailure_ empty.
        if (const auto* rest = dynamic_cast<const kq::rest::RestError*>(&e)) {
            initFailure_ = rest->transport();
        }
        SetError(e.what());
        ready_ = false;
        zorvOf(*this).error("init " + shownUri(), kq::http::maskCredentialsIn(e.what(), URI()));
    }
}

kq::rest::FileService& txFS::svc() const {
    // svc_ is built only in init, before the path map is fetched, so it also exists after an init
    // that failed at the path map.
    if (!svc_) throw std::runtime_error("the file service is not connected: no URI was set");
    return *svc_;
}

std::string txFS::doroot(const std::string& apath) const {
    // Example: Path "D:\data" with "in\a.txt" gives "D:\data\in\a.txt". Path "D:\" gets no second
    // backslash. An empty apath gives the Path alone.
    if (!activeRoot_ || activeRoot_->Path.empty()) {
        throw std::runtime_error("no active root: the server's path map is empty");
    }
    std::string result = activeRoot_->Path;
    if (!apath.empty()) {
        if (result.back() != '\\') result.push_back('\\');
        result.append(apath);
    }
    return result;
}

std::string txFS::rooted(const std::string& path, bool fromRoot) const {
    // With fromRoot false the path is used exactly as given.
    return fromRoot ? doroot(path) : path;
}

void txFS::mark(kqzFile* afile) {
    if (afile) afile->fsx = this;
}

void txFS::mark(kqzFileList* alist) {
    if (!alist) return;
    for (kqzFile* file : *alist->files()) mark(file);
}

std::unique_ptr<kqzFile> txFS::fileFrom(const nlohmann::json& reply, const char* operation) {
    // A null reply gives a null result rather than an error. A record that cannot be read throws
    // with the operation's name in front.
    if (reply.is_null()) return nullptr;
    auto file = std::make_unique<kqzFile>();
    const kq::services::WireRead read = kq::services::readFileRecord(reply, *file);
    if (!read.ok) throw std::runtime_error(std::string(operation) + ": " + read.error);
    // Skipped parts are only warned about, and the record is still returned.
    for (const std::string& note : read.skipped) {
        zorvOf(*this).warn(std::string(operation) + " skipped", note);
    }
    mark(file.get());
    return file;
}

std::unique_ptr<kqzFileList> txFS::listFrom(const nlohmann::json& reply, const char* operation) {
    if (reply.is_null()) return nullptr;
    auto list = std::make_unique<kqzFileList>();
    const kq::services::WireRead read = kq::services::readFileList(reply, *list);
    if (!read.ok) throw std::runtime_error(std::string(operation) + ": " + read.error);
    for (const std::string& note : read.skipped) {
        zorvOf(*this).warn(std::string(operation) + " skipped", note);
    }
    mark(list.get());
    // The lookup is built only when the option is set, after every file is marked.
    if (options_->AutoCreateLookup) list->UpdateLookup();
    return list;
}

std::unique_ptr<kqzFile> txFS::GetFile(const std::string& afile, bool fromRoot) {
    return fileFrom(svc().GetFile(rooted(afile, fromRoot)), "GetFile");
}

std::unique_ptr<kqzFileList> txFS::GetItems(const std::string& apath, const std::string& amask,
                                            bool doDirs, bool doFiles, bool doRecurse,
                                            bool fromRoot) {
    return listFrom(svc().GetItems(rooted(apath, fromRoot), amask, doDirs, doFiles, doRecurse),
                    "GetItems");
}

std::unique_ptr<kqzFileList> txFS::GetFiles(const std::string& apath, bool recurse, bool fromRoot) {
    // The path is rooted here, and GetItems gets fromRoot false, so the root is never applied
    // twice.
    return GetItems(rooted(apath, fromRoot), "*", false, true, recurse, false);
}

std::unique_ptr<kqzFileList> txFS::GetFiles() {
    // All files under the active root, recursively, with no folders.
    return GetItems(doroot(""), "*", false, true, true, false);
}

std::unique_ptr<kqzFileList> txFS::GetFolders(const std::string& apath, bool recurse,
                                              bool fromRoot) {
    return GetItems(rooted(apath, fromRoot), "*", true, false, recurse, false);
}

std::unique_ptr<kqzFileList> txFS::getall(const std::string& apath, bool FromRoot, bool aNoInfo) {
    auto list = listFrom(svc().GetAll(rooted(apath, FromRoot), aNoInfo), "GetAll");
    return list;
}

std::string txFS::GetNames(const std::string& apath, const std::string& amask, bool doDirs,
                           bool doFiles, bool doRecurse, bool fromRoot) {
    return svc().GetNames(rooted(apath, fromRoot), amask, doDirs, doFiles, doRecurse);
}

std::string txFS::GetAllNames(const std::string& apath, bool fromroot) {
    return GetNames(apath, "*", true, true, true, fromroot);
}

void txFS::GetPathMap() {
    const std::string text = svc().GetPathMap();
    if (!pathMap_) pathMap_ = std::make_unique<kqzPathMap>();
    // Only init picks the new active root. After a direct call, activeRoot_ stays null, and rooted
    // calls throw.
    activeRoot_ = nullptr;  // its item goes with the old lines
    pathMap_->SetPathMapS(text);
}

std::string txFS::GetServerDir() {
    return svc().GetServerDir();
}

std::string txFS::GetDelim() {
    return svc().GetDelim();
}

std::string txFS::GetIP() {
    // Always empty, so the registry's IP entries are empty strings.
    return {};
}

// ---- downloads ------------------------------------------------------------------------------

void txFS::skip(kqzFile& file, const std::string& localName) {
    // The file counts as downloaded without any bytes being written. The local record names the
    // existing file and clears its error.
    kqzLocalFile& local = file.local();
    local.FullFN = localName;
    local.CheckTime = TDateTime::now();
    local.Skipped = true;
    local.error.clear();
    file.downloaded = true;
    file.dlskipped = true;
    file.Error.clear();
}

void txFS::fetch(kqzFile& file, const std::string& localName) {
    const fs::path target(nativePath(localName));
    // Parent folders are created first. A bare name such as "a.txt" has no parent and creates
    // none.
    if (target.has_parent_path() && target.has_filename()) {
        fs::create_directories(target.parent_path());
    }
    // A file's record says how much comes: nothing beyond it is written.
    if (!file.IsDir && file.Size < 0) {
        throw std::runtime_error("the record's size " + std::to_string(file.Size) +
                                 " is not a file's");
    }
    // Beside the target under a temporary name: a failure at any point leaves no file.
    kq::core::TempFile temp(target);
    if (!temp.ok()) throw std::runtime_error(temp.error());
    const auto size = static_cast<std::uint64_t>(file.Size);
    bool tooLong = false;
    try {
        svc().DownloadFile(file.FullFN, [&](std::string_view piece) {
            // The piece that would pass the record's size is refused. For example, with Size 10
            // and 6 bytes written, a 5-byte piece stops the download. If a RestError follows,
            // tooLong turns it into a size message.
            if (!file.IsDir && temp.size() + piece.size() > size) {
                tooLong = true;
                return false;
            }
            return temp.write(piece);
        });
    } catch (const kq::rest::RestError&) {
        if (tooLong) {
            throw std::runtime_error("the server sent more than the record's " +
                                     std::to_string(file.Size) + " bytes");
        }
        // A failed write on the temporary file reports its own reason in place of the service's
        // error.
        if (!temp.error().empty()) throw std::runtime_error(temp.error());
        // Any other service error passes on unchanged. The temporary file is never committed, so
        // the target is untouched.
        throw;
    }
    // A short transfer fails too. For example, 8 bytes received for a record of 10 throw here
    // before commit.
    if (!file.IsDir && temp.size() != static_cast<std::uint64_t>(file.Size)) {
        throw std::runtime_error("received " + std::to_string(temp.size()) +
                                 " bytes where the record says " + std::to_string(file.Size));
    }
    // The server's write time is set before commit, so the target appears with it. A failure at
    // either step throws with the temporary file's error.
    if (!temp.setWriteTime(kq::services::toSystemTime(file.svWriteTime)) || !temp.commit()) {
        throw std::runtime_error(temp.error());
    }
    // The record is marked only after the file is in place.
    file.dlskipped = false;
    file.downloaded = true;
    file.Error.clear();
    kqzLocalFile& local = file.local();
    local.FullFN = localName;
    local.Downloaded = TDateTime::now();
    local.Skipped = false;
    local.CheckTime = TDateTime::now();
}

kqzFile* txFS::Download(kqzFile* aServerFile, const std::string& alocalfile, bool ifnewer) {
    if (!aServerFile) return nullptr;
    kqzFile& file = *aServerFile;
    // A missing server file is reported in Error rather than thrown, and the same pointer comes
    // back.
    if (!file.Exists) {
        file.Error = "ServerFile is marked as does not exist";
        return aServerFile;
    }
    try {
        // Only a regular local file can cause a skip. A missing file or a folder always leads to a
        // fetch.
        if (ifnewer) {
            struct stat st {};
            const bool isFile =
                ::stat(nativePath(alocalfile).c_str(), &st) == 0 && S_ISREG(st.st_mode);
            const auto localTime =
                isFile ? kq::services::fileWriteTime(nativePath(alocalfile)) : std::nullopt;
            // An equal time counts as up to date, so the download is skipped.
            if (localTime &&
                kq::services::dayMs(*localTime) >= kq::services::dayMs(file.svWriteTime)) {
                skip(file, alocalfile);
                zorvOf(*this).Send("download skipped", alocalfile, xNormal);
                return aServerFile;
            }
        }
        fetch(file, alocalfile);
        zorvOf(*this).Send("downloaded " + file.FullFN, alocalfile, xNormal);
    } catch (const std::exception& e) {
        const std::string title = "xfs.download " + alocalfile;
        zorvOf(*this).error(title, e.what());
        file.Error = title + " " + e.what();
        file.local().error = file.Error;
    }
    return aServerFile;
}

kqzFile* txFS::Download(kqzFile* aServerFile, bool ifNewer) {
    if (!aServerFile) return nullptr;
    std::string localName = aServerFile->local().FullFN;
    // The local record's name comes first. Otherwise GetLocalFn maps the server path using the
    // active root's LocalPath, and returns empty when the root or LocalPath is empty.
    if (localName.empty()) localName = GetLocalFn(aServerFile->FullFN, "");
    if (localName.empty()) {
        aServerFile->Error = "No filename specified and no local folder for pathmap";
        zorvOf(*this).error("Download", aServerFile->Error);
        return aServerFile;
    }
    return Download(aServerFile, localName, ifNewer);
}

std::unique_ptr<kqzFile> txFS::Download(const std::string& aServerFile, bool ifNewer,
                                        bool FromRoot) {
    try {
        const std::string path = rooted(aServerFile, FromRoot);
        // The path is rooted once here and passed on with FromRoot false.
        return Download(path, GetLocalFn(path, ""), ifNewer, false);
    } catch (const std::exception& e) {
        zorvOf(*this).error("Download " + aServerFile, e.what());
        return nullptr;
    }
}

std::unique_ptr<kqzFile> txFS::Download(const std::string& aserverfile,
                                        const std::string& alocalfile, bool ifnewer,
                                        bool FromRoot) {
    try {
        // A null reply gives a null file. Download then returns at once, and null comes back.
        std::unique_ptr<kqzFile> file = GetFile(rooted(aserverfile, FromRoot), false);
        Download(file.get(), alocalfile, ifnewer);
        return file;
    } catch (const std::exception& e) {
        zorvOf(*this).error("Download " + aserverfile, e.what());
        return nullptr;
    }
}

std::string txFS::DownloadStream(const kqzFile& afile, bool) {
    return svc().DownloadFileBytes(afile.FullFN);
}

void txFS::DownloadTo(const kqzFile& afile, const std::function<bool(std::string_view)>& sink) {
    // The pieces go straight to the sink, with none of fetch's size checks.
    svc().DownloadFile(afile.FullFN, sink);
}

std::string txFS::DownloadText(kqzFile& aFile) {
    std::string text = svc().DownloadFileText(aFile.FullFN);
    // Only the record's downloaded flag changes. Its local record is left as it was.
    aFile.downloaded = true;
    return text;
}

std::string txFS::DownloadText(const std::string& afile, bool FromRoot) {
    return svc().DownloadFileText(rooted(afile, FromRoot));
}

// ---- uploads and changes --------------------------------------------------------------------

bool txFS::Upload(const std::string& alocalfile, const std::string& aserverfile, bool FromRoot) {
    tlogtest& log = zorvOf(*this);
    try {
        const std::string serverName = rooted(aserverfile, FromRoot);
        // The whole local file is read into memory, bounded by the client's maxStreamBytes.
        const std::string bytes =
            readLocalFile(alocalfile, Connection()->xdclient().settings().maxStreamBytes);
        log.Send("Upload " + serverName, static_cast<qint64>(bytes.size()), xNormal);
        const bool result = svc().Uploadfile(bytes, serverName);
        log.Send("Upload", result, xNormal);
        return result;
    } catch (const std::exception& e) {
        // Any failure, whether reading the local file or sending it, is logged and reported as
        // false.
        log.error("txdfiles.Upload " + aserverfile, e.what());
        return false;
    }
}

bool txFS::UploadStream(std::string_view bytes, const std::string& aserverfile, bool FromRoot) {
    return svc().Uploadfile(bytes, rooted(aserverfile, FromRoot));
}

std::unique_ptr<KQzFilePath> txFS::UploadfileAUtoName(std::string_view astream,
                                                      const std::string& aExt) {
    const nlohmann::json reply = svc().UploadfileAUtoName(astream, aExt);
    // A null reply gives null. A path that cannot be read throws.
    if (reply.is_null()) return nullptr;
    auto path = std::make_unique<KQzFilePath>();
    const kq::services::WireRead read = kq::services::readFilePath(reply, *path);
    if (!read.ok) throw std::runtime_error("UploadfileAUtoName: " + read.error);
    return path;
}

bool txFS::UploadText(const std::string& afn, const std::string& aContent, bool FromRoot) {
    return svc().UploadFileText(rooted(afn, FromRoot), aContent);
}

bool txFS::NewFile(const std::string& afn, const std::string& atext) {
    // The name is used as given, with no active root applied. The same holds for RenameFile and
    // DeleteFile.
    return svc().UploadFileText(afn, atext);
}

std::unique_ptr<kqzFile> txFS::RenameFile(const std::string& afn, const std::string& aNewfn) {
    return fileFrom(svc().renameFile(afn, aNewfn), "renameFile");
}

bool txFS::DeleteFile(const std::string& afn) {
    return svc().DeleteFile(afn);
}

// ---- local side -----------------------------------------------------------------------------

std::string txFS::GetLocalFn(const std::string& aServerFN, const std::string& alocalroot) const {
    const std::string root = activeRoot_ ? activeRoot_->Path : std::string();
    const std::string local =
        !alocalroot.empty() ? alocalroot : (activeRoot_ ? activeRoot_->LocalPath : std::string());
    // An empty root or local root returns empty without a log. Only a path outside the root is
    // logged.
    if (root.empty() || local.empty()) return {};
    const auto name = kq::services::localPathUnder(aServerFN, root, local);
    if (!name) {
        zorvOf(*this).error("GetLocalFn", aServerFN + " is not a path under " + root);
        return {};
    }
    return *name;
}

std::unique_ptr<kqzFile> txFS::GetLocal(const std::string& afile) {
    auto record = std::make_unique<kqzFile>();
    // The check time is set even for a missing file, whose record keeps its defaults and is not
    // marked.
    record->CheckTimeS = nowText();
    struct stat st {};
    if (afile.empty() || ::stat(nativePath(afile).c_str(), &st) != 0) return record;
    // Anything other than a regular file or a folder, such as a device or pipe, returns the
    // unfilled record.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return record;
    record->attr = static_cast<int>(st.st_mode);
    record->IsDir = S_ISDIR(st.st_mode);
    record->WriteTimeS = timeText(st.st_mtim);
    record->AccessTimeS = timeText(st.st_atim);
    // st_ctim is the time the file's status last changed, which POSIX keeps in place of a creation
    // time.
    record->CreateTimeS = timeText(st.st_ctim);
    // Only files get a Size. A folder keeps the record's default.
    if (!record->IsDir) record->Size = static_cast<qint64>(st.st_size);
    record->FullFN = afile;
    record->Exists = true;
    mark(record.get());
    return record;
}

bool txFS::IsNewer(const kqzFile& aRemoteFile, const kqzFile& aLocalFile) {
    try {
        // A strict comparison, so equal times are not newer. A failure is logged and also counts
        // as not newer.
        return kq::services::dayMs(aRemoteFile.WriteTime()) >
               kq::services::dayMs(aLocalFile.WriteTime());
    } catch (const std::exception& e) {
        zorvOf(*this).error("IsNewer", e.what());
        return false;
    }
}

// ---- registry -------------------------------------------------------------------------------

void txFS::AddClientInfo(const std::string& s) {
    // The shown URI is the registry key, so credentials never enter it.
    xfsInfo().GetServer(shownUri()).AddService(s);
}

void txFS::AddInfo() {
    xfsInfo().AddConnection(shownUri()).setIP(GetIP());
}

void txFS::AddInfoIP() {
    xfsInfo().GetServer(shownUri()).setIP(GetIP());
}

// ---- kqzFile's downloads through its client --------------------------------------------------

kqzFile* kqzFile::download(bool ifNewer) {
    // fsx is set only when a txFS marked this record. Without it the call is logged and returns
    // null.
    if (fsx) return fsx->Download(this, ifNewer);
    zorvOf(*this).Send("nofsx", xNormal);
    return nullptr;
}

kqzFile* kqzFile::download(const std::string& lfn, bool ifNewer) {
    if (fsx) return fsx->Download(this, lfn, ifNewer);
    zorvOf(*this).Send("nosfx", xNormal);
    return nullptr;
}
