/*
 * Implements the switch settings' accessors and their load-time checks. Every property reads or
 * writes one field of a Synchronized Fields record, so the UI thread's edits and the poller's
 * reads never meet mid-value. Load lets the base read the file, then puts back the earlier port or
 * host when the value read is rejected. assign and BaseURL work on the whole record under one
 * lock.
 */
#include "app/device/kqz_cfg.h"

#include "app/device/device_host.h"
#include "zorv/client/tlogtest.h"

tKQZCFG::tKQZCFG() = default;

bool tKQZCFG::Load() {
    // The values from before reading are kept so a rejected port or host can be put back; on the
    // first read they are the defaults.
    const int before = port();
    const QString hostBefore = host();
    const bool loaded = TAO::Load();
    const int read = port();
    // Example: a file with port 70000 logs an error and keeps 4747 on a first read.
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
    // The base's result is returned unchanged, so a rejected value does not make Load fail.
    return loaded;
}

void tKQZCFG::assign(const tKQZCFG& from) {
    if (&from == this) return;
    // All at once: a poller reading host and port never sees one old and one new.
    fields_.set(from.fields_.get());
}

QString tKQZCFG::host() const {
    return fields_.read(&Fields::host);
}
void tKQZCFG::sethost(const QString& value) {
    fields_.write(&Fields::host, value);
}
int tKQZCFG::port() const {
    return fields_.read(&Fields::port);
}
void tKQZCFG::setport(int value) {
    fields_.write(&Fields::port, value);
}
QString tKQZCFG::name() const {
    return fields_.read(&Fields::name);
}
void tKQZCFG::setname(const QString& value) {
    fields_.write(&Fields::name, value);
}
bool tKQZCFG::EnablePolling() const {
    return fields_.read(&Fields::enablePolling);
}
void tKQZCFG::setEnablePolling(bool value) {
    fields_.write(&Fields::enablePolling, value);
}
int tKQZCFG::PollMS() const {
    return fields_.read(&Fields::pollMS);
}
void tKQZCFG::setPollMS(int value) {
    if (value < 0) {
        kq::log::zorvOf(*this).warn("PollMS", QString::number(value) +
                                                  " is negative; the default " +
                                                  QString::number(kDefaultPollMS) + " is used");
        value = kDefaultPollMS;
    }
    fields_.write(&Fields::pollMS, value);
}

QString tKQZCFG::BaseURL() const {
    // The host goes into the URL unchanged; the port in decimal.
    return fields_.with(
        [](const Fields& f) { return "http://" + f.host + ':' + QString::number(f.port) + '/'; });
}
