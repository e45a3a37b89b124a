#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/reflection/tdatetime.h"

// The file steps of the self-update on this platform: the work file a new build is downloaded
// into, and the small checks and renames around the swap of the executable.
namespace kq::services {

// A new build downloaded beside the executable. The work file is created exclusively, so a
// file (or a link) left at its name is reported, never written into or followed; it is only
// readable by its owner while it fills. finish() gives the complete file its final mode bits and
// write time and flushes it to the disk; anything short of that (a failed step, discard(),
// destruction) removes the file. Not thread-safe; one writer per object.
class UpdateWorkFile {
public:
    explicit UpdateWorkFile(std::string path);
    ~UpdateWorkFile();
    UpdateWorkFile(const UpdateWorkFile&) = delete;
    UpdateWorkFile& operator=(const UpdateWorkFile&) = delete;

    // False once any step failed, or after finish() or discard(); error() says why.
    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

    // Appends `piece`; false (and the file gone) on failure.
    bool write(std::string_view piece);
    // Sets the permission bits `mode` (& 07777) and the last-write time, flushes the contents to
    // the disk and closes the file, which stays. False (and the file gone) on failure.
    bool finish(unsigned mode, TDateTime writeTime);
    // Removes the file.
    void discard();

private:
    bool fail(const std::string& what, int code);

    std::string path_;
    int fd_ = -1;
    bool created_ = false;  // the file at path_ is ours to remove
    std::uint64_t size_ = 0;
    std::string error_;
};

// A regular file is at `path` (links followed).
bool regularFileExists(const std::string& path);
// The permission bits (& 07777) of the file at `path`; nothing when it cannot be examined.
std::optional<unsigned> fileMode(const std::string& path);
// The file begins like a program this system runs: an ELF image ("\x7f" "ELF").
bool isElfImage(const std::string& path);
// Flushes the entries of the folder holding `path` to the disk, so renames in it survive a
// power cut; a failure is not reported (the renames themselves happened).
void syncFolderOf(const std::string& path);

}  // namespace kq::services
