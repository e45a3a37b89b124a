#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// The OS names of a process's threads as /proc shows them (`comm`, what `top -H` and a debugger
// show), `process` being "self" or a process id. A thread that ends while it is read is skipped.
inline std::vector<std::string> threadNames(const std::string& process = "self") {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + process + "/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    return names;
}

// How many threads of `process` carry the OS name `name`.
inline long countThreadsNamed(const std::string& name, const std::string& process = "self") {
    const std::vector<std::string> names = threadNames(process);
    return std::count(names.begin(), names.end(), name);
}

// The OS name of one thread of this process by its kernel id, empty when it is gone.
inline std::string threadName(long long tid) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}
