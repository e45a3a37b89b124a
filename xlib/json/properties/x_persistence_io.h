#pragma once

#include <memory>
#include <string>

#include "platform/reflection/property_kind.h"

class QObject;
struct QMetaObject;

// Interfaces an object may offer to the property writer and reader, by deriving from them beside
// QObject. The writer and reader ask for them (dynamic_cast) and go on without them; no class of
// the panel offers any.

// Asked of the object whose properties a mode-0 run writes or reads: whether one may be saved or
// loaded. Its answer replaces the run's exclusion list for that object.
class IXPersistence {
public:
    virtual ~IXPersistence() = default;
    virtual bool CanSaveProperty(QObject& AObject, const std::string& APropertyName,
                                 kq::refl::PropertyKind APropertyKind) = 0;
    virtual bool CanLoadProperty(QObject& AObject, const std::string& APropertyName,
                                 kq::refl::PropertyKind APropertyKind) = 0;
};

// Asked of the run's IO reference by the reader before it makes an object by class name: a new
// object of the class named `AClassName`, which is `BaseClass` or derives from it. Null leaves
// the making to the class registry.
class IXBasePersistenceIO {
public:
    virtual ~IXBasePersistenceIO() = default;
    virtual std::unique_ptr<QObject> CreateObject(const std::string& AClassName,
                                                  const QMetaObject& BaseClass) = 0;
};

// Asked of the run's IO reference by the writer and the reader: objects of some classes are
// stored as a reference text instead of their properties, and found again by it.
class IXPersistenceIO {
public:
    virtual ~IXPersistenceIO() = default;
    // As IXBasePersistenceIO::CreateObject; asked when the IO reference does not offer that.
    virtual std::unique_ptr<QObject> CreateObject(const std::string& AClassName,
                                                  const QMetaObject& BaseClass) = 0;
    // Whether objects of `AClass` (the object's class when writing, the property's declared
    // class when reading) are stored as references.
    virtual bool NeedsObjectReference(const QMetaObject& AClass) = 0;
    // The reference text written for `AObject`.
    virtual std::string GetObjectReference(const QObject& AObject) = 0;
    // The object a reference text stands for (null: none), for a property of class `AClass`.
    virtual QObject* FindObject(const QMetaObject& AClass, const std::string& AReference) = 0;
    // The reader added `AItem` to the list `AList` (a generic object list or a plain list).
    virtual void ItemAdded(QObject& AItem, QObject& AList) = 0;
};

// Asked of a list, dictionary or collection by the reader: the class of the items it makes.
class IXBaseListIO {
public:
    virtual ~IXBaseListIO() = default;
    virtual const QMetaObject& GetItemClass() = 0;
};

// Asked of a collection by the reader: a new item of the collection built from `AFrom`, an object
// read for it (which the reader frees afterwards). Null: no item was made.
class IXBaseCollectionIO {
public:
    virtual ~IXBaseCollectionIO() = default;
    virtual QObject* AddItem(QObject& AFrom) = 0;
};
