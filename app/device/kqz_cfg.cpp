#include "app/device/kqz_cfg.h"

tKQZCFG::tKQZCFG() = default;

QString tKQZCFG::host() const {
    std::lock_guard lock(mutex_);
    return host_;
}
void tKQZCFG::sethost(const QString& value) {
    std::lock_guard lock(mutex_);
    host_ = value;
}
int tKQZCFG::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}
void tKQZCFG::setport(int value) {
    std::lock_guard lock(mutex_);
    port_ = value;
}
QString tKQZCFG::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}
void tKQZCFG::setname(const QString& value) {
    std::lock_guard lock(mutex_);
    name_ = value;
}
bool tKQZCFG::EnablePolling() const {
    std::lock_guard lock(mutex_);
    return enablePolling_;
}
void tKQZCFG::setEnablePolling(bool value) {
    std::lock_guard lock(mutex_);
    enablePolling_ = value;
}
int tKQZCFG::PollMS() const {
    std::lock_guard lock(mutex_);
    return pollMS_;
}
void tKQZCFG::setPollMS(int value) {
    std::lock_guard lock(mutex_);
    pollMS_ = value;
}

QString tKQZCFG::BaseURL() const {
    std::lock_guard lock(mutex_);
    // The host goes into the URL unchanged; the port in decimal.
    return "http://" + host_ + ':' + QString::number(port_) + '/';
}
