#include "platform/reflection/class_registry.h"

#include <QByteArray>
#include <QMetaType>
#include <mutex>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"
#include "platform/reflection/tmethod.h"
#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"

namespace kq::refl {

namespace {

std::string quoted(std::string_view name) {
    std::string text = "Type \"";
    text += name;
    text += '"';
    return text;
}

// Qt learns the name of a type of ours when the type is first used; the value types of the
// reflection layer are made known up front so that a name lookup does not depend on that.
void registerValueTypes() {
    static const bool once = [] {
        qRegisterMetaType<TDateTime>();
        qRegisterMetaType<TAlphaColor>();
        qRegisterMetaType<TMethod>();
        return true;
    }();
    (void)once;
}

}  // namespace

std::string notFoundText(std::string_view name) {
    return quoted(name) + " not found";
}
std::string wrongBaseText(std::string_view name, std::string_view base) {
    std::string text = quoted(name) + " does not inherit from ";
    text += base;
    return text;
}
std::string notSupportedText(std::string_view name) {
    return quoted(name) + " not supported";
}
std::string notAClassText(std::string_view name) {
    // The wording is the one readers of our files have always been given.
    return quoted(name) + " is not an class type";
}

void ClassRegistry::add(const QMetaObject& cls, Factory factory) {
    const std::string name = cls.className();
    std::unique_lock lock(mutex_);
    if (const Entry* taken = findLocked(name)) {
        if (taken->cls == &cls) return;
        throw RegistryError("A class named \"" + name + "\" is already registered (" +
                            taken->cls->className() + ")");
    }
    entries_.push_back(Entry{name, &cls, std::move(factory)});
}

const ClassRegistry::Entry* ClassRegistry::findLocked(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (kq::text::equalsNoCase(e.name, name)) return &e;
    }
    return nullptr;
}

const QMetaObject* ClassRegistry::find(std::string_view name) const {
    std::shared_lock lock(mutex_);
    const Entry* e = findLocked(name);
    return e ? e->cls : nullptr;
}

CreateResult ClassRegistry::create(std::string_view name, const QMetaObject* base) const {
    Factory factory;
    {
        std::shared_lock lock(mutex_);
        const Entry* e = findLocked(name);
        if (!e) {
            // A QObject class is known to Qt by its pointer type only, so a type Qt knows under
            // the plain name is no class.
            registerValueTypes();
            const QByteArray typeName(name.data(), static_cast<qsizetype>(name.size()));
            if (!name.empty() && QMetaType::fromName(typeName).isValid()) {
                return {nullptr, CreateError::NotAClass, notAClassText(name)};
            }
            return {nullptr, CreateError::NotFound, notFoundText(name)};
        }
        if (base && !e->cls->inherits(base)) {
            return {nullptr, CreateError::WrongBase, wrongBaseText(name, base->className())};
        }
        factory = e->factory;
    }
    // Construct outside the lock: a constructor may itself look up classes.
    std::unique_ptr<QObject> object = factory ? factory() : nullptr;
    if (!object) return {nullptr, CreateError::NotSupported, notSupportedText(name)};
    return {std::move(object), CreateError::None, {}};
}

ClassRegistry& classRegistry() {
    static kq::NoDestructor<ClassRegistry> registry;
    return *registry;
}

}  // namespace kq::refl
