#pragma once

// The system facts the log broker receives in the info text, one object per process.
//
// Choices made where the facts leave room, once for every reader of them:
// - The choices of the Linux sources live with them in platform/sysinfo/network_info.h and are
//   taken as they are: the MAC text form ("02-FC-00-00-00-01", empty for an all-zero
//   address), the loopback interface is no adapter (kLoopbackIsAdapter), the address list
//   behind DeviceIP and DeviceIPs is IPv4 only, and Linux's operstate maps onto the Windows
//   operating numbers (kOperNonOperational .. kOperOperational) that tLogNetCard::Status reads.
// - DeviceName and DeviceHostName are both the host name; DeviceOS is kOsFamily ("Linux").
// - AppVer is build + " - " + version, both from the build's generated version header
//   (platform/sysinfo/kq_version.h): kBuildText and kVersionText ("1.0.0.7").
// - DeviceOSVersion is os-release NAME + " - " + VARIANT + " - " + VERSION; DeviceModel is the
//   DMI product name + " - " + board name; absent DMI leaves " - ".
// - DeviceMAC is the MAC of the adapter that carries the default route (or DeviceIP), else of
//   the first adapter that is up (kq::sysinfo::selectDeviceMac), not simply the first MAC: the
//   first interface is often a virtual one that is down.
// - With no address (or no MAC) the first-entry facts DeviceIP and DeviceMAC read
//   kNoFirstEntry, the message of the failed read of the first list entry.
// - DevPlatform stays "FMX": the log viewer groups clients by it.
// - DeviceBattery, DeviceCPU, DeviceID, DeviceMemory and DeviceMemoryFree have no source and
//   stay empty or 0.

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/sysinfo/sysinfo_fwd.h"
#include "platform/sysinfo/system_facts.h"
#include "xlib/loginfo/tlognetcard.h"
#include "xlib/settings/ao_object_list.h"

class tLogInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString AppEXE READ AppEXE WRITE setAppEXE)
    Q_PROPERTY(QString AppName READ AppName WRITE setAppName)
    Q_PROPERTY(QString AppVer READ AppVer WRITE setAppVer)
    Q_PROPERTY(QString Custom1 READ Custom1 WRITE setCustom1)
    Q_PROPERTY(QString Custom2 READ Custom2 WRITE setCustom2)
    Q_PROPERTY(QString DeviceBattery READ DeviceBattery WRITE setDeviceBattery)
    Q_PROPERTY(QString DeviceCPU READ DeviceCPU WRITE setDeviceCPU)
    Q_PROPERTY(int DeviceHeight READ DeviceHeight WRITE setDeviceHeight)
    Q_PROPERTY(QString DeviceHostName READ DeviceHostName WRITE setDeviceHostName)
    Q_PROPERTY(QString DeviceID READ DeviceID WRITE setDeviceID)
    Q_PROPERTY(QString DeviceIP READ DeviceIP WRITE setDeviceIP)
    Q_PROPERTY(QString DeviceIPs READ DeviceIPs WRITE setDeviceIPs)
    Q_PROPERTY(QString DeviceMAC READ DeviceMAC WRITE setDeviceMAC)
    Q_PROPERTY(qint64 DeviceMemory READ DeviceMemory WRITE setDeviceMemory)
    Q_PROPERTY(qint64 DeviceMemoryFree READ DeviceMemoryFree WRITE setDeviceMemoryFree)
    Q_PROPERTY(QString DeviceModel READ DeviceModel WRITE setDeviceModel)
    Q_PROPERTY(QString DeviceName READ DeviceName WRITE setDeviceName)
    Q_PROPERTY(QString DeviceOS READ DeviceOS WRITE setDeviceOS)
    Q_PROPERTY(QString DeviceOSVersion READ DeviceOSVersion WRITE setDeviceOSVersion)
    Q_PROPERTY(QString DeviceScale READ DeviceScale WRITE setDeviceScale)
    Q_PROPERTY(int DeviceScreenCount READ DeviceScreenCount WRITE setDeviceScreenCount)
    Q_PROPERTY(QString DeviceScreenSize READ DeviceScreenSize WRITE setDeviceScreenSize)
    Q_PROPERTY(QString DeviceUser READ DeviceUser WRITE setDeviceUser)
    Q_PROPERTY(QString DeviceVendor READ DeviceVendor WRITE setDeviceVendor)
    Q_PROPERTY(int DeviceWidth READ DeviceWidth WRITE setDeviceWidth)
    Q_PROPERTY(QString DevPlatform READ DevPlatform WRITE setDevPlatform)
    Q_PROPERTY(taObjectList<tLogNetCard>* NetCards READ GetNetCards)

