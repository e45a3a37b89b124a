#include "xlib/services/update/app_update_startup.h"

#include <atomic>
#include <cstdlib>

#include "platform/text/ascii_text.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/identity/app_services.h"
#include "zorv/client/tlogtest.h"

namespace {

std::atomic<txAppUpdate*> gUpdate{nullptr};

// http:// or https:// followed by at least one character of a host.
bool isServiceUri(const std::string& uri) {
    const std::string lower = kq::text::lowerAscii(uri);
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix(scheme);
        if (lower.rfind(prefix, 0) == 0) {
            const auto hostEnd = lower.find_first_of("/?#", prefix.size());
            return hostEnd != prefix.size() && lower.size() > prefix.size();
        }
    }
    return false;
}

}  // namespace

namespace kq::services {

std::string updateServiceUri(const txAppUpdateCFG& cfg, std::string& problem) {
    problem.clear();
    const char* variable = std::getenv(kUpdateServiceVariable);
    const std::string uri(kq::text::trim(variable ? std::string(variable) : cfg.Server()));
    if (uri.empty() || isServiceUri(uri)) return uri;
    problem = std::string(variable ? kUpdateServiceVariable : "The setting \"Server\"") + " (" +
              uri + ") is not an http:// or https:// URI; the program does not check for updates";
    return {};
}

}  // namespace kq::services

txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart) {
    txAppMan& app = xApp();
    kq::services::AppUpdateHost host;
    host.exePath = app.process().exePath;
    host.arguments = app.ParamItems();
    host.restart = [](const std::vector<std::string>& arguments) {
        return xApp().AppRestart(arguments);
    };
    return InitAppUpdate(aCheckInterval, doStart, std::move(host));
}

txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart, kq::services::AppUpdateHost host) {
    auto* thread = new txAppUpdate(std::move(host));
    gUpdate.store(thread);
    std::string problem;
    thread->setServer(kq::services::updateServiceUri(*thread->cfg(), problem));
    if (!problem.empty()) kq::log::zorvOf(*thread).error("AppUpdate", problem);
    thread->setCheckOnStartup(true);
    thread->setAutoRestart(true);
    if (!thread->GotCFG()) thread->cfg()->setCheckInterval(aCheckInterval);
    if (doStart) thread->Start();
    return thread;
}

txAppUpdate* xAppUpdate() {
    return gUpdate.load();
}

bool kq::services::stopAppUpdate(std::chrono::milliseconds timeout) {
    txAppUpdate* thread = gUpdate.load();
    if (!thread) return true;
    if (!kq::core::freeServing(thread, timeout)) return false;
    gUpdate.store(nullptr);
    return true;
}
