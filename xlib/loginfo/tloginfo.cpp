/*
 * Gives tLogInfo two modes: with a source, each fact getter reads the machine and stores the value
 * in its field through kept; without one, getters answer what the setters stored. GetInfo first
 * refreshes the OS, DMI and network components, then serialises the object with xj, which reads
 * each fact, and then rebuilds SL by parsing that JSON. A failure in any step lands in ParseError
 * and leaves gotinfo as it was. Facts built on components_ show the last refresh, while host, user
 * and screen facts read the source at every call.
 */
#include "xlib/loginfo/tloginfo.h"

#include <QFileInfo>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/sysinfo/kq_version.h"
#include "platform/sysinfo/live_system_source.h"
#include "platform/sysinfo/system_source.h"
#include "xlib/json/tokens/json_number.h"
#include "xlib/settings/xj.h"
#include "zorv/client/comma_text.h"

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QString number(double value) {
    std::string out;
    kq::json::AppendDouble(out, value);
    return q(out);
}

// An empty list answers kNoFirstEntry rather than an empty string, so DeviceIP reads that text on
// a machine with no address.
QString firstEntry(const std::vector<std::string>& list) {
    return list.empty() ? QString::fromLatin1(tLogInfo::kNoFirstEntry) : q(list.front());
}

// One info-text line from a JSON member; false for a value with no text form.
bool memberLine(const std::string& name, const nlohmann::ordered_json& value, std::string& line) {
    // Null gives "name=" with empty text; arrays and objects such as NetCards return false and
    // yield no line. Every double quote is then removed, including quotes inside the name or a
    // string value.
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
    } else if (value.is_number() || value.is_boolean()) {
        text = value.dump();
    } else if (!value.is_null()) {
        return false;
    }
    line = name + "=" + text;
    std::erase(line, '"');
    return true;
}

}  // namespace

tLogInfo::tLogInfo() : tLogInfo(nullptr) {}

tLogInfo::tLogInfo(std::shared_ptr<const kq::sysinfo::SystemSource> source)
    : source_(std::move(source)) {
    // Only read mode owns a list from the start; live mode leaves netCards_ null until GetNetCards
    // builds one.
    if (!source_) netCards_ = std::make_unique<taObjectList<tLogNetCard>>();
}

std::unique_ptr<tLogInfo> tLogInfo::createAndGet(
    std::shared_ptr<const kq::sysinfo::SystemSource> source) {
    // A null source is replaced here, so objects made by createAndGet are always live; only the
    // default constructor gives read mode.
    if (!source) source = std::make_shared<kq::sysinfo::LiveSystemSource>();
    return std::unique_ptr<tLogInfo>(new tLogInfo(std::move(source)));
}

tLogInfo::~tLogInfo() = default;

template <class T, class Read>
T tLogInfo::kept(T& field, Read read) const {
    // In read mode `read` never runs, so the lambdas that dereference source_ run only when it is
    // set; in live mode a value set through a setter is overwritten at the next read.
    if (source_) field = read();
    return field;
}

void tLogInfo::GetInfo() {
    // Cleared first, so a success after a failure clears the old error.
    ParseError_.clear();
    try {
        refreshComponents();
        // Components are refreshed before xj so the JSON shows this refresh, and rebuildLines
        // parses json_, so it must follow xj.
        json_ = xj(this, true);
        rebuildLines();
        gotinfo_ = true;
    } catch (const std::exception& e) {
        ParseError_ = e.what();
    } catch (...) {
        ParseError_ = "unknown failure";
    }
}

void tLogInfo::GetInfoIf() {
    if (!gotinfo_) GetInfo();
}

void tLogInfo::refreshComponents() {
    if (!source_) return;
    // Each source answers empty facts rather than failing; a failure keeps what was there.
    try {
        components_.dmi = source_->dmi();
    } catch (...) {
    }
    try {
        components_.network = source_->network();
    } catch (...) {
    }
    try {
        components_.os = source_->os();
    } catch (...) {
    }
}

void tLogInfo::rebuildLines() {
    SL_.clear();
    // A parse error propagates to GetInfo's catch, leaving SL_ empty because it was cleared above.
    const auto document = nlohmann::ordered_json::parse(json_);
    if (!document.is_object()) throw std::runtime_error("the facts are not a JSON object");
    for (const auto& [name, value] : document.items()) {
        std::string line;
        if (memberLine(name, value, line)) SL_.push_back(std::move(line));
    }
}

taObjectList<tLogNetCard>* tLogInfo::GetNetCards() const {
    // The list is rebuilt from components_, so it reflects the last GetInfo; replacing netCards_
    // frees the list an earlier call returned.
    if (!source_) return netCards_.get();
    auto cards = std::make_unique<taObjectList<tLogNetCard>>();
    for (const auto& adapter : components_.network.adapters)
        cards->add()->fromAdapter(adapter, components_.network);
    netCards_ = std::move(cards);
    return netCards_.get();
}

