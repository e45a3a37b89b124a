#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kq::fakes {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
public:
    explicit TempFolder(std::string_view label = "kq") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(label) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

    // Writes `bytes` to the relative path (folders made) and answers the full path.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
        return file;
    }

private:
    std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return in ? bytes : std::string();
}

// Files (not folders) anywhere under `folder`.
inline std::size_t countFiles(const std::filesystem::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        n += entry.is_regular_file() ? 1u : 0u;
    }
    return n;
}

// Sets a file's last-write time to a whole number of milliseconds since 1970 (UTC).
inline void setWriteTimeMs(const std::filesystem::path& file, std::int64_t unixMs) {
    using namespace std::chrono;
    const auto sys = system_clock::time_point(milliseconds(unixMs));
    std::filesystem::last_write_time(file, file_clock::from_sys(sys));
}

inline std::int64_t writeTimeMs(const std::filesystem::path& file) {
    using namespace std::chrono;
    const auto sys = file_clock::to_sys(std::filesystem::last_write_time(file));
    return floor<milliseconds>(sys.time_since_epoch()).count();
}

}  // namespace kq::fakes
