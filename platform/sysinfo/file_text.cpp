#include "platform/sysinfo/file_text.h"

#include <utility>

#include "platform/files/bounded_file.h"

namespace kq::sysinfo {
namespace {

// Far above the largest of these files (/proc/cpuinfo of a big machine is a few hundred KiB).
constexpr std::size_t kMaxFactFileBytes = 4u * 1024u * 1024u;

}  // namespace

std::string readFileText(const std::filesystem::path& path) {
    // A half-read value is worse than none: any refusal reads as empty.
    kq::files::FileRead read = kq::files::readRegularFile(path, kMaxFactFileBytes);
    return read.ok() ? std::move(read.bytes) : std::string();
}

}  // namespace kq::sysinfo