kq::sysinfo::ScreenInfo tLogInfo::GetPrimaryDisplay() const {
    kq::sysinfo::ScreenInfo primary;
    if (!source_) return primary;
    // The loop does not stop at a match, so the last screen marked primary wins.
    for (const auto& screen : source_->screens())
        if (screen.primary) primary = screen;
    return primary;
}

std::vector<std::string> tLogInfo::IPsAsList() const {
    return kq::sysinfo::ipv4Addresses(components_.network);
}

QString tLogInfo::AppEXE() const {
    return kept(f_.AppEXE, [&] { return QFileInfo(q(source_->executablePath())).fileName(); });
}

QString tLogInfo::AppName() const {
    return kept(f_.AppName,
                [&] { return QFileInfo(q(source_->executablePath())).completeBaseName(); });
}

QString tLogInfo::AppVer() const {
    return kept(f_.AppVer, [] {
        return QString::fromLatin1(kq::sysinfo::kBuildText) + QStringLiteral(" - ") +
               QString::fromLatin1(kq::sysinfo::kVersionText);
    });
}

QString tLogInfo::DeviceBattery() const {
    return kept(f_.DeviceBattery, [] { return QString(); });
}

QString tLogInfo::DeviceCPU() const {
    // Live mode always answers empty without storing anything; only read mode answers the field.
    return source_ ? QString() : f_.DeviceCPU;
}

int tLogInfo::DeviceHeight() const {
    return kept(f_.DeviceHeight, [&] { return static_cast<int>(GetPrimaryDisplay().height); });
}

QString tLogInfo::DeviceHostName() const {
    return kept(f_.DeviceHostName, [&] { return q(source_->hostName()); });
}

QString tLogInfo::DeviceID() const {
    return kept(f_.DeviceID, [] { return QString(); });
}

QString tLogInfo::DeviceIP() const {
    return kept(f_.DeviceIP, [&] { return firstEntry(IPsAsList()); });
}

QString tLogInfo::DeviceIPs() const {
    return kept(f_.DeviceIPs, [&] { return q(kq::log::CommaText(IPsAsList())); });
}

QString tLogInfo::DeviceMAC() const {
    return kept(f_.DeviceMAC, [&] {
        const std::string& mac = components_.network.deviceMac;
        return mac.empty() ? QString::fromLatin1(kNoFirstEntry) : q(mac);
    });
}

qint64 tLogInfo::DeviceMemory() const {
    return source_ ? 0 : f_.DeviceMemory;
}

qint64 tLogInfo::DeviceMemoryFree() const {
    return source_ ? 0 : f_.DeviceMemoryFree;
}

QString tLogInfo::DeviceModel() const {
    return kept(f_.DeviceModel, [&] {
        // Empty DMI names still leave the " - " separator.
        return q(components_.dmi.productName) + QStringLiteral(" - ") +
               q(components_.dmi.boardName);
    });
}

QString tLogInfo::DeviceName() const {
    return kept(f_.DeviceName, [&] { return q(source_->hostName()); });
}

QString tLogInfo::DeviceOS() const {
    return kept(f_.DeviceOS, [] { return QString::fromLatin1(kq::sysinfo::kOsFamily); });
}

QString tLogInfo::DeviceOSVersion() const {
    return kept(f_.DeviceOSVersion, [&] {
        const auto& os = components_.os;
        return q(os.name) + QStringLiteral(" - ") + q(os.edition) + QStringLiteral(" - ") +
               q(os.version);
    });
}

QString tLogInfo::DeviceScale() const {
    return kept(f_.DeviceScale, [&] { return number(GetPrimaryDisplay().scale); });
}

int tLogInfo::DeviceScreenCount() const {
    return kept(f_.DeviceScreenCount, [&] { return static_cast<int>(source_->screens().size()); });
}

QString tLogInfo::DeviceScreenSize() const {
    return kept(f_.DeviceScreenSize, [&] {
        const auto primary = GetPrimaryDisplay();
        // Width and height are both formatted by number and joined by "x".
        return number(primary.width) + QLatin1Char('x') + number(primary.height);
    });
}

QString tLogInfo::DeviceUser() const {
    return kept(f_.DeviceUser, [&] { return q(source_->userName()); });
}

QString tLogInfo::DeviceVendor() const {
    return kept(f_.DeviceVendor, [&] { return q(components_.dmi.systemVendor); });
}

int tLogInfo::DeviceWidth() const {
    return kept(f_.DeviceWidth, [&] { return static_cast<int>(GetPrimaryDisplay().width); });
}

QString tLogInfo::DevPlatform() const {
    return kept(f_.DevPlatform, [] { return QStringLiteral("FMX"); });
}
