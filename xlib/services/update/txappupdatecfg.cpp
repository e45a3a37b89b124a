/*
 * Stores the self-update settings and the record of the last applied update. Each accessor reads
 * or writes one member of Fields through fields_, taking the lock for that one access only. The
 * setters of LogEnable and CheckInterval store the value, fetch the linked update thread under the
 * same lock, and pass the value to that thread after the lock is released. Save marks the calling
 * thread so that Server gives the unmasked URI only to the serialisation that Save starts.
 * SetUpdated, UndoUpdate and SetRefused change their fields and then save.
 */
#include "xlib/services/update/txappupdatecfg.h"

#include <QFile>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/files/bounded_file.h"
#include "platform/rest/rest_client.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/identity/app_process.h"
#include "xlib/services/update/service_uri.h"
#include "xlib/settings/settings_text.h"
#include "zorv/client/tlogtest.h"

// lastVersion_ is a const pointer, so it is made here once and never replaced, and the LastVersion
// property always points at the same object.
txAppUpdateCFG::txAppUpdateCFG() : lastVersion_(std::make_unique<txSavedVerInfo>()) {}

txAppUpdateCFG::~txAppUpdateCFG() = default;

bool txAppUpdateCFG::Enabled() const {
    return fields_.read(&Fields::enabled);
}

void txAppUpdateCFG::setEnabled(bool value) {
    fields_.write(&Fields::enabled, value);
}

bool txAppUpdateCFG::Auto() const {
    return fields_.read(&Fields::autoUpdate);
}

void txAppUpdateCFG::setAuto(bool value) {
    fields_.write(&Fields::autoUpdate, value);
}

bool txAppUpdateCFG::WasUpdated() const {
    return fields_.read(&Fields::wasUpdated);
}

void txAppUpdateCFG::setWasUpdated(bool value) {
    fields_.write(&Fields::wasUpdated, value);
}

std::string txAppUpdateCFG::RestartParams() const {
    return fields_.read(&Fields::restartParams);
}

void txAppUpdateCFG::setRestartParams(const std::string& value) {
    fields_.write(&Fields::restartParams, value);
}

bool txAppUpdateCFG::LogEnable() const {
    return fields_.read(&Fields::logEnable);
}

void txAppUpdateCFG::setLogEnable(bool value) {
    // The link is read under the same lock as the write but called after the lock is released, so
    // the update thread's setter never runs while fields_ is locked.
    kq::services::AppUpdateLink* thread = fields_.with([value](Fields& f) {
        f.logEnable = value;
        return f.au;
    });
    if (thread) thread->setLogEnable(value);
}

int txAppUpdateCFG::CheckInterval() const {
    return fields_.read(&Fields::checkInterval);
}

void txAppUpdateCFG::setCheckInterval(int value) {
    // Same order as setLogEnable: store the value, take the link, then call the link unlocked.
    kq::services::AppUpdateLink* thread = fields_.with([value](Fields& f) {
        f.checkInterval = value;
        return f.au;
    });
    if (thread) thread->setCheckInterval(value);
}

bool txAppUpdateCFG::CopyParams() const {
    return fields_.read(&Fields::copyParams);
}

void txAppUpdateCFG::setCopyParams(bool value) {
    fields_.write(&Fields::copyParams, value);
}

std::string txAppUpdateCFG::Server() const {
    // The file keeps the URI whole; everything else that reads the property (log records, the
    // version window) sees its credentials masked.
    return fields_.with([](const Fields& f) {
        // A default thread id never equals a running thread's id, so outside Save every reader
        // gets the masked form.
        if (f.savingThread == std::this_thread::get_id()) return f.server;
        return kq::services::maskUriCredentials(f.server);
    });
}

// Reads the field directly and bypasses the masking in Server, for callers that need the
// credentials.
std::string txAppUpdateCFG::serviceUri() const {
    return fields_.read(&Fields::server);
}

bool txAppUpdateCFG::Save() {
    // savingThread is set and cleared in separate locked writes, and TAO::Save runs without the
    // lock held, so its reads of Server can take the lock themselves.
    fields_.write(&Fields::savingThread, std::this_thread::get_id());
    const bool saved = TAO::Save();
    fields_.write(&Fields::savingThread, std::thread::id{});
    return saved;
}

void txAppUpdateCFG::setServer(const std::string& value) {
    fields_.with([&value](Fields& f) {
        // The masked text written back (an edit of the version window left as it was) keeps
        // the credentials it stands for.
        if (value != f.server && value == kq::services::maskUriCredentials(f.server)) return;
        f.server = value;
    });
}

TDateTime txAppUpdateCFG::UpdateTime() const {
    return fields_.read(&Fields::updateTime);
}

void txAppUpdateCFG::setUpdateTime(TDateTime value) {
    fields_.write(&Fields::updateTime, value);
}

TDateTime txAppUpdateCFG::RefusedTime() const {
    return fields_.read(&Fields::refusedTime);
}

void txAppUpdateCFG::setRefusedTime(TDateTime value) {
    fields_.write(&Fields::refusedTime, value);
}

qint64 txAppUpdateCFG::RefusedSize() const {
    return fields_.read(&Fields::refusedSize);
}

