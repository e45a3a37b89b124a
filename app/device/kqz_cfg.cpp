#include "app/device/kqz_cfg.h"

#include "app/device/device_host.h"
#include "zorv/client/tlogtest.h"

tKQZCFG::tKQZCFG() = default;

bool tKQZCFG::Load() {
    const int before = port();
    const QString hostBefore = host();
    const bool loaded = TAO::Load();
    const int read = port();
    if (read < kMinPort || read > kMaxPort) {
        kq::log::zorvOf(*this).error("port", QString::number(read) +
                                                 " is not a TCP port (1..65535); " +
                                                 QString::number(before) + " is kept");
        setport(before);
    }
    const QString readHost = host();
    const kq::device::DeviceHost checked = kq::device::checkDeviceHost(readHost);
    if (!checked.problem.isEmpty()) {
        kq::log::zorvOf(*this).error("host", '"' + readHost + "\" is " + checked.problem + "; \"" +
                                                 hostBefore + "\" is kept");
        sethost(hostBefore);
    } else if (checked.host != readHost) {
        sethost(checked.host);
    }
    return loaded;
}

void tKQZCFG::assign(const tKQZCFG& from) {
    if (&from == this) return;
    // All at once: a poller reading host and port never sees one old and one new.
    std::scoped_lock lock(mutex_, from.mutex_);
    host_ = from.host_;
    port_ = from.port_;
    name_ = from.name_;
    enablePolling_ = from.enablePolling_;
    pollMS_ = from.pollMS_;
}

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
    if (value < 0) {
        kq::log::zorvOf(*this).warn("PollMS", QString::number(value) +
                                                  " is negative; the default " +
                                                  QString::number(kDefaultPollMS) + " is used");
        value = kDefaultPollMS;
    }
    std::lock_guard lock(mutex_);
    pollMS_ = value;
}

QString tKQZCFG::BaseURL() const {
    std::lock_guard lock(mutex_);
    // The host goes into the URL unchanged; the port in decimal.
    return "http://" + host_ + ':' + QString::number(port_) + '/';
}
