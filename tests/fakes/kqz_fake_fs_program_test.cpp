// The fake file service program as a person starts it: prints where it listens, serves the
// folder it was given under the mapped server folder, and ends cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/spawned_program.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_global.h"
#include "platform/http/execute.h"

namespace {

using namespace std::chrono_literals;

TEST(KqzFakeFsProgram, ServesTheFolderAndStopsOnSigterm) {
    const kq::http::CurlGlobal curl;
    kq::fakes::TempFolder root("kq-fakefs-program");
    root.write("xApps/app/app.exe", "bytes");

    kq::fakes::SpawnedProgram program(
        KQZ_FAKE_FS, {"--root", root.path().string(), "--map", "/files=e:\\srv", "--port", "0"});
    ASSERT_FALSE(program.url().empty()) << program.line;

    kq::http::Request r;
    r.method = "POST";
    r.url = program.url() + "/FS/DownloadFile";
    r.body = R"({"apath":"e:\\srv\\xApps\\app\\app.exe"})";
    r.timeouts.total = 5000ms;
    const auto result = kq::http::execute(r);
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->status, 200);
    EXPECT_EQ(result.response->body, "bytes");

    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.waitExit(10s), 0);
}

}  // namespace
