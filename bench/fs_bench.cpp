// A 50 MB download from the fake file service over loopback: through the file-service client
// (the file written beside its target, checked against its record, timed and renamed into
// place) beside plain libcurl fetching the same operation URL into a file in the same run.
// The goal: the client keeps at least 80 % of libcurl's rate. The summary line after the table
// gives the ratio.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_global.h"
#include "xlib/services/files/txfs.h"

namespace {

// Both benchmarks report bytes processed as iterations times this, so their rates hold only while
// the fake serves exactly this file.
constexpr std::size_t kFileBytes = 50u * 1024u * 1024u;
// These must equal the benchmark function names, since the reporter keys rates by function name
// and main looks them up with these strings.
constexpr const char* kClientRun = "BM_TxFsDownload";
constexpr const char* kCurlRun = "BM_PlainLibcurl";

// Shared fixture: libcurl's global state, two temporary folders and the running fake service.
// Members are destroyed in reverse order, so the service stops before its folder goes and before
// the curl globals are released.
struct Setup {
    kq::http::CurlGlobal curl;
    kq::fakes::TempFolder server{"kq-fsbench-server"};
    kq::fakes::TempFolder local{"kq-fsbench-local"};
    std::unique_ptr<kq::fakes::FakeFileService> fake;

    Setup() {
        std::string bytes(kFileBytes, '\0');
        // A repeating byte pattern rather than zeros: i = 1 gives 131, i = 2 gives 262 % 251 = 11.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
        server.write("xApps/app/app.exe", bytes);
        kq::fakes::FakeFileServiceOptions options;
        options.root = server.path();
        fake = std::make_unique<kq::fakes::FakeFileService>(options);
        // If this throws, setup()'s static stays uninitialised and the next call to setup() tries
        // again.
        if (!fake->start()) throw std::runtime_error("the fake file service did not start");
    }
};

// Function-local static: the file is written and the service started on first use only, then
// shared by both benchmarks until program exit.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_TxFsDownload(benchmark::State& state) {
    Setup& s = setup();
    // Ready() is checked after SetURI; on failure the run is skipped with the client's own error
    // text instead of timing nothing.
    auto fs = txDataService::Create<txFS>("");
    fs->SetURI(s.fake->serviceUri());
    if (!fs->Ready()) {
        state.SkipWithError(fs->error().c_str());
        return;
    }
    const std::string target = (s.local / "client/app.exe").string();
    // The record is fetched once, before the loop, so only Download is timed; every iteration
    // reuses this record and target.
    auto record = fs->GetFile("xApps\\app\\app.exe", true);
    if (!record) {
        state.SkipWithError("no record");
        return;
    }
    for (auto _ : state) {
        // Failure shows in record->Error, not in a return value; the loop stops at the first
        // error.
        fs->Download(record.get(), target, false);
        if (!record->Error.empty()) {
            state.SkipWithError(record->Error.c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_TxFsDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// libcurl write callback: it returns the bytes written, and any count short of size times count
// makes libcurl end the transfer with an error.
std::size_t toFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// Each iteration opens the target, builds a fresh easy handle, posts the JSON body, streams the
// reply to disk and frees everything, so handle setup is timed too.
void BM_PlainLibcurl(benchmark::State& state) {
    Setup& s = setup();
    const std::string url = s.fake->serviceUri() + "/FS/DownloadFile";
    const std::string body = R"({"apath":"d:\\files\\xApps\\app\\app.exe"})";
    const std::string target = (s.local / "curl-app.exe").string();
    for (auto _ : state) {
        std::FILE* file = std::fopen(target.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &toFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(file));
        // A transport error and any status other than 200 both fail the run; the status is read
        // before the handle is cleaned up.
        const CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        std::fclose(file);
        if (rc != CURLE_OK || status != 200) {
            state.SkipWithError("libcurl download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_PlainLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The console table as usual, and each run's rate kept for the summary.
class RateReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table, then stores each run's bytes_per_second under its function name; a
    // later run with the same name overwrites the earlier rate.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates[run.run_name.function_name] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The summary prints only when both runs reported a rate and libcurl's is above zero, so a
    // filtered or skipped run prints nothing and no division by zero occurs. Example: 400 MB/s
    // against 480 MB/s gives a ratio of 0.833, printed as 83 % and "met".
    const auto client = reporter.rates.find(kClientRun);
    const auto curl = reporter.rates.find(kCurlRun);
    if (client != reporter.rates.end() && curl != reporter.rates.end() && curl->second > 0) {
        const double ratio = client->second / curl->second;
        std::printf(
            "txFS download: %.0f MB/s, plain libcurl: %.0f MB/s, ratio %.0f %% (goal >= 80 %%): "
            "%s\n",
            client->second / 1e6, curl->second / 1e6, ratio * 100,
            ratio >= 0.8 ? "met" : "NOT MET");
    }
    // The goal only chooses the printed word; the exit code is 0 either way.
    return 0;
}
