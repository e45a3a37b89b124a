#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <string_view>

#include "platform/reflection/object_list.h"
#include "xlib/settings/txjitem.h"

// Storage back end of the file operations of a tXJOps (SaveObject, SaveAll, LoadObject,
// LoadMeta). This base stores nothing: every operation answers false or an empty text.
// txjFileSaver is the one in use by default.
class txjSaver : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectList<tXJItem>* items READ items)

public:
    txjSaver();
    ~txjSaver() override;

    // The items a SaveAll hands over, or LoadMeta read; the saver owns them.
    TObjectList<tXJItem>* items() { return &items_; }

    // Stores the item's JSON under `afn`, else under a name made from `aname` (else the item's
    // class name); true when stored.
    virtual bool SaveItemToFile(tXJItem& aitem, const QString& afn, std::string_view aname);
    // Reads the items of a file SaveAllToSingleFile wrote into `items`; true when read.
    virtual bool LoadMeta(const QString& afn);
    // Stores each of `items` as SaveItemToFile does; true when all were stored.
    virtual bool SaveAllToFiles();
    // Stores all of `items` together under `afn`; true when stored.
    virtual bool SaveAllToSingleFile(const QString& afn);
    // Stores the item in a database; true when stored.
    virtual bool SavetoDB(tXJItem& aitem, std::string_view aName);
    // The JSON text stored under `afn`, else under the name made from `aname`; empty when there
    // is none or it cannot be read.
    virtual std::string LoadItemFromFile(const QString& afn, std::string_view aname);

private:
    TObjectList<tXJItem> items_;
};
