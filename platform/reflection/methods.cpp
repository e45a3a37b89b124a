/*
 * Finds, binds and calls published methods: public slots or invokable methods declared below Qt's
 * own classes, with names matched without ASCII case. Each entry point resolves a name through
 * findPublished, so lookup, binding and calling agree on which method a name means.
 */
#include "platform/reflection/methods.h"

#include <QMetaMethod>
#include <QObject>
#include <optional>

#include "platform/reflection/class_properties.h"
#include "platform/text/ascii_text.h"

namespace kq::refl {

namespace {

bool isQtClass(const QMetaObject* cls) {
    const char* n = cls->className();
    // A class name of 'Q' followed by an uppercase letter counts as Qt's own, e.g. QObject, but a
    // class named Quad does not.
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z';
}

bool isPublished(const QMetaMethod& m) {
    return m.access() == QMetaMethod::Public &&
           (m.methodType() == QMetaMethod::Slot || m.methodType() == QMetaMethod::Method) &&
           !isQtClass(m.enclosingMetaObject());
}

// The first published method of `cls` named `name`, the class's own before its ancestors'.
std::optional<QMetaMethod> findPublished(const QMetaObject& cls, std::string_view name) {
    // Meta-method indices put ancestors' methods first, so walking down from the last index meets
    // the class's own declarations before inherited ones.
    for (int i = cls.methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = cls.method(i);
        if (isPublished(m) && kq::text::equalsNoCase(m.name().toStdString(), name)) return m;
    }
    return std::nullopt;
}

}  // namespace

bool hasPublishedMethod(const QMetaObject& cls, std::string_view name) {
    return findPublished(cls, name).has_value();
}

std::string publishedMethodName(const QObject& root, const TMethod& handler) {
    if (!handler.isAssigned()) return {};
    const auto called = findPublished(*handler.object->metaObject(), handler.method);
    if (!called) return {};
    const auto own = findPublished(*root.metaObject(), handler.method);
    // The same method: declared once, by the same class, so it is the same code.
    if (!own || *own != *called) return {};
    return own->name().toStdString();
}

TMethod bindPublishedMethod(QObject& root, std::string_view name) {
    const auto m = findPublished(*root.metaObject(), name);
    if (!m) return {};
    return TMethod{&root, m->name().toStdString()};
}

bool callEvent(const TMethod& handler, QObject* sender) {
    if (!handler.isAssigned()) return false;
    const auto m = findPublished(*handler.object->metaObject(), handler.method);
    if (!m) return false;
    // Both calls run synchronously in the calling thread; any other signature, such as two
    // parameters or one int, answers false.
    if (m->parameterCount() == 0) return m->invoke(handler.object, Qt::DirectConnection);
    if (m->parameterCount() == 1 && m->parameterMetaType(0) == QMetaType::fromType<QObject*>()) {
        return m->invoke(handler.object, Qt::DirectConnection, Q_ARG(QObject*, sender));
    }
    return false;
}

}  // namespace kq::refl
