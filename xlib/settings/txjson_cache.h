#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <mutex>

#include "xlib/settings/txjops.h"

// Cache of operations objects: one per object that went through xj (so its item is reused),
// one per class asked for. An object's entry goes when the object is destroyed, so the cache
// never holds a freed object nor grows with objects that come and go.
class TXjSON : public QObject {
    Q_OBJECT
public:
    TXjSON();
    ~TXjSON() override;

    // The operations object of `aObject`, made with it on first use.
    tXJOps& GetOps(QObject& aObject);
    // The operations object of a class, made without an object on first use.
    tXJOps& GetOps(const QMetaObject& aClass);
    // A new operations object without an object, not stored; the caller owns it.
    std::unique_ptr<tXJOps> GetOps();

    std::size_t objectCount() const;

private:
    void forget(const QObject* object);

    mutable std::mutex mutex_;
    std::map<const QObject*, std::unique_ptr<tXJOps>> OpsObjects_;
    std::map<const QMetaObject*, std::unique_ptr<tXJOps>> OpsClasses_;
};

// The process's cache, made on first use.
TXjSON& xJson();
