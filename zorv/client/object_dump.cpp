#include "zorv/client/object_dump.h"

#include <QMetaObject>
#include <cstdio>

std::string DumpString(const std::string& utf8) {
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

std::string ObjectToJson(const QObject& object, int nestingLimit) {
    (void)nestingLimit;
    return "{ " + DumpString("@Class") + " : " + DumpString(object.metaObject()->className()) +
           " }";
}
