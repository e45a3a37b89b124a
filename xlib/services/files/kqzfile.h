#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "platform/reflection/tdatetime.h"
#include "xlib/settings/tao.h"

class kqzFile;
class kqzFileList;
class txFS;

// The local counterpart of a server file: where its copy lives here and what the disk says about
// it, compared with the server record's write time to the millisecond. The disk is read on each
// question; a local name may use "\" or "/" between its parts.
class kqzLocalFile : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string FullFN MEMBER FullFN)
    Q_PROPERTY(std::string JustFN READ JustFN)
    Q_PROPERTY(TDateTime CheckTime MEMBER CheckTime)
    Q_PROPERTY(TDateTime WriteTime READ WriteTime WRITE setWriteTime)
    Q_PROPERTY(TDateTime CreateTime READ CreateTime WRITE setCreateTime)
    Q_PROPERTY(TDateTime AccessTime READ AccessTime WRITE setAccessTime)
    Q_PROPERTY(TDateTime Downloaded MEMBER Downloaded)
    Q_PROPERTY(bool Skipped MEMBER Skipped)
    Q_PROPERTY(TDateTime Checked MEMBER Checked)
    Q_PROPERTY(qint64 size READ size)
    Q_PROPERTY(int Attr READ Attr)
    Q_PROPERTY(bool Exists READ Exists)
    Q_PROPERTY(std::string error MEMBER error)
    Q_PROPERTY(bool isOlder READ isOlder)
    Q_PROPERTY(bool isNewer READ isNewer)
    Q_PROPERTY(bool isSame READ isSame)

public:
    explicit kqzLocalFile(kqzFile* serverFile = nullptr);

    std::string JustFN() const;  // the file-name part of FullFN
    // From the disk when the file exists (local time, to the millisecond), else 0. Writing
    // only stores a value the getters never return.
    TDateTime WriteTime() const;
    void setWriteTime(TDateTime value) { storedWrite_ = value; }
    TDateTime CreateTime() const;  // the file's status-change time: this platform keeps no birth
    void setCreateTime(TDateTime value) { storedCreate_ = value; }
    TDateTime AccessTime() const;
    void setAccessTime(TDateTime value) { storedAccess_ = value; }
    qint64 size() const;  // 0 when the file does not exist
    int Attr() const;     // the file's mode bits, 0 when it does not exist
    bool Exists() const;  // FullFN names an existing file (not a folder)

    // Local write time earlier / later than / equal to the server record's svWriteTime, to the
    // millisecond; each false when the file does not exist or there is no server record.
    bool isOlder() const;
    bool isNewer() const;
    bool isSame() const;

    // FullFN := the server record's path with `aServerRoot` replaced by `aLocalRoot`,
    // lower-cased, "/" separated; answers it. A server path outside the server root, or one that
    // could lead elsewhere, gives the empty name (see kq::services::localPathUnder).
    std::string SetPathRelative(const std::string& aLocalRoot, const std::string& aServerRoot);
    // FullFN := `aLocalDir` joined with the server record's file name (Justfn); answers it. A
    // name that is not one plain file name (a separator "/" or "\", a drive ":", "." or "..",
    // empty) gives the empty name, so nothing is written outside the folder.
    std::string SetPathExplicit(const std::string& aLocalDir);

    std::string FullFN;
    TDateTime CheckTime;
    TDateTime Downloaded;
    bool Skipped = false;
    TDateTime Checked;  // carried; nothing reads it
    std::string error;

    kqzFile* ServerFile = nullptr;  // the record this counterpart belongs to

private:
    // -1, 0 or 1 as the local write time is before, at or after svWriteTime; 2 when unknown.
    int compareWithServer() const;

    TDateTime storedWrite_, storedCreate_, storedAccess_;
};

