/*
 * Connects the information registry's icon questions to the process's "xlib" store, and starts and
 * stops that store. hasIcon asks the store on the UI thread and records each name it had in a set
 * guarded by a mutex; questions from other threads read that set instead of touching the store.
 * The load-all hook runs on the UI thread directly, or is posted there. startIconStore resumes the
 * icon thread and applies the settings before it installs the hooks.
 */
#include "xlib/ui/icons/icon_hooks.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>
#include <set>
#include <string>

#include "platform/reflection/class_registry.h"
#include "platform/text/no_destructor.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/identity/txinfo.h"
#include "xlib/ui/icons/icon_thread.h"
#include "xlib/ui/icons/txicons.h"
#include "xlib/ui/icons/txiconscfg.h"

namespace kq::ui {

namespace {

// The names the "xlib" store gave a record for, for questions from other threads.
struct KnownIcons {
    std::mutex mutex;
    std::set<std::string> names;
};

KnownIcons& known() {
    static kq::NoDestructor<KnownIcons> k;
    return *k;
}

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool hasIcon(const std::string& name) {
    KnownIcons& k = known();
    // Off the UI thread only names the store has already answered for count, so an icon nobody
    // asked about on the UI thread answers false.
    if (!onUiThread()) {
        std::lock_guard lock(k.mutex);
        return k.names.count(name) != 0;
    }
    txIcons* store = xlIcons();
    const bool has = store && store->GetIcon(name);
    if (has) {
        std::lock_guard lock(k.mutex);
        k.names.insert(name);
    }
    return has;
}

void loadAll() {
    if (txIcons* store = xlIcons()) store->GetAllIcons();
}

}  // namespace

void installIconStoreHooks() {
    kq::services::setInfoIconHooks({hasIcon, [] {
                                        if (onUiThread()) {
                                            loadAll();
                                        } else {
                                            kq::core::postToUi(loadAll);
                                        }
                                    }});
}

void removeIconStoreHooks() {
    kq::services::setInfoIconHooks({});
    KnownIcons& k = known();
    std::lock_guard lock(k.mutex);
    k.names.clear();
}

void startIconStore() {
    resumeIconThread();
    kq::refl::classRegistry().add<txIconsCFG>();
    txIconsCFG settings;
    settings.Load();
    settings.apply();
    installIconStoreHooks();
}

bool stopIconStore(std::chrono::milliseconds bound) {
    // The hooks go first, so no question reaches the store while it is being freed.
    removeIconStoreHooks();
    freeXlIcons();
    return stopIconThread(bound);
}

}  // namespace kq::ui
