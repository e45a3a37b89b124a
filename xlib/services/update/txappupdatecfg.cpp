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

txAppUpdateCFG::txAppUpdateCFG() : lastVersion_(std::make_unique<txSavedVerInfo>()) {}

txAppUpdateCFG::~txAppUpdateCFG() = default;

bool txAppUpdateCFG::Enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void txAppUpdateCFG::setEnabled(bool value) {
    std::lock_guard lock(mutex_);
    enabled_ = value;
}

bool txAppUpdateCFG::Auto() const {
    std::lock_guard lock(mutex_);
    return auto_;
}

void txAppUpdateCFG::setAuto(bool value) {
    std::lock_guard lock(mutex_);
    auto_ = value;
}

bool txAppUpdateCFG::WasUpdated() const {
    std::lock_guard lock(mutex_);
    return wasUpdated_;
}

void txAppUpdateCFG::setWasUpdated(bool value) {
    std::lock_guard lock(mutex_);
    wasUpdated_ = value;
}

std::string txAppUpdateCFG::RestartParams() const {
    std::lock_guard lock(mutex_);
    return restartParams_;
}

void txAppUpdateCFG::setRestartParams(const std::string& value) {
    std::lock_guard lock(mutex_);
    restartParams_ = value;
}

bool txAppUpdateCFG::LogEnable() const {
    std::lock_guard lock(mutex_);
    return logEnable_;
}

void txAppUpdateCFG::setLogEnable(bool value) {
    kq::services::AppUpdateLink* thread = nullptr;
    {
        std::lock_guard lock(mutex_);
        logEnable_ = value;
        thread = au_;
    }
    if (thread) thread->setLogEnable(value);
}

int txAppUpdateCFG::CheckInterval() const {
    std::lock_guard lock(mutex_);
    return checkInterval_;
}

void txAppUpdateCFG::setCheckInterval(int value) {
    kq::services::AppUpdateLink* thread = nullptr;
    {
        std::lock_guard lock(mutex_);
        checkInterval_ = value;
        thread = au_;
    }
    if (thread) thread->setCheckInterval(value);
}

bool txAppUpdateCFG::CopyParams() const {
    std::lock_guard lock(mutex_);
    return copyParams_;
}

void txAppUpdateCFG::setCopyParams(bool value) {
    std::lock_guard lock(mutex_);
    copyParams_ = value;
}

std::string txAppUpdateCFG::Server() const {
    std::lock_guard lock(mutex_);
    // The file keeps the URI whole; everything else that reads the property (log records, the
    // version window) sees its credentials masked.
    if (savingThread_ == std::this_thread::get_id()) return server_;
    return kq::services::maskUriCredentials(server_);
}

std::string txAppUpdateCFG::serviceUri() const {
    std::lock_guard lock(mutex_);
    return server_;
}

bool txAppUpdateCFG::Save() {
    {
        std::lock_guard lock(mutex_);
        savingThread_ = std::this_thread::get_id();
    }
    const bool saved = TAO::Save();
    std::lock_guard lock(mutex_);
    savingThread_ = {};
    return saved;
}

void txAppUpdateCFG::setServer(const std::string& value) {
    std::lock_guard lock(mutex_);
    // The masked text written back (an edit of the version window left as it was) keeps the
    // credentials it stands for.
    if (value != server_ && value == kq::services::maskUriCredentials(server_)) return;
    server_ = value;
}

TDateTime txAppUpdateCFG::UpdateTime() const {
    std::lock_guard lock(mutex_);
    return updateTime_;
}

void txAppUpdateCFG::setUpdateTime(TDateTime value) {
    std::lock_guard lock(mutex_);
    updateTime_ = value;
}

TDateTime txAppUpdateCFG::RefusedTime() const {
    std::lock_guard lock(mutex_);
    return refusedTime_;
}

void txAppUpdateCFG::setRefusedTime(TDateTime value) {
    std::lock_guard lock(mutex_);
    refusedTime_ = value;
}

qint64 txAppUpdateCFG::RefusedSize() const {
    std::lock_guard lock(mutex_);
    return refusedSize_;
}

void txAppUpdateCFG::setRefusedSize(qint64 value) {
    std::lock_guard lock(mutex_);
    refusedSize_ = value;
}

bool txAppUpdateCFG::RestartTrial() const {
    std::lock_guard lock(mutex_);
    return restartTrial_;
}

void txAppUpdateCFG::setRestartTrial(bool value) {
    std::lock_guard lock(mutex_);
    restartTrial_ = value;
}

TDateTime txAppUpdateCFG::LastCheck() const {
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
    std::lock_guard lock(mutex_);
    return tempParam_;
}

void txAppUpdateCFG::setTempParam(const std::string& value) {
    std::lock_guard lock(mutex_);
    tempParam_ = value;
}

txVerInfo& txAppUpdateCFG::ThisVersion() {
    std::lock_guard lock(mutex_);
    if (!thisVersion_) {
        thisVersion_ =
            std::make_unique<txVerInfo>(kq::services::currentProcess(0, nullptr).exePath);
    }
    return *thisVersion_;
}

void txAppUpdateCFG::setThisVersion(std::unique_ptr<txVerInfo> version) {
    std::lock_guard lock(mutex_);
    thisVersion_ = std::move(version);
}

txAppUpdate* txAppUpdateCFG::AU() const {
    kq::services::AppUpdateLink* thread = link();
    return thread ? thread->updateThread() : nullptr;
}

kq::services::AppUpdateLink* txAppUpdateCFG::link() const {
    std::lock_guard lock(mutex_);
    return au_;
}

void txAppUpdateCFG::setAU(kq::services::AppUpdateLink* thread) {
    std::lock_guard lock(mutex_);
    au_ = thread;
}

bool txAppUpdateCFG::SetUpdated(TDateTime when) {
    setWasUpdated(true);
    setUpdateTime(when);
    return SaveLast();
}

bool txAppUpdateCFG::SetRefused(TDateTime serverTime, qint64 size) {
    {
        std::lock_guard lock(mutex_);
        refusedTime_ = serverTime;
        refusedSize_ = size;
    }
    return Save();
}

bool txAppUpdateCFG::WasRefused(TDateTime serverTime, qint64 size) const {
    std::lock_guard lock(mutex_);
    return refusedTime_ != TDateTime{} && refusedSize_ == size &&
           kq::services::dayMs(refusedTime_) == kq::services::dayMs(serverTime);
}

bool txAppUpdateCFG::SaveLast() {
    lastVersion_->AssignFrom(ThisVersion());
    return Save();
}

std::string txAppUpdateCFG::oddCheckInterval() {
    // Load has refused anything but a regular file of a settings file's size already.
    const kq::files::FileRead file = kq::files::readRegularFile(
        QFile::encodeName(getfn()).toStdString(), kq::settings::kMaxSettingsFileBytes);
    if (!file.ok()) return {};
    const std::string& text = file.bytes;
    nlohmann::json settings;
    try {
        settings = kq::rest::parseBounded(text, "settings", 64, 64u * 1024u);
    } catch (const std::exception&) {
        return {};  // not read as settings either
    }
    if (!settings.is_object() || !settings.contains("CheckInterval")) return {};
    const nlohmann::json& value = settings["CheckInterval"];
    if (value.is_number_integer()) {
        const bool fits = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                              : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                    value.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (fits) return {};
    }
    return value.dump();
}
