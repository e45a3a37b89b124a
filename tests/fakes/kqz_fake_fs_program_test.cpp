// The fake file service program as a person starts it: prints where it listens, serves the
// folder it was given under the mapped server folder, and ends cleanly on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/read_line.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_global.h"
#include "platform/http/execute.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

using kq::fakes::readLine;

TEST(KqzFakeFsProgram, ServesTheFolderAndStopsOnSigterm) {
    const kq::http::CurlGlobal curl;
    kq::fakes::TempFolder root("kq-fakefs-program");
    root.write("xApps/app/app.exe", "bytes");

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {
        KQZ_FAKE_FS, "--root", root.path().string(), "--map", "/files=e:\\srv", "--port", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    const std::string line = readLine(out[0], 20000ms);
    close(out[0]);
    const std::string prefix = "listening on ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;

    kq::http::Request r;
    r.method = "POST";
    r.url = line.substr(prefix.size()) + "/FS/DownloadFile";
    r.body = R"({"apath":"e:\\srv\\xApps\\app\\app.exe"})";
    r.timeouts.total = 5000ms;
    const auto result = kq::http::execute(r);
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->status, 200);
    EXPECT_EQ(result.response->body, "bytes");

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
