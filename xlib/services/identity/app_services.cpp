/*
 * Holds the parsed command line, process facts, application manager and application-info pointer
 * in one function-local object whose mutex guards every start, stop and accessor. startAppParams
 * must come first: startAppMan throws std::logic_error without parsed parameters. The accessors
 * hand out references that outlive the lock, so they stay valid only until stopAppServices resets
 * the objects.
 */
#include "xlib/services/identity/app_services.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/text/no_destructor.h"
#include "xlib/services/identity/txinfoman.h"

namespace {

struct AppServices {
    std::mutex mutex;
    kq::services::AppProcess process;
    std::unique_ptr<txParams> params;
    std::unique_ptr<txAppMan> app;
    txAppInfo* info = nullptr;  // owned by the information registry
};

AppServices& appServices() {
    static kq::NoDestructor<AppServices> s;
    return *s;
}

// Marked noreturn so the accessors can dereference after the check with no path missing a return.
[[noreturn]] void notStarted(const char* what) {
    throw std::logic_error(std::string(what) + " used before the start-up made it");
}

}  // namespace

std::string kq::services::startAppParams(int argc, const char* const* argv) {
    AppServices& s = appServices();
    std::lock_guard lock(s.mutex);
    s.process = kq::services::currentProcess(argc, argv);
    s.params = std::make_unique<txParams>();
    // Only the items after the program path are parsed.
    const kq::services::CommandLineResult parsed = s.params->Parse(s.process.args);
    return parsed.ok ? std::string() : parsed.error;
}

void kq::services::startAppInfo() {
    AppServices& s = appServices();
    std::lock_guard lock(s.mutex);
    // Reads s.process, so before startAppParams it would register an empty process record.
    s.info = &xInfo().create<txAppInfo>(s.process);
}

void kq::services::startAppMan(txAppMan::QuitHook quit) {
    AppServices& s = appServices();
    std::lock_guard lock(s.mutex);
    if (!s.params) notStarted("xParams");
    s.app = std::make_unique<txAppMan>(*s.params, s.process);
    s.app->setQuitHook(std::move(quit));
}

void kq::services::stopAppServices() {
    AppServices& s = appServices();
    std::lock_guard lock(s.mutex);
    // The manager goes first because it was made from *s.params.
    s.app.reset();
    s.params.reset();
    // The pointer is only forgotten; the information registry frees the object.
    s.info = nullptr;
}

const txParams& xParams() {
    AppServices& s = appServices();
    std::lock_guard lock(s.mutex);
    if (!s.params) notStarted("xParams");
    return *s.params;
}

txAppMan& xApp() {
    AppServices& s = appServices();
    std::lock_guard lock(s.mutex);
    if (!s.app) notStarted("xApp");
    return *s.app;
}

txAppInfo& xAppInfo() {
    AppServices& s = appServices();
    std::lock_guard lock(s.mutex);
    if (!s.info) notStarted("xAppInfo");
    return *s.info;
}
