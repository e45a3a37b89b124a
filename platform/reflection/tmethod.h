#pragma once

#include <QMetaType>
#include <QObject>
#include <string>

// An event handler as a published property holds it: a published method of an object, named.
// A published method is a public slot or Q_INVOKABLE method of a reflected class (Qt's own
// classes' methods never count). An event property is declared with this type:
//
//     Q_PROPERTY(TMethod onChange MEMBER onChange_)
//
// and the adapter reports it as kind Other with Property::isEvent() true. The owner calls it with
// kq::refl::callEvent. Object and method are not owned; the handler must not outlive its object.
struct TMethod {
    QObject* object = nullptr;
    std::string method;  // the method's name

    bool isAssigned() const { return object != nullptr && !method.empty(); }

    friend bool operator==(const TMethod& a, const TMethod& b) {
        return a.object == b.object && a.method == b.method;
    }
};

Q_DECLARE_METATYPE(TMethod)
