#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/reflection/collection.h"
#include "platform/reflection/plain_list.h"
#include "x_test_classes.h"
#include "xlib/json/properties/x_persistence_io.h"

// Refuses to save "port" and to load "host" (mode 0).
class tXChoosy : public tXNested, public IXPersistence {
    Q_OBJECT
public:
    bool CanSaveProperty(QObject&, const std::string& name, kq::refl::PropertyKind) override {
        return name != "port";
    }
    bool CanLoadProperty(QObject&, const std::string& name, kq::refl::PropertyKind) override {
        return name != "host";
    }
};

// Makes the objects the reader asks for, marked so the test can tell; answers null for the class
// named "tXPartEx", leaving it to the class registry, and a wrong class for "wrong".
class tXFactory : public QObject, public IXBasePersistenceIO {
    Q_OBJECT
public:
    std::unique_ptr<QObject> CreateObject(const std::string& name, const QMetaObject&) override {
        asked.push_back(name);
        if (name == "tXPartEx") return nullptr;
        if (name == "wrong") return std::make_unique<tXNested>();
        auto part = std::make_unique<tXPart>();
        part->m_name = "made";
        return part;
    }
    std::vector<std::string> asked;
};

// Offers only the reference interface: its factory, and the report of each item added.
class tXWatcher : public QObject, public IXPersistenceIO {
    Q_OBJECT
public:
    std::unique_ptr<QObject> CreateObject(const std::string&, const QMetaObject&) override {
        auto part = std::make_unique<tXPart>();
        part->m_value = 100;
        return part;
    }
    bool NeedsObjectReference(const QMetaObject&) override { return false; }
    std::string GetObjectReference(const QObject&) override { return {}; }
    QObject* FindObject(const QMetaObject&, const std::string&) override { return nullptr; }
    void ItemAdded(QObject& item, QObject& list) override { added.emplace_back(&item, &list); }
    std::vector<std::pair<QObject*, QObject*>> added;
};

// An object list that says its items are tXPartEx.
class tXExList : public TObjectList<tXPart>, public IXBaseListIO {
public:
    const QMetaObject& GetItemClass() override { return tXPartEx::staticMetaObject; }
};

// A collection that builds its items itself, marking them.
class tXBuildingCollection : public TCollectionOf<tXPart>, public IXBaseCollectionIO {
public:
    QObject* AddItem(QObject& from) override {
        tXPart* item = add();
        item->m_value = static_cast<tXPart&>(from).m_value * 10;
        return item;
    }
};

// A component: written by name while components are excluded.
class TComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER tag)
public:
    int tag = 0;
};

// A form-like component owning components, and a property holding one.
class tXForm : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TComponent* Focus MEMBER focus)
    Q_PROPERTY(tXNested* Net READ Net)
    Q_PROPERTY(int Tail MEMBER tail)

public:
    tXNested* Net() { return &net; }
    TComponent* focus = nullptr;
    tXNested net;
    int tail = 0;
};

// Holds the lists whose behaviour the interfaces change.
class tXIoHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectList<tXPart>* Parts READ Parts)
    Q_PROPERTY(TObjectList<tXPart>* ExParts READ ExParts)
    Q_PROPERTY(TList* Things READ Things)
    Q_PROPERTY(TCollectionOf<tXPart>* Slots READ Slots)
    Q_PROPERTY(tXChoosy* Choosy READ Choosy)

public:
    TObjectList<tXPart>* Parts() { return &parts; }
    TObjectList<tXPart>* ExParts() { return &exParts; }
    TList* Things() { return &things; }
    TCollectionOf<tXPart>* Slots() { return &collection; }
    tXChoosy* Choosy() { return &choosy; }

    TObjectList<tXPart> parts;
    tXExList exParts;
    TList things;
    tXBuildingCollection collection;
    tXChoosy choosy;
};
