#include "xlib/services/update/app_update_startup.h"

#include <atomic>
#include <cstdlib>

#include "platform/text/ascii_text.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/identity/app_services.h"
#include "xlib/services/update/service_uri.h"
#include "zorv/client/tlogtest.h"

namespace {

std::atomic<txAppUpdate*> gUpdate{nullptr};

}  // namespace

namespace kq::services {

std::string updateServiceUri(const txAppUpdateCFG& cfg, std::string& problem) {
    problem.clear();
    const char* variable = std::getenv(kUpdateServiceVariable);
    const std::string uri(kq::text::trim(variable ? std::string(variable) : cfg.Server()));
    if (uri.empty()) return uri;
    const std::string why = updateServiceProblem(uri);
    if (why.empty()) return uri;
    problem = std::string(variable ? kUpdateServiceVariable : "The setting \"Server\"") + " (" +
              uri + ") is refused: " + why + "; the program does not check for updates";
    return {};
}

}  // namespace kq::services

kq::services::AppUpdateHost kq::services::programUpdateHost() {
    txAppMan& app = xApp();
    kq::services::AppUpdateHost host;
    host.exePath = app.process().exePath;
    host.arguments = app.ParamItems();
    host.restart = [](const std::vector<std::string>& arguments) -> std::optional<StartedProcess> {
        txAppMan& manager = xApp();
        if (!manager.AppRestart(arguments)) return std::nullopt;
        return StartedProcess(manager.lastStarted());
    };
    return host;
}

txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart) {
    return InitAppUpdate(aCheckInterval, doStart, kq::services::programUpdateHost());
}

txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart, kq::services::AppUpdateHost host) {
    auto* thread = new txAppUpdate(std::move(host));
    for (const std::string& line : kq::services::repairInterruptedUpdate(
             thread->AppFullFN(), thread->AppTempFile(), thread->DLTempFile())) {
        kq::log::zorvOf(*thread).Send("AppUpdate: " + line, xNormal);
    }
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

void kq::services::confirmRestartTrial() {
    txAppUpdate* thread = gUpdate.load();
    if (!thread || !thread->cfg()->RestartTrial()) return;
    thread->cfg()->setRestartTrial(false);
    thread->cfg()->Save();
    kq::log::zorvOf(*thread).Send("AppUpdate: this build came up after the restart", xNormal);
}

std::optional<kq::services::RestartTrial> kq::services::pendingRestartTrial() {
    txAppUpdate* thread = gUpdate.load();
    return thread ? thread->pendingRestartTrial() : std::nullopt;
}

bool kq::services::stopAppUpdate(std::chrono::milliseconds timeout) {
    txAppUpdate* thread = gUpdate.load();
    if (!thread) return true;
    if (!kq::core::freeServing(thread, timeout)) return false;
    gUpdate.store(nullptr);
    return true;
}
