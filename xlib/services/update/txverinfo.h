#pragma once

#include <QObject>
#include <cstdint>
#include <string>

#include "platform/reflection/tdatetime.h"
#include "xlib/settings/tao.h"

// The version of a running build: the version constants it was built with
// (platform/sysinfo/kq_version.h) and the date of its executable file. The constants are read
// when the object is made; the file date is read from the disk each time it is asked.
//
// The file is the one that was at the path when the object was made, also after it has been
// renamed or replaced: the self-update moves the running executable aside and puts the new one
// under its name, and the running build's date must stay the running build's.
class txVerInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool VersionInfoAvailable READ VersionInfoAvailable)
    Q_PROPERTY(std::string CompanyName READ CompanyName)
    Q_PROPERTY(std::string FileDescription READ FileDescription)
    Q_PROPERTY(std::string FileVersion READ FileVersion)
    Q_PROPERTY(std::string InternalName READ InternalName)
    Q_PROPERTY(std::string Copyright READ Copyright)
    Q_PROPERTY(std::string Trademarks READ Trademarks)
    Q_PROPERTY(std::string OriginalFilename READ OriginalFilename)
    Q_PROPERTY(std::string ProductName READ ProductName)
    Q_PROPERTY(std::string ProductVersion READ ProductVersion)
    Q_PROPERTY(std::string Comments READ Comments)
    Q_PROPERTY(ushort MajorVersion READ MajorVersion)
    Q_PROPERTY(ushort MinorVersion READ MinorVersion)
    Q_PROPERTY(ushort Release READ Release)
    Q_PROPERTY(ushort Build READ Build)
    Q_PROPERTY(bool DebugBuild READ DebugBuild)
    Q_PROPERTY(bool PreRelease READ PreRelease)
    Q_PROPERTY(bool PrivateBuild READ PrivateBuild)
    Q_PROPERTY(bool SpecialBuild READ SpecialBuild)
    Q_PROPERTY(TDateTime FileDateTime READ FileDateTime)

public:
    // The ten version texts, in the order StringValue numbers them.
    enum Text {
        kCompanyName,
        kFileDescription,
        kFileVersion,
        kInternalName,
        kCopyright,
        kTrademarks,
        kOriginalFilename,
        kProductName,
        kProductVersion,
        kComments,
        kTextCount
    };

    // The version of this build for the executable at `exePath`.
    explicit txVerInfo(const std::string& exePath);
    ~txVerInfo() override;
    txVerInfo(const txVerInfo&) = delete;
    txVerInfo& operator=(const txVerInfo&) = delete;

    const std::string& exePath() const { return exePath_; }

    // False when the file could not be opened when the object was made (FileDateTime is then 0).
    bool VersionInfoAvailable() const { return fd_ >= 0; }
    const std::string& StringValue(Text which) const { return texts_[which]; }
    const std::string& CompanyName() const { return texts_[kCompanyName]; }
    const std::string& FileDescription() const { return texts_[kFileDescription]; }
    const std::string& FileVersion() const { return texts_[kFileVersion]; }
    const std::string& InternalName() const { return texts_[kInternalName]; }
    const std::string& Copyright() const { return texts_[kCopyright]; }
    const std::string& Trademarks() const { return texts_[kTrademarks]; }
    const std::string& OriginalFilename() const { return texts_[kOriginalFilename]; }
    const std::string& ProductName() const { return texts_[kProductName]; }
    const std::string& ProductVersion() const { return texts_[kProductVersion]; }
    const std::string& Comments() const { return texts_[kComments]; }
    ushort MajorVersion() const { return major_; }
    ushort MinorVersion() const { return minor_; }
    ushort Release() const { return release_; }
    ushort Build() const { return build_; }
    bool DebugBuild() const { return debugBuild_; }
    bool PreRelease() const { return false; }
    bool PrivateBuild() const { return false; }
    bool SpecialBuild() const { return false; }
    // The file's last-write time (local wall-clock time, to the millisecond); 0 when unknown.
    TDateTime FileDateTime() const;

private:
    std::string exePath_;
    int fd_ = -1;  // the file as it was found at exePath_ (O_PATH: no read or write)
    std::string texts_[kTextCount];
    ushort major_ = 0;
    ushort minor_ = 0;
    ushort release_ = 0;
    ushort build_ = 0;
    bool debugBuild_ = false;
};

// A snapshot of a txVerInfo, kept in the update settings as the build that ran before the last
// update ("LastVersion"). Empty, 0 and false until AssignFrom.
class txSavedVerInfo : public TAO {
    Q_OBJECT
    Q_PROPERTY(bool isSet MEMBER isSet)
    Q_PROPERTY(std::string CompanyName MEMBER CompanyName)
    Q_PROPERTY(std::string fileDescription MEMBER fileDescription)
    Q_PROPERTY(std::string FileVersion MEMBER FileVersion)
    Q_PROPERTY(std::string internalname MEMBER internalname)
    Q_PROPERTY(std::string Copyright MEMBER Copyright)
    Q_PROPERTY(std::string Trademarks MEMBER Trademarks)
    Q_PROPERTY(std::string OriginalFileName MEMBER OriginalFileName)
    Q_PROPERTY(std::string ProductName MEMBER ProductName)
    Q_PROPERTY(std::string ProductVersion MEMBER ProductVersion)
    Q_PROPERTY(std::string Comments MEMBER Comments)
    Q_PROPERTY(ushort MajorVersion MEMBER MajorVersion)
    Q_PROPERTY(ushort MinorVersion MEMBER MinorVersion)
    Q_PROPERTY(ushort Release MEMBER Release)
    Q_PROPERTY(ushort build MEMBER build)
    Q_PROPERTY(bool debugBuild MEMBER debugBuild)
    Q_PROPERTY(bool preRelease MEMBER preRelease)
    Q_PROPERTY(bool privateBuild MEMBER privateBuild)
    Q_PROPERTY(bool SpecialBuild MEMBER SpecialBuild)
    Q_PROPERTY(TDateTime FileDateTime MEMBER FileDateTime)

public:
    txSavedVerInfo();

    // Copies the ten texts, the four numbers, the four flags and the file date; sets isSet.
    void AssignFrom(const txVerInfo& aver);

    bool isSet = false;
    std::string CompanyName;
    std::string fileDescription;
    std::string FileVersion;
    std::string internalname;
    std::string Copyright;
    std::string Trademarks;
    std::string OriginalFileName;
    std::string ProductName;
    std::string ProductVersion;
    std::string Comments;
    ushort MajorVersion = 0;
    ushort MinorVersion = 0;
    ushort Release = 0;
    ushort build = 0;
    bool debugBuild = false;
    bool preRelease = false;
    bool privateBuild = false;
    bool SpecialBuild = false;
    TDateTime FileDateTime;
};
