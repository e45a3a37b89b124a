/*
 * Answers property names and values of QObject instances through the refl property adapter.
 * GetProps lists every property name flat. GetPropsR lists the object's published, readable,
 * non-event properties and descends through WalkClass into the declared class of each class- or
 * list-typed one, with dotted names. GetPropVal finds one property and renders it with ValueText,
 * which visits each alternative of the reflected value. aRTTI holds the one shared instance.
 */
#include "xlib/core/tartti.h"

#include <QMetaObject>
#include <algorithm>
#include <variant>

#include "platform/reflection/class_properties.h"
#include "platform/text/no_destructor.h"
#include "zorv/client/log_value.h"
#include "zorv/client/tlogtest.h"

using kq::log::LogValue;
using kq::log::zorvOf;

namespace {

using kq::refl::Property;
using kq::refl::PropertyKind;

// A List property without a classType is listed but never descended into.
bool IsClassTyped(const Property& p) {
    return (p.kind() == PropertyKind::Class || p.kind() == PropertyKind::List) && p.classType();
}

// Lists the properties that `cls` declares itself, as prefix + "." + name, and walks the
// class-typed ones. `path` holds the classes being walked above this one.
void WalkClass(const QMetaObject& cls, const std::string& prefix,
               std::vector<const QMetaObject*>& path, std::vector<std::string>& out) {
    zorvOf(aRTTI()).Send("DoType " + prefix, cls.className(), xNormal);
    path.push_back(&cls);
    for (const Property& p : kq::refl::propertiesOf(cls).all()) {
        // Inherited properties are skipped, so each walked class contributes only what it declares
        // itself.
        if (p.declaringClass() != &cls || !p.isPublished() || !p.isReadable()) continue;
        const std::string name = prefix + "." + p.name();
        if (!p.isEvent()) out.push_back(name);
        if (!IsClassTyped(p)) continue;
        // path is the chain of classes being walked right now, so a class already on it (a Node
        // with a Node property) is listed but not entered again; the same class under two sibling
        // properties is still walked twice.
        const bool walking = std::find(path.begin(), path.end(), p.classType()) != path.end();
        if (!walking) WalkClass(*p.classType(), name, path, out);
    }
    path.pop_back();
}

std::string JoinComma(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text.push_back(',');
        text += lines[i];
    }
    return text;
}

std::string ValueText(const Property& p, const kq::refl::Value& value) {
    struct Visitor {
        const Property& p;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool v) const { return LogValue(v).toText(); }
        std::string operator()(std::int64_t v) const {
            if (const auto* info = p.enumInfo()) {
                // A set renders the names the enum info reports for v as "[a,b]"; no names give
                // "[]".
                if (info->isSet()) {
                    std::string text = "[";
                    const auto names = info->namesIn(v);
                    for (std::size_t i = 0; i < names.size(); ++i) {
                        if (i) text.push_back(',');
                        text += names[i];
                    }
                    return text + "]";
                }
                // A value with no name falls through to its number.
                if (const auto name = info->nameOf(v)) return std::string(*name);
            }
            return LogValue(static_cast<long long>(v)).toText();
        }
        std::string operator()(double v) const { return LogValue(v).toText(); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(char16_t v) const { return QString(QChar(v)).toStdString(); }
        std::string operator()(TDateTime v) const { return LogValue(v).toText(); }
        std::string operator()(TAlphaColor v) const {
            return LogValue(static_cast<unsigned long long>(v.value)).toText();
        }
        std::string operator()(const std::vector<std::string>& v) const { return JoinComma(v); }
        std::string operator()(QObject* v) const {
            return v ? std::string("(") + v->metaObject()->className() + ")" : "(nil)";
        }
        std::string operator()(const kq::refl::VariantBox& v) const {
            return v.value.toString().toStdString();
        }
    };
    return std::visit(Visitor{p}, value);
}

}  // namespace

std::optional<std::vector<std::string>> TaRTTI::GetProps(const QObject* CheckObject) const {
    // Null or the helper itself answers nullopt, not an empty list.
    if (!CheckObject || CheckObject == this) return std::nullopt;
    std::vector<std::string> names;
    for (const Property& p : kq::refl::propertiesOf(*CheckObject).all()) names.push_back(p.name());
    return names;
}

std::vector<std::string> TaRTTI::GetPropsR(const QObject* CheckObject) const {
    std::vector<std::string> out;
    if (!CheckObject || CheckObject == this) return out;
    const QMetaObject& cls = *CheckObject->metaObject();
    // path starts with the object's class, so a property typed as that class is listed but not
    // walked.
    std::vector<const QMetaObject*> path{&cls};
    for (const Property& p : kq::refl::propertiesOf(cls).all()) {
        if (!p.isPublished() || !p.isReadable()) continue;
        if (!p.isEvent()) out.push_back(p.name());
        if (!IsClassTyped(p)) continue;
        const bool walking = std::find(path.begin(), path.end(), p.classType()) != path.end();
        if (!walking) WalkClass(*p.classType(), p.name(), path, out);
    }
    return out;
}

std::string TaRTTI::GetPropVal(const QObject* aobject, std::string_view aPropname) const {
    if (!aobject || aobject == this) return {};
    const Property* p = kq::refl::propertiesOf(*aobject).find(aPropname);
    if (!p) return {};
    return ValueText(*p, p->read(*aobject));
}

TaRTTI& aRTTI() {
    static kq::NoDestructor<TaRTTI> helper;
    return *helper;
}
