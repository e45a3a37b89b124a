// What a JSON reply may cost: its nesting and its number of values are bounded as it is parsed,
// a reply that should be one text or one record is refused past a small byte size, and the memory
// a reply takes at its peak stays within a few MB of its bytes whatever its shape. Memory is what
// the C++ allocator was asked for (operator new, counted in this test program); the fake service
// runs in the same process, so its copy of the reply counts too.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "platform/rest/file_service.h"
#include "platform/rest/rest_client.h"

namespace {

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

void* counted(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t size = malloc_usable_size(p);
    const std::size_t live = gLive.fetch_add(size) + size;
    std::size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (p == nullptr) return;
    gLive.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    return counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new[](std::size_t n) {
    return counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n == 0 ? 1 : n);
    return p ? counted(p) : nullptr;
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

namespace {

using kq::fakes::FakeFileService;
using kq::fakes::FileServiceFault;
using kq::fakes::TempFolder;
using kq::rest::Client;
using kq::rest::FileService;
using kq::rest::RestError;

constexpr std::size_t kMiB = 1024u * 1024u;

class ReplyMemory : public CurlSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start());
        client_.setServiceUri(service_.serviceUri());
    }

    void answer(const std::string& operation, std::string body) {
        FileServiceFault fault;
        fault.body = std::make_shared<const std::string>(std::move(body));
        service_.setFault(operation, fault);
    }

    // Runs `call` and answers the error it ended with (empty: none) and the most memory held
    // at once meanwhile above what was held before.
    template <class Call>
    std::string peakOf(Call call, std::size_t& peak) {
        const std::size_t base = gLive.load();
        gPeak.store(base);
        std::string error;
        try {
            call();
        } catch (const RestError& e) {
            error = e.what();
        }
        peak = gPeak.load() - base;
        return error;
    }

    TempFolder folder_{"kq-reply-memory"};
    FakeFileService service_{{.root = folder_.path()}};
    Client client_;
    FileService fs_{client_};
};

std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Replies of every shape at the edge of and past the bounds, through a listing (a document)
// and through the path map (one text).
TEST_F(ReplyMemory, RepliesPastABoundAreRefusedAndCostLittle) {
    struct Case {
        const char* name;
        const char* operation;  // GetItems (a listing) or GetPathMap (one text)
        std::string body;
        const char* error;  // the start of what it ends with; empty: accepted
    };
    std::string wide = "{\"value\":[";
    for (std::size_t i = 0; i < 1'000'000; ++i) wide.append(i ? ",1" : "1");
    wide.append("]}");
    const std::vector<Case> cases = {
        {"256 levels", "GetItems", "{\"value\":" + nested(255) + "}", ""},
        {"257 levels", "GetItems", "{\"value\":" + nested(256) + "}",
         "GetItems: the reply nests deeper than 256 levels"},
        {"8 M levels in a listing", "GetItems", std::string(8 * kMiB, '['),
         "GetItems: the reply nests deeper than 256 levels"},
        {"a million values in a listing", "GetItems", wide,
         "GetItems: the reply holds more than 65536 values"},
        {"16 M levels as the path map", "GetPathMap", std::string(16 * kMiB - 64, '['),
         "GetPathMap: "},
        {"a path map past the small cap", "GetPathMap",
         "{\"value\":\"" + std::string(300 * 1024, 'x') + "\"}", "GetPathMap: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.operation, c.body);
        std::size_t peak = 0;
        const std::string error = peakOf(
            [&] {
                if (std::string(c.operation) == "GetItems") {
                    fs_.GetItems("d:\\files", "*", true, true, false);
                } else {
                    fs_.GetPathMap();
                }
            },
            peak);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
        // The fake's copy of the body, the client's receiving buffer and a few MB.
        EXPECT_LT(peak, 3 * c.body.size() + 4 * kMiB) << "peak " << peak / kMiB << " MiB";
    }
}

}  // namespace
