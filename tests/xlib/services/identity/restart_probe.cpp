// Started by the restart tests: writes what it was started with to the file named by
// KQ_RESTART_PROBE_OUT, one field per NUL-terminated entry:
//   working folder, "fds:" + the descriptors it inherited beyond 0-2, then argv[0..].
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* out = std::getenv("KQ_RESTART_PROBE_OUT");
    if (out == nullptr) return 2;

    std::string fds = "fds:";
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] == '.' || fd <= 2 || fd == own) continue;
            fds += std::to_string(fd) + ",";
        }
        closedir(dir);
    }
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()) == nullptr) return 3;

    // Written aside and renamed, so the test never reads half a file.
    const std::string temp = std::string(out) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return 4;
    auto put = [f](const std::string& s) { std::fwrite(s.c_str(), 1, s.size() + 1, f); };
    put(cwd.data());
    put(fds);
    for (int i = 0; i < argc; ++i) put(argv[i]);
    if (std::fclose(f) != 0) return 5;
    return std::rename(temp.c_str(), out) == 0 ? 0 : 6;
}