void txAppUpdateCFG::setRefusedSize(qint64 value) {
    fields_.write(&Fields::refusedSize, value);
}

bool txAppUpdateCFG::RestartTrial() const {
    return fields_.read(&Fields::restartTrial);
}

void txAppUpdateCFG::setRestartTrial(bool value) {
    fields_.write(&Fields::restartTrial, value);
}

TDateTime txAppUpdateCFG::LastCheck() const {
    // The link is read under the lock and called after the lock is released.
    kq::services::AppUpdateLink* thread = link();
    return thread ? thread->lastCheck() : TDateTime{};
}

std::string txAppUpdateCFG::LastResult() const {
    kq::services::AppUpdateLink* thread = link();
    return thread ? thread->LastResult() : std::string("Not connected to uppdate object");
}

std::string txAppUpdateCFG::Error() const {
    kq::services::AppUpdateLink* thread = link();
    return thread ? thread->error() : std::string("Not connected to update object");
}

std::string txAppUpdateCFG::TempParam() const {
    return fields_.read(&Fields::tempParam);
}

void txAppUpdateCFG::setTempParam(const std::string& value) {
    fields_.write(&Fields::tempParam, value);
}

txVerInfo& txAppUpdateCFG::ThisVersion() {
    // The lambda returns a reference that outlives the lock. It stays valid until setThisVersion
    // moves in a new pointer and destroys the old object.
    return fields_.with([](Fields& f) -> txVerInfo& {
        if (!f.thisVersion) {
            f.thisVersion =
                std::make_unique<txVerInfo>(kq::services::currentProcess(0, nullptr).exePath);
        }
        return *f.thisVersion;
    });
}

void txAppUpdateCFG::setThisVersion(std::unique_ptr<txVerInfo> version) {
    fields_.write(&Fields::thisVersion, std::move(version));
}

txAppUpdate* txAppUpdateCFG::AU() const {
    kq::services::AppUpdateLink* thread = link();
    return thread ? thread->updateThread() : nullptr;
}

void txAppUpdateCFG::setAU(kq::services::AppUpdateLink* thread) {
    fields_.write(&Fields::au, thread);
}

bool txAppUpdateCFG::SetUpdated(TDateTime when) {
    setWasUpdated(true);
    setUpdateTime(when);
    return SaveLast();
}

bool txAppUpdateCFG::UndoUpdate(bool keepUpdateTime) {
    // All three fields change under one lock, so a reader never sees WasUpdated cleared while
    // RestartTrial is still set.
    fields_.with([keepUpdateTime](Fields& f) {
        f.wasUpdated = false;
        f.restartTrial = false;
        if (!keepUpdateTime) f.updateTime = TDateTime{};
    });
    return Save();
}

bool txAppUpdateCFG::SetRefused(TDateTime serverTime, qint64 size) {
    // Time and size are written together, so WasRefused never pairs a new time with an old size.
    fields_.with([serverTime, size](Fields& f) {
        f.refusedTime = serverTime;
        f.refusedSize = size;
    });
    return Save();
}

bool txAppUpdateCFG::WasRefused(TDateTime serverTime, qint64 size) const {
    return fields_.with([serverTime, size](const Fields& f) {
        // A default RefusedTime means nothing was refused. Otherwise the size must be equal, and
        // the two times are compared through kq::services::dayMs of each rather than as TDateTime
        // values.
        return f.refusedTime != TDateTime{} && f.refusedSize == size &&
               kq::services::dayMs(f.refusedTime) == kq::services::dayMs(serverTime);
    });
}

bool txAppUpdateCFG::SaveLast() {
    // The snapshot comes before the save so the file carries the new LastVersion; ThisVersion may
    // build its txVerInfo during this call.
    lastVersion_->AssignFrom(ThisVersion());
    return Save();
}

std::string txAppUpdateCFG::oddCheckInterval() {
    // Load has refused anything but a regular file of a settings file's size already.
    const kq::files::FileRead file = kq::files::readRegularFile(
        QFile::encodeName(getfn()).toStdString(), kq::settings::kMaxSettingsFileBytes);
    // An unreadable file gives empty text, the same answer as a value that fits.
    if (!file.ok()) return {};
    const std::string& text = file.bytes;
    nlohmann::json settings;
    try {
        // Any parse exception also gives empty text, so only a parsed object that has the key can
        // report a value.
        settings = kq::rest::parseBounded(text, "settings", 64, 64u * 1024u);
    } catch (const std::exception&) {
        return {};  // not read as settings either
    }
    if (!settings.is_object() || !settings.contains("CheckInterval")) return {};
    const nlohmann::json& value = settings["CheckInterval"];
    // Integers are checked by sign: an unsigned one needs only the upper bound, a signed one needs
    // both bounds. Example: 99999999999 exceeds 2147483647 (the maximum of a 32-bit int) and is
    // dumped; 60000 fits and gives empty text.
    if (value.is_number_integer()) {
        const bool fits = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                              : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                    value.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (fits) return {};
    }
    // Every value that is not an integer comes back as its JSON text: 3.7 gives "3.7", null gives
    // "null", and a string gives its quoted form.
    return value.dump();
}
