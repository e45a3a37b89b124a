/*
 * Fills a txVerInfo from the compiled version constants, keeps an O_PATH descriptor to the
 * executable for its date, and copies a txVerInfo into the saved snapshot. The descriptor is
 * opened once in the constructor and closed in the destructor, and FileDateTime calls fstat on it
 * at each call.
 */
#include "xlib/services/update/txverinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sysinfo/kq_version.h"
#include "xlib/services/files/fs_time.h"

txVerInfo::txVerInfo(const std::string& exePath)
    : exePath_(exePath),
      major_(kq::sysinfo::kVersionMajor),
      minor_(kq::sysinfo::kVersionMinor),
      release_(kq::sysinfo::kVersionRelease),
      build_(kq::sysinfo::kVersionBuild) {
    // Held open so that the date stays the one of this file when another takes its name.
    if (!exePath_.empty()) fd_ = ::open(exePath_.c_str(), O_PATH | O_CLOEXEC);
    texts_[kFileDescription] = kq::sysinfo::kFileDescription;
    texts_[kFileVersion] = kq::sysinfo::kVersionText;
    texts_[kInternalName] = kq::sysinfo::kInternalName;
    texts_[kOriginalFilename] = kq::sysinfo::kInternalName;
    texts_[kProductName] = kq::sysinfo::kProductName;
    texts_[kProductVersion] = kq::sysinfo::kVersionText;
#ifndef NDEBUG
    // Only builds without NDEBUG report DebugBuild as true.
    debugBuild_ = true;
#endif
}

txVerInfo::~txVerInfo() {
    // fd_ stays -1 for an empty path or a failed open, and then nothing is closed.
    if (fd_ >= 0) ::close(fd_);
}

TDateTime txVerInfo::FileDateTime() const {
    struct stat st {};
    // fstat on the held descriptor reads the file opened at construction, even if the path now
    // names another file. Example: tv_sec 12 and tv_nsec 345678901 become 12345 ms.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
    return kq::services::fromUnixMs(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 +
                                    st.st_mtim.tv_nsec / 1'000'000);
}

txSavedVerInfo::txSavedVerInfo() = default;

void txSavedVerInfo::AssignFrom(const txVerInfo& aver) {
    CompanyName = aver.StringValue(txVerInfo::kCompanyName);
    fileDescription = aver.StringValue(txVerInfo::kFileDescription);
    FileVersion = aver.StringValue(txVerInfo::kFileVersion);
    internalname = aver.StringValue(txVerInfo::kInternalName);
    Copyright = aver.StringValue(txVerInfo::kCopyright);
    Trademarks = aver.StringValue(txVerInfo::kTrademarks);
    OriginalFileName = aver.StringValue(txVerInfo::kOriginalFilename);
    ProductName = aver.StringValue(txVerInfo::kProductName);
    ProductVersion = aver.StringValue(txVerInfo::kProductVersion);
    Comments = aver.StringValue(txVerInfo::kComments);
    MajorVersion = aver.MajorVersion();
    MinorVersion = aver.MinorVersion();
    Release = aver.Release();
    build = aver.Build();
    debugBuild = aver.DebugBuild();
    preRelease = aver.PreRelease();
    privateBuild = aver.PrivateBuild();
    SpecialBuild = aver.SpecialBuild();
    // The date is read from disk at this moment, so the snapshot keeps the date the file had when
    // AssignFrom ran.
    FileDateTime = aver.FileDateTime();
    isSet = true;
}
