#pragma once

#include <QString>
#include <string>

#include "platform/reflection/tdatetime.h"
#include "xlib/settings/ao_object_list.h"
#include "xlib/settings/tao.h"

// Shaped like the switch settings; declared out of order so the file shows the sorted order.
class tSwitchCFG : public TAO {
    Q_OBJECT
    Q_PROPERTY(int port MEMBER port)
    Q_PROPERTY(int PollMS MEMBER PollMS)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(std::string host MEMBER host)
    Q_PROPERTY(bool EnablePolling MEMBER EnablePolling)

public:
    tSwitchCFG() = default;
    int port = 4747;
    int PollMS = 500;
    QString name;
    std::string host = "127.0.0.1";
    bool EnablePolling = true;
};

// A nested settings object with a date-time.
class tVersionInfo : public TAO {
    Q_OBJECT
    Q_PROPERTY(int Major MEMBER Major)
    Q_PROPERTY(TDateTime Released MEMBER Released)

public:
    tVersionInfo() = default;
    int Major = 1;
    TDateTime Released{45000.5};
};

// An item of an owning list; its constructor default must reach items missing a member.
class tFileRecord : public TAO {
    Q_OBJECT
    Q_PROPERTY(QString Path MEMBER Path)
    Q_PROPERTY(qint64 Size MEMBER Size)

public:
    tFileRecord() = default;
    QString Path;
    qint64 Size = -1;
};

// Owner of a nested object and an owning list, both created with it.
class tUpdateCFG : public TAO {
    Q_OBJECT
    Q_PROPERTY(QString Channel MEMBER Channel)
    Q_PROPERTY(TDateTime LastCheck MEMBER LastCheck)
    Q_PROPERTY(tVersionInfo* Version READ Version)
    Q_PROPERTY(taObjectList<tFileRecord>* Files READ Files)

public:
    tUpdateCFG() = default;
    tVersionInfo* Version() { return &version_; }
    taObjectList<tFileRecord>* Files() { return &files_; }

    QString Channel = "stable";
    TDateTime LastCheck{0.0};

private:
    tVersionInfo version_;
    taObjectList<tFileRecord> files_;
};

// Holds itself: writing it never ends on its own, so the writer stops it with an error.
class tSelfHeld : public TAO {
    Q_OBJECT
    Q_PROPERTY(tSelfHeld* Self READ Self)

public:
    tSelfHeld() = default;
    tSelfHeld* Self() { return this; }
};

// Counts its AfterCreate calls and records the defaults it saw then.
class tCreatedRecord : public tFileRecord {
    Q_OBJECT

public:
    tCreatedRecord() = default;
    void AfterCreate() override {
        ++afterCreates;
        sizeAtCreate = Size;
    }
    int afterCreates = 0;
    qint64 sizeAtCreate = 0;
};

// A list of them.
class tCreatedList : public TAO {
    Q_OBJECT
    Q_PROPERTY(taObjectList<tCreatedRecord>* Records READ Records)

public:
    taObjectList<tCreatedRecord>* Records() { return &records_; }

private:
    taObjectList<tCreatedRecord> records_;
};