public:
    // What DeviceIP and DeviceMAC read when the list has no first entry.
    static constexpr const char* kNoFirstEntry = "List index out of bounds (0)";

    // Read mode: every fact is a plain field, to be filled from another machine's JSON
    // (xjtoObject); NetCards is an empty owning list.
    tLogInfo();
    // Live mode over `source` (the running machine when null): reading a fact reads the
    // machine and keeps the value; nothing is gathered until GetInfo.
    static std::unique_ptr<tLogInfo> createAndGet(
        std::shared_ptr<const kq::sysinfo::SystemSource> source = nullptr);
    ~tLogInfo() override;

    // Refreshes the network, operating-system and DMI facts, then rebuilds json (every fact
    // read once) and SL (one "name=value" line per fact but NetCards, in json's member order,
    // double quotes removed). A failure is kept in ParseError and leaves gotinfo false.
    // Runs the JSON writer, so it must not overlap another JSON operation.
    void GetInfo();
    // GetInfo unless it has already completed.
    void GetInfoIf();

    // Live mode: a new list of the machine's adapters at every call (the previous list is
    // freed then). Read mode: the list the reader filled.
    taObjectList<tLogNetCard>* GetNetCards() const;
    // The last screen marked primary; a zero-size one when none is (or in read mode).
    kq::sysinfo::ScreenInfo GetPrimaryDisplay() const;
    // The machine's IP address list, as DeviceIPs joins it.
    std::vector<std::string> IPsAsList() const;
    // Reads the text output of a BSD/macOS ifconfig into adapter records (see the .cpp).
    std::unique_ptr<taObjectList<tLogNetCard>> ParseIFConfig(const std::string& s) const;

    bool ReadMode() const { return !source_; }
    const std::string& json() const { return json_; }
    const std::vector<std::string>& SL() const { return SL_; }
    const std::string& ParseError() const { return ParseError_; }
    bool gotinfo() const { return gotinfo_; }

    QString AppEXE() const;
    QString AppName() const;
    QString AppVer() const;
    QString Custom1() const { return f_.Custom1; }
    QString Custom2() const { return f_.Custom2; }
    QString DeviceBattery() const;
    QString DeviceCPU() const;
    int DeviceHeight() const;
    QString DeviceHostName() const;
    QString DeviceID() const;
    QString DeviceIP() const;
    QString DeviceIPs() const;
    QString DeviceMAC() const;
    qint64 DeviceMemory() const;
    qint64 DeviceMemoryFree() const;
    QString DeviceModel() const;
    QString DeviceName() const;
    QString DeviceOS() const;
    QString DeviceOSVersion() const;
    QString DeviceScale() const;
    int DeviceScreenCount() const;
    QString DeviceScreenSize() const;
    QString DeviceUser() const;
    QString DeviceVendor() const;
    int DeviceWidth() const;
    QString DevPlatform() const;

    void setAppEXE(const QString& v) { f_.AppEXE = v; }
    void setAppName(const QString& v) { f_.AppName = v; }
    void setAppVer(const QString& v) { f_.AppVer = v; }
    void setCustom1(const QString& v) { f_.Custom1 = v; }
    void setCustom2(const QString& v) { f_.Custom2 = v; }
    void setDeviceBattery(const QString& v) { f_.DeviceBattery = v; }
    void setDeviceCPU(const QString& v) { f_.DeviceCPU = v; }
    void setDeviceHeight(int v) { f_.DeviceHeight = v; }
    void setDeviceHostName(const QString& v) { f_.DeviceHostName = v; }
    void setDeviceID(const QString& v) { f_.DeviceID = v; }
    void setDeviceIP(const QString& v) { f_.DeviceIP = v; }
    void setDeviceIPs(const QString& v) { f_.DeviceIPs = v; }
    void setDeviceMAC(const QString& v) { f_.DeviceMAC = v; }
    void setDeviceMemory(qint64 v) { f_.DeviceMemory = v; }
    void setDeviceMemoryFree(qint64 v) { f_.DeviceMemoryFree = v; }
    void setDeviceModel(const QString& v) { f_.DeviceModel = v; }
    void setDeviceName(const QString& v) { f_.DeviceName = v; }
    void setDeviceOS(const QString& v) { f_.DeviceOS = v; }
    void setDeviceOSVersion(const QString& v) { f_.DeviceOSVersion = v; }
    void setDeviceScale(const QString& v) { f_.DeviceScale = v; }
    void setDeviceScreenCount(int v) { f_.DeviceScreenCount = v; }
    void setDeviceScreenSize(const QString& v) { f_.DeviceScreenSize = v; }
    void setDeviceUser(const QString& v) { f_.DeviceUser = v; }
    void setDeviceVendor(const QString& v) { f_.DeviceVendor = v; }
    void setDeviceWidth(int v) { f_.DeviceWidth = v; }
    void setDevPlatform(const QString& v) { f_.DevPlatform = v; }

private:
    struct Facts {
        QString AppEXE, AppName, AppVer, Custom1, Custom2, DeviceBattery, DeviceCPU;
        int DeviceHeight = 0;
        QString DeviceHostName, DeviceID, DeviceIP, DeviceIPs, DeviceMAC;
        qint64 DeviceMemory = 0, DeviceMemoryFree = 0;
        QString DeviceModel, DeviceName, DeviceOS, DeviceOSVersion, DeviceScale;
        int DeviceScreenCount = 0;
        QString DeviceScreenSize, DeviceUser, DeviceVendor;
        int DeviceWidth = 0;
        QString DevPlatform;
    };
    // What GetInfo refreshes; the facts that hang on it show the last refresh.
    struct Components {
        kq::sysinfo::OsInfo os;
        kq::sysinfo::DmiInfo dmi;
        kq::sysinfo::NetworkInfo network;
    };

    explicit tLogInfo(std::shared_ptr<const kq::sysinfo::SystemSource> source);
    // Live mode: stores read() in `field` and answers it; read mode: answers `field`.
    template <class T, class Read>
    T kept(T& field, Read read) const;
    void refreshComponents();
    void rebuildLines();

    std::shared_ptr<const kq::sysinfo::SystemSource> source_;  // null in read mode
    Components components_;
    mutable Facts f_;
    mutable std::unique_ptr<taObjectList<tLogNetCard>> netCards_;
    std::string json_;
    std::vector<std::string> SL_;
    std::string ParseError_;
    bool gotinfo_ = false;
};
