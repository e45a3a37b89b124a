#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Files a reader meets where it expects a small settings file: each one once made a reader
// hang, run out of memory or take seconds. Made with oddFile(), checked unchanged with
// fileFace().
enum class OddFile {
    DevZeroLink,  // a link to /dev/zero: endless bytes, and a size of 0
    Fifo,         // a named pipe without a writer: a plain open waits for ever
    SparseGiB,    // a regular file of 1 GiB that takes no disk
};

inline const char* oddFileName(OddFile kind) {
    switch (kind) {
        case OddFile::DevZeroLink:
            return "DevZeroLink";
        case OddFile::Fifo:
            return "Fifo";
        case OddFile::SparseGiB:
            break;
    }
    return "SparseGiB";
}

inline const std::vector<OddFile>& allOddFiles() {
    static const std::vector<OddFile> all{OddFile::DevZeroLink, OddFile::Fifo, OddFile::SparseGiB};
    return all;
}

// The reason the bounded reader gives for `kind`, for a reader whose limit is `limit` bytes.
inline std::string oddFileRefusal(OddFile kind, const std::string& limit) {
    switch (kind) {
        case OddFile::DevZeroLink:
            return "a character device, not a regular file";
        case OddFile::Fifo:
            return "a named pipe, not a regular file";
        case OddFile::SparseGiB:
            break;
    }
    return "larger than " + limit + " bytes";
}

// Makes `path` (its folder must exist) one of the odd files; false when that failed.
inline bool oddFile(const std::filesystem::path& path, OddFile kind) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    switch (kind) {
        case OddFile::DevZeroLink:
            return ::symlink("/dev/zero", path.c_str()) == 0;
        case OddFile::Fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case OddFile::SparseGiB:
            break;
    }
    const int fd = ::creat(path.c_str(), 0600);
    if (fd < 0) return false;
    const bool sized = ::ftruncate(fd, 1LL << 30) == 0;
    return ::close(fd) == 0 && sized;
}

// What the entry itself (not what a link names) looks like: kind, size, time, inode, and a
// link's target. Equal before and after means the file was left alone.
inline std::string fileFace(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::string face = std::to_string(st.st_mode) + "/" + std::to_string(st.st_size) + "/" +
                       std::to_string(st.st_ino) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        face += "->" + std::filesystem::read_symlink(path, ec).string();
    }
    return face;
}
