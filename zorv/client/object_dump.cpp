/*
 * Turns a QObject's published readable properties into JSON text. ObjectToJson makes a fresh
 * Dumper for each call, so its set of visited objects covers one dump only. dump writes the class
 * name, then walks the class chain from the object's own class upward. For each property,
 * valueText either recurses into a nested object or hands the value to scalarText. Every scalar is
 * quoted through DumpString, so numbers and Booleans come out as JSON strings, while nested
 * objects are written as JSON objects.
 */
#include "zorv/client/object_dump.h"

#include <QMetaObject>
#include <cstdio>
#include <set>
#include <type_traits>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "zorv/client/comma_text.h"
#include "zorv/client/log_value.h"
#include "zorv/client/zorvlog.h"

using kq::log::CommaText;
using kq::log::DateTimeToPlainStr;
using kq::log::DumpString;
using kq::log::LogValue;

std::string kq::log::DumpString(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::string out = "\"";
    for (QChar ch : text) {
        char16_t c = ch.unicode();
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                // Reached only for units with no short escape above; printable ASCII from 32 to
                // 127, DEL included, is copied as is.
                if (c < 32 || c >= 128) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

namespace {

// Holds the nesting limit and the objects already dumped. seen_ is never cleared during a dump, so
// an object met a second time, through a cycle or a shared child, is written as a
// class-and-address string instead of being dumped again.
class Dumper {
public:
    explicit Dumper(int limit) : limit_(limit) {}

    std::string dump(const QObject& object, int level) {
        // Marked before its properties are read, so a property leading back to this object finds
        // it seen and does not recurse.
        seen_.insert(&object);
        const QMetaObject* cls = object.metaObject();
        // Both the key and the class name go through DumpString, so they are quoted and escaped
        // like any value.
        std::string out = "{ " + DumpString("@Class") + " : " + DumpString(cls->className());
        const auto& props = kq::refl::propertiesOf(object).published();
        // The object's own class first, then each ancestor in turn; a property a class
        // redeclares is written where the ancestor that declared it first writes it.
        for (const QMetaObject* c = cls; c; c = c->superClass()) {
            for (const kq::refl::Property* p : props) {
                // Each property has one first declaring class, so it is written once, in that
                // class's group; write-only properties are skipped.
                if (p->firstDeclaringClass() != c || !p->isReadable()) continue;
                std::string value;
                if (valueText(*p, object, level, value))
                    out += ", " + DumpString(p->name()) + " : " + value;
            }
        }
        return out + " }";
    }

private:
    // False when the member is left out (unreadable, or an object below the nesting limit).
    bool valueText(const kq::refl::Property& p, const QObject& object, int level,
                   std::string& out) {
        // A property whose read throws is left out rather than ending the whole dump.
        kq::refl::Value v;
        try {
            v = p.read(object);
        } catch (...) {
            return false;
        }
        return std::visit(
            [&](const auto& x) -> bool {
                using T = std::decay_t<decltype(x)>;
                // An empty read is left out.
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return false;
                } else if constexpr (std::is_same_v<T, QObject*>) {
                    if (!x) {
                        // A null object property is still written, as the string "(empty)".
                        out = DumpString("(empty)");
                    } else if (seen_.count(x)) {
                        // 24 bytes hold the 16 zero-padded uppercase hex digits plus the
                        // terminator.
                        char addr[24];
                        std::snprintf(
                            addr, sizeof addr, "%016llX",
                            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(x)));
                        out = DumpString(std::string("(") + x->metaObject()->className() + " @ " +
                                         addr + ")");
                    } else if (level < limit_) {
                        out = dump(*x, level + 1);
                    } else {
                        return false;
                    }
                    return true;
                } else {
                    // Every scalar becomes a quoted string, including an empty string for a type
                    // scalarText does not handle.
                    out = DumpString(scalarText(p, x));
                    return true;
                }
            },
            v);
    }

    static std::string scalarText(const kq::refl::Property& p, const kq::refl::Value& v) {
        if (auto* n = std::get_if<std::int64_t>(&v)) {
            // An integer with enum info is shown by name where one exists.
            if (const kq::refl::EnumInfo* e = p.enumInfo()) {
                if (e->isSet()) {
                    // Set enums list the names of the members present, comma-joined without
                    // spaces, e.g. [A,C]; the size test skips the comma before the first name.
                    std::string s = "[";
                    for (auto name : e->namesIn(*n)) {
                        if (s.size() > 1) s += ',';
                        s += name;
                    }
                    return s + "]";
                }
                // A value with no name falls through to its plain number.
                if (auto name = e->nameOf(*n)) return std::string(*name);
            }
            return LogValue(static_cast<long long>(*n)).toText();
        }
        if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
        if (auto* d = std::get_if<double>(&v)) return FloatToStr(*d);
        if (auto* s = std::get_if<std::string>(&v)) return *s;
        // A single UTF-16 unit converted to UTF-8 text.
        if (auto* c = std::get_if<char16_t>(&v)) return QString(QChar(*c)).toStdString();
        // Plain form: a midnight value gives only the date.
        if (auto* t = std::get_if<TDateTime>(&v)) return DateTimeToPlainStr(t->days);
        if (auto* a = std::get_if<TAlphaColor>(&v)) return LogValue(a->value).toText();
        if (auto* l = std::get_if<std::vector<std::string>>(&v)) return CommaText(*l);
        if (auto* box = std::get_if<kq::refl::VariantBox>(&v))
            return box->value.toString().toStdString();
        // Any other alternative gives an empty string.
        return {};
    }

    int limit_;
    std::set<const QObject*> seen_;
};

}  // namespace

std::string ObjectToJson(const QObject& object, int nestingLimit) {
    try {
        // A fresh Dumper gives each call its own seen set.
        return Dumper(nestingLimit).dump(object, 1);
    } catch (...) {
        return {};
    }
}
