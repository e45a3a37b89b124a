#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/reflection/tdatetime.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/settings/ao_object_list.h"
#include "xlib/settings/tao.h"

// The result of a folder listing: the records (owned), an index by full path and the links
// between records and their parents, built by UpdateLookup. Not thread-safe.
class kqzFileList : public TAO {
    Q_OBJECT
    Q_PROPERTY(taObjectList<kqzFile>* files READ files)
    Q_PROPERTY(std::string root MEMBER root)
    Q_PROPERTY(std::string delim MEMBER delim)
    Q_PROPERTY(bool Exists MEMBER Exists)
    Q_PROPERTY(TDateTime Checktime MEMBER Checktime)
    Q_PROPERTY(std::string URL MEMBER URL)

public:
    kqzFileList();
    ~kqzFileList() override;

    taObjectList<kqzFile>* files() const { return files_.get(); }

    // Indexes every record by its lower-cased full path (one trailing "\", then one trailing
    // "/", dropped), sets its owner, takes the last record marked isRoot as RootItem, then adds
    // every record to its parent's ChildItems. The index only grows: a key already present keeps
    // its first record, and running it again adds no child twice.
    void UpdateLookup();
    // The record for a full path (lower-cased, one trailing "\" dropped; a trailing "/" is not),
    // or null.
    kqzFile* lookup(const std::string& aFullPath) const;
    // Every record's local counterpart under `aLocalDir`, relative to the root item's path.
    // Needs a root item; without one nothing changes.
    void SetLocalPathsRelative(const std::string& aLocalDir);
    // Logs "FileList (<count>) <root>" with the list, then each record's FullFN with the record.
    void log();

    std::string root;
    std::string delim = "\\";
    bool Exists = false;
    TDateTime Checktime;
    std::string URL;

    kqzFile* RootItem = nullptr;
    std::unordered_map<std::string, kqzFile*> fFileLookup;

private:
    std::unique_ptr<taObjectList<kqzFile>> files_;
};
