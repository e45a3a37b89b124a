#include "app/startup.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/broker_address.h"
#include "app/device/kqz_globals.h"
#include "app/log_ui_hooks.h"
#include "app/program_classes.h"
#include "app/program_stop.h"
#include "app/quit_on_close.h"
#include "app/stop_signals.h"
#include "app/windows/main_window.h"
#include "app/windows/settings_window.h"
#include "platform/http/abandon.h"
#include "platform/http/curl_global.h"
#include "platform/screens/gui_screens.h"
#include "xlib/core/qt_ui_handover.h"
#include "xlib/core/thread_manager.h"
#include "xlib/core/ui_handover.h"
#include "xlib/jserial/log_config_file.h"
#include "xlib/loginfo/log_info_startup.h"
#include "xlib/services/identity/app_process.h"
#include "xlib/services/identity/app_services.h"
#include "xlib/services/identity/apple_models.h"
#include "xlib/services/identity/process_spawn.h"
#include "xlib/services/identity/tdl.h"
#include "xlib/services/identity/txinfoman.h"
#include "xlib/services/update/app_update_startup.h"
#include "xlib/services/update/restart_trial.h"
#include "xlib/settings/xj_globals.h"
#include "xlib/ui/icons/icon_hooks.h"
#include "xlib/ui/update/txappupdateui.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_messages.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/transport/log_transport_startup.h"

using kq::log::logConfig;
using kq::log::startLoggingClient;
using kq::log::stopLoggingClient;
using kq::logtransport::restartLogTransport;
using kq::logtransport::startLogTransport;
using kq::logtransport::stopLogTransport;
using kq::services::startAppInfo;
using kq::services::startAppMan;
using kq::services::startAppParams;
using kq::services::startInfoRegistry;
using kq::services::stopAppServices;
using kq::services::stopAppUpdate;
using kq::services::stopInfoRegistry;
using kq::settings::startJsonLayer;
using kq::settings::stopJsonLayer;

namespace kq::app {

namespace {

// Records still queued at the end get this long to reach the broker.
constexpr std::chrono::milliseconds kLogFlushBudget{500};
// How long a worker thread gets to end once every exchange is abandoned; with the log's flush,
// the whole stop stays well within 2 s.
constexpr std::chrono::milliseconds kWorkerStopBound{1000};
constexpr int kWorkersLeftExitCode = 3;

// What the start-up made, undone in reverse order by shutdown(), which every road out of
// runProgram takes, so no thread outlives the objects it uses.
class Program {
public:
    Program(QApplication& app, const ProgramOptions& options) : app_(app), options_(options) {}
    ~Program() { shutdown(); }

    int run(int argc, char** argv);

private:
    bool startLibrary();
    void startLogEnvironment();
    bool startCommandLine(int argc, char** argv);
    void startLogging();
    void startWindows();
    void shutdown();
    [[noreturn]] void endWithWorkersLeft();

