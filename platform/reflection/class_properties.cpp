#include "platform/reflection/class_properties.h"

#include <QMetaClassInfo>
#include <QObject>
#include <QString>
#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/reflection/property_access.h"
#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"

namespace kq::refl {

namespace {

// Qt's own classes (QObject and any Qt base a reflected class may have) follow Qt's naming:
// "Q" and a capital. Their properties (objectName, ...) are never part of our files or views.
bool isQtClass(const QMetaObject* cls) {
    const char* n = cls->className();
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z';
}

// The class in the chain of `cls` that declares property `index`.
const QMetaObject* declaringClassOf(const QMetaObject* cls, int index) {
    while (cls && cls->propertyOffset() > index) cls = cls->superClass();
    return cls;
}

}  // namespace

int compareNames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 128 || cb >= 128) {
            const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
            const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
            return QString::compare(qa, qb, Qt::CaseInsensitive);
        }
        const int d = int(ca & 0xDF) - int(cb & 0xDF);
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::optional<std::string> classAttribute(const QMetaObject& cls, std::string_view key) {
    const std::string k(key);
    const int i = cls.indexOfClassInfo(k.c_str());
    if (i < 0) return std::nullopt;
    return std::string(cls.classInfo(i).value());
}

ClassProperties::ClassProperties(const QMetaObject& cls) : cls_(&cls) {
    std::unordered_map<std::string, std::size_t> slotOf;
    for (int i = 0; i < cls.propertyCount(); ++i) {
        const QMetaObject* declaring = declaringClassOf(&cls, i);
        if (!declaring || isQtClass(declaring)) continue;
        detail::PropertyFacts facts = detail::factsOf(cls, i);

        Property p;
        p.ownerClass_ = &cls;
        p.declaringClass_ = declaring;
        p.index_ = i;
        p.name_ = std::move(facts.name);
        p.typeName_ = std::move(facts.typeName);
        p.kind_ = facts.kind;
        p.readPath_ = facts.readPath;
        p.readable_ = facts.readable;
        p.writable_ = facts.writable;
        p.published_ = facts.published;
        p.isEvent_ = facts.isEvent;
        p.classType_ = facts.classType;
        p.enumInfo_ = std::move(facts.enumInfo);

        // A redeclaration replaces the base's entry in the base's place.
        const auto [it, fresh] = slotOf.try_emplace(p.name_, all_.size());
        if (fresh) {
            p.firstDeclaringClass_ = declaring;
            all_.push_back(std::move(p));
        } else {
            p.firstDeclaringClass_ = all_[it->second].firstDeclaringClass_;
            all_[it->second] = std::move(p);
        }
    }
    for (const Property& p : all_) {
        if (p.isPublished()) published_.push_back(&p);
    }
    sorted_ = published_;
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Property* x, const Property* y) {
        return compareNames(x->name(), y->name()) < 0;
    });
}

const Property* ClassProperties::find(std::string_view name) const {
    for (const Property& p : all_) {
        if (kq::text::equalsNoCase(p.name(), name)) return &p;
    }
    return nullptr;
}

const Property* ClassProperties::findPublished(std::string_view name) const {
    for (const Property* p : published_) {
        if (kq::text::equalsNoCase(p->name(), name)) return p;
    }
    return nullptr;
}

const ClassProperties& propertiesOf(const QMetaObject& cls) {
    static std::mutex mutex;
    static kq::NoDestructor<std::map<const QMetaObject*, std::unique_ptr<ClassProperties>>> cache;
    std::lock_guard lock(mutex);
    std::unique_ptr<ClassProperties>& entry = (*cache)[&cls];
    if (!entry) entry = std::make_unique<ClassProperties>(cls);
    return *entry;
}

const ClassProperties& propertiesOf(const QObject& object) {
    return propertiesOf(*object.metaObject());
}

}  // namespace kq::refl