// The record of one file or folder on the file service, as a listing or a lookup returns it,
// with a local counterpart for the newer/older test. Records are data: the service fills the
// published fields, the client marks the record (fsx) and the listing links it (owner,
// ChildItems). Not thread-safe.
class kqzFile : public TAO {
    Q_OBJECT
    Q_PROPERTY(TDateTime svWriteTime MEMBER svWriteTime)
    Q_PROPERTY(TDateTime svAccessTime MEMBER svAccessTime)
    Q_PROPERTY(TDateTime svCreateTime MEMBER svCreateTime)
    Q_PROPERTY(TDateTime svCheckTime MEMBER svCheckTime)
    Q_PROPERTY(std::string FullFN MEMBER FullFN)
    Q_PROPERTY(std::string WriteTimeS MEMBER WriteTimeS)
    Q_PROPERTY(std::string AccessTimeS MEMBER AccessTimeS)
    Q_PROPERTY(std::string CreateTimeS MEMBER CreateTimeS)
    Q_PROPERTY(std::string CheckTimeS MEMBER CheckTimeS)
    Q_PROPERTY(qint64 Size MEMBER Size)
    Q_PROPERTY(int attr MEMBER attr)
    Q_PROPERTY(bool Exists MEMBER Exists)
    Q_PROPERTY(bool IsDir MEMBER IsDir)
    Q_PROPERTY(bool onClient MEMBER onClient)
    Q_PROPERTY(bool downloaded MEMBER downloaded)
    Q_PROPERTY(bool dlskipped MEMBER dlskipped)
    Q_PROPERTY(std::string Error MEMBER Error)
    Q_PROPERTY(std::string URL MEMBER URL)
    Q_PROPERTY(std::string ext MEMBER ext)
    Q_PROPERTY(std::string Parent MEMBER Parent)
    Q_PROPERTY(std::string Justfn MEMBER Justfn)
    Q_PROPERTY(bool isRoot MEMBER isRoot)
    Q_PROPERTY(std::string delim MEMBER delim)

public:
    kqzFile();
    ~kqzFile() override;

    // The times of WriteTimeS, AccessTimeS, CreateTimeS and CheckTimeS; a text that is not a
    // date and time throws std::invalid_argument.
    TDateTime WriteTime() const;
    TDateTime AccessTime() const;
    TDateTime CreateTime() const;
    TDateTime Checktime() const;

    // The local counterpart, made on first use and owned by the record.
    kqzLocalFile& local();
    // The record whose full path is Parent, through the owning listing's index; null without an
    // owner or a match.
    kqzFile* parentItem() const;
    // Appends `aFile` to ChildItems unless it is there already.
    void AddChild(kqzFile* aFile);

    // Through the client that delivered the record (fsx): downloads it to its mapped local name,
    // or to `lfn`. Without a client logs "nofsx" / "nosfx" and answers null.
    kqzFile* download(bool ifNewer);
    kqzFile* download(const std::string& lfn, bool ifNewer);

    // The path levels of FullFN as lines "a\=a", "a\b\=b", "a\b\c.txt=c.txt"; `RemoveRoot`
    // (when not empty) is first removed from the path, then one leading "\".
    void Strip(std::vector<std::string>& alist, const std::string& RemoveRoot = {}) const;

    TDateTime svWriteTime, svAccessTime, svCreateTime, svCheckTime;
    std::string FullFN;
    std::string WriteTimeS, AccessTimeS, CreateTimeS, CheckTimeS;
    qint64 Size = 0;
    int attr = 0;
    bool Exists = false;
    bool IsDir = false;
    bool onClient = false;
    bool downloaded = false;
    bool dlskipped = false;
    std::string Error;
    std::string URL;
    std::string ext;
    std::string Parent;
    std::string Justfn;
    bool isRoot = false;
    std::string delim = "\\";

    kqzFileList* owner = nullptr;      // the listing that indexed the record
    QObject* UIObject = nullptr;       // for a user interface to attach
    QObject* ThreadObject = nullptr;   // for a worker to attach
    txFS* fsx = nullptr;               // the client that delivered the record
    std::vector<kqzFile*> ChildItems;  // not owned

    // Date-time members the service sends that nothing reads.
    TDateTime fChecktime, fWriteTime, fcreatetime, faccesstime;

private:
    std::unique_ptr<kqzLocalFile> local_;
};
