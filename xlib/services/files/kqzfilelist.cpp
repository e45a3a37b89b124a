/*
 * Builds the listing's path index and parent links, resolves a record's parent through that index,
 * maps every record to a local path and logs the listing. UpdateLookup has to run before
 * parentItem, lookup or SetLocalPathsRelative can find anything, because they read the fFileLookup
 * and RootItem that it fills.
 */
#include "xlib/services/files/kqzfilelist.h"

#include "platform/text/ascii_text.h"
#include "zorv/client/tlogtest.h"

kqzFileList::kqzFileList() : files_(std::make_unique<taObjectList<kqzFile>>()) {}

kqzFileList::~kqzFileList() = default;

void kqzFileList::UpdateLookup() {
    for (kqzFile* file : *files_) {
        if (!file) continue;
        std::string key = kq::text::lowerAscii(file->FullFN);
        // The '\' is checked before the '/', so "A\B\" is indexed as "a\b", which matches the
        // trimming that lookup applies.
        if (!key.empty() && key.back() == '\\') key.pop_back();
        if (!key.empty() && key.back() == '/') key.pop_back();
        file->owner = this;
        if (file->isRoot) RootItem = file;
        // emplace leaves an existing key's record in place, so the first record with a given path
        // stays in the index.
        fFileLookup.emplace(std::move(key), file);
    }
    // This is a second pass: every record has to be indexed before any parent is looked up,
    // because a child may come before its parent in the list.
    for (kqzFile* file : *files_) {
        if (!file) continue;
        if (kqzFile* parent = file->parentItem()) parent->AddChild(file);
    }
}

// The record's link to its listing is a bare pointer: the lookup through it lives here, with the
// index it reads.
kqzFile* kqzFile::parentItem() const {
    return owner ? owner->lookup(Parent) : nullptr;
}

kqzFile* kqzFileList::lookup(const std::string& aFullPath) const {
    if (aFullPath.empty()) return nullptr;
    std::string key = kq::text::lowerAscii(aFullPath);
    if (key.back() == '\\') key.pop_back();
    const auto it = fFileLookup.find(key);
    return it == fFileLookup.end() ? nullptr : it->second;
}

void kqzFileList::SetLocalPathsRelative(const std::string& aLocalDir) {
    if (!RootItem) return;
    const std::string serverRoot = RootItem->FullFN;
    for (kqzFile* file : *files_) {
        if (file) file->local().SetPathRelative(aLocalDir, serverRoot);
    }
}

void kqzFileList::log() {
    tlogtest& logger = kq::log::zorvOf(*this);
    logger.Send("FileList (" + std::to_string(files_->count()) + ") " + root, *this, xNormal);
    for (kqzFile* file : *files_) {
        if (file) logger.Send(file->FullFN, *file, xNormal);
    }
}
