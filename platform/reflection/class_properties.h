#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/property.h"

class QObject;
struct QMetaObject;

namespace kq::refl {

// The properties of one reflected class and its ancestors, without Qt's own (objectName and those
// of any other Qt base class) and with one entry per name when a class redeclares a property: the
// entry keeps the base's position and takes the derived declaration.
class ClassProperties {
public:
    explicit ClassProperties(const QMetaObject& cls);

    const QMetaObject& metaClass() const { return *cls_; }

    // Declaration order, base class first. `all` includes public-only properties.
    const std::vector<Property>& all() const { return all_; }
    const std::vector<const Property*>& published() const { return published_; }
    // Published properties in the settings-file order (see compareNames).
    const std::vector<const Property*>& publishedSorted() const { return sorted_; }

    // By name, ASCII letters compared without case; null when there is none.
    const Property* find(std::string_view name) const;
    const Property* findPublished(std::string_view name) const;

private:
    const QMetaObject* cls_;
    std::vector<Property> all_;
    std::vector<const Property*> published_;
    std::vector<const Property*> sorted_;
};

// The property list of a class, built on first use and kept for the process (thread-safe).
const ClassProperties& propertiesOf(const QMetaObject& cls);
// Of the object's dynamic class.
const ClassProperties& propertiesOf(const QObject& object);

// The settings-file order of names: bytes below 128 compared AND 0xDF (so ASCII letters without
// case, digits before letters, "_" after "Z"), a shorter name before a longer one it begins.
// Names with other bytes are compared whole, case-folded by Unicode. <0, 0 or >0.
int compareNames(std::string_view a, std::string_view b);

// A class attribute: Q_CLASSINFO("<key>", "<value>") in the class or an ancestor.
std::optional<std::string> classAttribute(const QMetaObject& cls, std::string_view key);

}  // namespace kq::refl
