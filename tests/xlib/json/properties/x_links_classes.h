#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "platform/reflection/tmethod.h"
#include "x_test_classes.h"
#include "xlib/json/properties/x_persistence_io.h"

// The root object whose published methods event values name; holds an object with events.
class tXPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(TMethod onClick MEMBER onClick)
    Q_PROPERTY(TMethod onLoad MEMBER onLoad)
    Q_PROPERTY(int Width MEMBER width)

public:
    TMethod onClick;
    TMethod onLoad;
    int width = 10;

public slots:
    void ButtonClick(QObject*) {}
    void PanelLoad() {}
};

// Another class with a method of the root's name.
class tXStranger : public QObject {
    Q_OBJECT
public slots:
    void ButtonClick(QObject*) {}
};

// A font description: its "Size" member is followed by "IsFMX".
class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(double Size MEMBER size)
    Q_PROPERTY(int Style MEMBER style)

public:
    QString name = "Sans";
    double size = 9;
    int style = 0;
};

// A font whose size is a whole number.
class tXWholeFont : public TFont {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER wholeSize)

public:
    int wholeSize = 9;
};

// An object the store below keeps, written and read as its name.
class tXShared : public tXNested {
    Q_OBJECT
};

// Holds objects that the store below keeps as references.
class tXLinks : public QObject {
    Q_OBJECT
    Q_PROPERTY(tXShared* Peer MEMBER peer)
    Q_PROPERTY(tXShared* Backup MEMBER backup)
    Q_PROPERTY(tXPart* Part MEMBER part)
    Q_PROPERTY(int Tail MEMBER tail)

public:
    tXShared* peer = nullptr;
    tXShared* backup = nullptr;
    tXPart* part = nullptr;
    int tail = 0;
};

// Keeps tXShared objects by name and has them written and read as their names.
class tXStore : public QObject, public IXPersistenceIO {
    Q_OBJECT
public:
    tXShared* add(const std::string& name) {
        auto& slot = objects[name];
        slot = std::make_unique<tXShared>();
        slot->setObjectName(QString::fromStdString(name));
        return slot.get();
    }

    std::unique_ptr<QObject> CreateObject(const std::string&, const QMetaObject&) override {
        return nullptr;
    }
    bool NeedsObjectReference(const QMetaObject& cls) override {
        return cls.inherits(&tXShared::staticMetaObject);
    }
    std::string GetObjectReference(const QObject& object) override {
        return object.objectName().toStdString();
    }
    QObject* FindObject(const QMetaObject&, const std::string& reference) override {
        const auto found = objects.find(reference);
        return found == objects.end() ? nullptr : found->second.get();
    }
    void ItemAdded(QObject&, QObject&) override {}

    std::map<std::string, std::unique_ptr<tXShared>> objects;
};