    QApplication& app_;
    const ProgramOptions& options_;
    std::optional<kq::http::CurlGlobal> curl_;
    std::unique_ptr<kq::core::QtUiHandover> handover_;
    std::optional<BrokerAddress> broker_;
    std::unique_ptr<StopSignals> stopSignals_;
    bool started_ = false;
    bool shutDown_ = false;
};

int Program::run(int argc, char** argv) {
    try {
        if (!startLibrary()) return 1;
        if (!startCommandLine(argc, argv)) return 2;
        if (xParams().Help()) {
            std::cout << txParams::HelpText("kq3switch");
            return 0;
        }
        startInfoRegistry();
        startAppInfo();
        kq::core::startThreadManager();
        kq::device::startDeviceSettings();

        startLogging();
        kq::ui::startIconStore();  // CFG/(txIconsCFG).json; no icon server unless it names one
        startAppMan([] { kq::core::postToUi([] { stopProgram(0); }); });
        xApp().CheckSleep();
        kq::services::AppUpdateHost updateHost = kq::services::programUpdateHost();
        if (options_.adjustUpdateHost) options_.adjustUpdateHost(updateHost);
        // Checks every 15 minutes unless its settings say otherwise.
        InitAppUpdate(900000, true, std::move(updateHost));
        startWindows();
        // This build has come up once the event loop runs and the main window is on the screen:
        // a restart into it is no longer on trial.
        auto* cameUp = new QTimer(&app_);
        QObject::connect(cameUp, &QTimer::timeout, [cameUp] {
            if (!MF || !MF->windowHandle() || !MF->windowHandle()->isExposed()) return;
            cameUp->stop();
            cameUp->deleteLater();
            kq::services::confirmRestartTrial();
        });
        cameUp->start(50);
    } catch (const std::exception& e) {
        std::cerr << "kq3switch: start-up failed: " << e.what() << "\n";
        return 1;
    }
    return app_.exec();
}

// The process-wide services every later step relies on: the model table, HTTP, the UI
// hand-over, the logging client's environment, the JSON layer (whose first use creates the
// logger registry), the classes readers create by name, the master logger, the downloader.
bool Program::startLibrary() {
    kq::services::startModelTable();
    try {
        curl_.emplace();
    } catch (const std::exception& e) {
        std::cerr << "kq3switch: " << e.what() << "\n";
        return false;
    }
    handover_ = std::make_unique<kq::core::QtUiHandover>();
    kq::core::setUiHandover(handover_.get());
    started_ = true;

    startLogEnvironment();  // reads zorv/zorv.json
    startJsonLayer();       // the JSON classes' loggers off, through their configuration entries
    registerProgramClasses();
    startLoggingClient();
    kq::services::startDownloader();
    kq::screens::installGuiScreensSource();  // the facts read the screens on this thread
    return true;
}

// Everything the logging client gets from the layers around it: the system facts for the master
// logger's info text, the message box, quit and hand-over of the UI, the reading of the logging
// configuration file zorv/zorv.json, the log viewer's live watches and instance entries as the
// loggers and other subscribers answer them, and the transport (records made before Init wait in
// it for the broker) with the maker of the next one after a disConnect. Nothing extra runs per
// counted message, so that piece stays empty.
//
// The configuration is read first, on this thread, before the JSON layer's start, before the
// system facts are gathered (which may log) and before any thread that logs: a first read on a
// worker thread could meet a settings run that logs while it holds the persistence lock, taking
// the locks the other way round. So the environment goes in twice: without the facts for that
// read, then whole.
void Program::startLogEnvironment() {
    kq::log::LogEnvironment environment;
    environment.ui = logUiHooks();
    environment.configLoader = kq::jserial::loadLogConfigFile;
    environment.transport = startLogTransport();
    kq::log::installLogEnvironment(environment);
    logConfig();
    kq::loginfo::LogInfoSources facts = kq::loginfo::startLogInfo();
    environment.facts = std::move(facts.facts);
    environment.factsJson = std::move(facts.factsJson);
    environment.liveWatches = kq::log::collectLiveWatches;
    environment.instances = kq::log::collectInstances;
    environment.newTransport = restartLogTransport;
    kq::log::installLogEnvironment(std::move(environment));
}

// The command line is parsed at once; a malformed one ends the start before any window.
bool Program::startCommandLine(int argc, char** argv) {
    const std::string problem = startAppParams(argc, argv);
    if (!problem.empty()) {
        std::cerr << problem << "\n";
        return false;
    }
    std::string brokerProblem;
    broker_ = brokerFromEnvironment(brokerProblem);
    if (!broker_) {
        std::cerr << brokerProblem << "\n";
        return false;
    }
    return true;
}

void Program::startLogging() {
    zorv().Init(broker_->host, "test", broker_->port);
    zorvCFG("txix").setEnabled(false);
}

void Program::startWindows() {
    MF = new TMF;
    kq::windows::createSettingsWindow(*MF);
    quitWhenClosed(MF);
    // Closing the main window ends the program; the loop must not also wait for the last one.
    app_.setQuitOnLastWindowClosed(false);
    MF->show();
    stopSignals_ = std::make_unique<StopSignals>([] {
        if (MF)
            MF->close();
        else
            stopProgram(0);
    });
}

// Runs once, after the event loop or after a failed start. No hand-over runs any more once the
// service is closed, so the poller can end without touching the window; the window goes once
// nothing calls into it; the log transport goes last, so every step above can still log.
//
// Every exchange with a peer is abandoned first, so the workers end within their bound whatever
// a peer does. A worker that still does not end keeps everything it may use: the process then
// ends at once, without freeing any library state under it.
void Program::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    stopSignals_.reset();
    if (started_) {
        const std::optional<kq::services::RestartTrial> trial = kq::services::pendingRestartTrial();
        // A stop signal during the trial's wait puts the kept build back before the end.
        std::optional<kq::services::TrialStopSignals> trialStop;
        if (trial) trialStop.emplace();
        kq::http::abandonAll();
        handover_->close();
        // A download in flight is abandoned; no restart once the loop is over.
        bool ended = stopAppUpdate(kWorkerStopBound);
        ended = kq::device::freeKQZ(kWorkerStopBound) && ended;
        if (!ended) endWithWorkersLeft();
        kq::windows::freeSettingsWindow();
        delete MF;
        MF = nullptr;
        delete AUI;  // the version window with it; the button went with the main window
        // The new build started by an update has to come up, or this one goes back in place.
        if (trial) {
            kq::services::watchRestartTrial(
                *trial, trial->bound(),
                [](const std::string& exe, const std::vector<std::string>& arguments,
                   const kq::services::EnvironmentChanges& environment) {
                    return kq::services::spawnProcess(exe, arguments, kq::services::folderOf(exe),
                                                      environment)
                        .ok();
                },
                trialStop->stopRequested());
        }
        if (!kq::ui::stopIconStore(kWorkerStopBound)) endWithWorkersLeft();
        kq::core::shutdownThreadManager();
        kq::device::shutdownDeviceSettings();
        stopAppServices();
        stopInfoRegistry();
        kq::services::stopDownloader();
        stopJsonLayer();
        // The environment stays while the transport flushes: the viewer's "init" rebuilds the
        // info text from the facts. Then every piece goes, and later log calls go nowhere.
        stopLogTransport(kLogFlushBudget);
        kq::log::installLogEnvironment({});
        kq::loginfo::stopLogInfo();
        stopLoggingClient();
        kq::core::setUiHandover(nullptr);
        handover_.reset();
    }
    curl_.reset();
    kq::services::stopModelTable();
}

// A worker is still inside the library: its state must outlive it, so nothing is freed. What the
// log already holds gets its chance to leave, and the process ends.
void Program::endWithWorkersLeft() {
    zorv().error("shutdown", "a worker did not end in time; the program ends without freeing");
    stopLogTransport(kLogFlushBudget);
    std::cerr << "kq3switch: a worker did not end in time\n";
    std::_Exit(kWorkersLeftExitCode);
}

}  // namespace

std::optional<int> commandLineExit(int argc, char** argv) {
    txParams params;
    const kq::services::CommandLineResult parsed =
        params.Parse(kq::services::currentProcess(argc, argv).args);
    if (!parsed.ok) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    if (parsed.help) {
        std::cout << txParams::HelpText("kq3switch");
        return 0;
    }
    return std::nullopt;
}

int runProgram(QApplication& app, int argc, char** argv, const ProgramOptions& options) {
    Program program(app, options);
    return program.run(argc, argv);
}

}  // namespace kq::app
