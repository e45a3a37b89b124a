#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kq::core {

// Called after the new contents are complete on disk and before they replace the old file;
// answering false abandons the replacement (the old file stays as it was). Tests use it to
// stand in for a crash at the worst moment.
using BeforeReplaceHook = std::function<bool()>;

// A new file written beside its target and renamed over it only on commit(), so a reader sees
// either the old file or the whole new one, never a part. Anything short of a successful
// commit() (a failed step, cancel(), destruction) removes the temporary file and leaves the
// target as it was. Not thread-safe; one writer per object.
class TempFile {
public:
    // Creates the temporary file in the folder of `target` under a fresh name; ok() tells
    // whether that worked. The folder is not created.
    explicit TempFile(std::filesystem::path target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // False once any step failed or the file was committed or cancelled; error() says why.
    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& target() const { return target_; }

    // Appends `bytes`; false (and the temporary file gone) on failure.
    bool write(std::string_view bytes);
    // The number of bytes written so far.
    std::uint64_t size() const { return size_; }
    // Sets the new file's last-write time (it survives the rename); do it after the last
    // write. False (and the temporary file gone) on failure.
    bool setWriteTime(std::chrono::system_clock::time_point time);
    // Flushes to disk and renames over the target, which keeps the permissions it had.
    bool commit(const BeforeReplaceHook& beforeReplace = {});
    // Drops what was written; the target stays as it was.
    void cancel();

private:
    bool fail(std::string_view what, const std::filesystem::path& path, int code);
    void discard();

    std::filesystem::path target_;
    std::string tempPath_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string error_;
};

// Who is asking to write a file, as the permission bits see it.
enum class FileWriter { Root, Owner, Group, Other };

// Whether the mode bits of a file forbid `who` to write it. For Owner, Group and Other the one
// write bit of that class decides, as the system decides it for a plain open. Root may open any
// file for writing, so for Root the bits forbid it only when they give nobody the right to
// write: a file made read-only for everybody (chmod a-w) is one its owner meant to keep.
bool modeForbidsWriting(unsigned mode, FileWriter who);

// True when `target` is an existing regular file whose mode bits forbid this process to write
// it (modeForbidsWriting for this process's effective user and groups). Replacing through a
// TempFile renames over a file without opening it, so callers that must respect a read-only file
// ask this first. A target that is missing or cannot be examined is not protected.
bool isWriteProtected(const std::filesystem::path& target);

// Removes the temporary files of `target` that a TempFile of a process that no longer runs left
// behind (killed before it could commit or clean up): the entries ".<name>.<pid>-<n>.part" beside
// the target whose pid is not a running process. Those of a running process, this one included,
// are left alone, as is every other name. Answers how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& target);

// Replaces the contents of `target` with `bytes` through a TempFile. True when the new file is
// in place; otherwise `error` says why, the old file is untouched and no temporary file is left.
bool replaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                         std::string& error, const BeforeReplaceHook& beforeReplace = {});

// Where a save of `target` writes: `target` itself, or, when it is a symbolic link, the file the
// link (and any link that one names) leads to, so that the save replaces that file beside
// itself and the link stays a link. Empty, with `error` set, for a chain of links that does not
// end (a loop).
std::filesystem::path saveTarget(const std::filesystem::path& target, std::string& error);

// The one way a settings file is saved. Follows a link to the file it names (saveTarget); clears
// the temporary files dead writers left beside that file (removeStaleTemporaries); refuses a
// file that is not a regular one (a folder, a pipe, a device) and one whose permission bits
// forbid this process to write it (isWriteProtected); then replaces the file's contents through
// a TempFile, flushed to disk before the rename. True when the new contents are in place;
// otherwise `error` says why and the file (and the link) are as they were.
bool saveFileContents(const std::filesystem::path& target, std::string_view bytes,
                      std::string& error, const BeforeReplaceHook& beforeReplace = {});

}  // namespace kq::core
