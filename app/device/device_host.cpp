#include "app/device/device_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QStringList>
#include <QStringView>

namespace kq::device {

namespace {

constexpr qsizetype kMaxNameLength = 253;
constexpr qsizetype kMaxLabelLength = 63;
// How much of the text a reason quotes.
constexpr qsizetype kQuoted = 24;

DeviceHost refused(const QString& why) {
    return DeviceHost{QString(), why};
}

DeviceHost taken(const QString& host) {
    return DeviceHost{host, QString()};
}

QString quoted(const QString& s) {
    return '"' + (s.size() > kQuoted ? s.left(kQuoted) + QStringLiteral("...") : s) + '"';
}

DeviceHost holds(const QString& what) {
    return refused(QStringLiteral("not a host: it holds ") + what);
}

// A character named so that the reader sees it: itself when it prints, else its code.
QString shown(QChar c) {
    if (c.isPrint() && c.category() != QChar::Other_Format && !c.isSpace()) return quoted(c);
    return QStringLiteral("U+%1").arg(int(c.unicode()), 4, 16, QChar('0')).toUpper();
}

bool isAsciiDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isNameCharacter(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

bool isIPv6(const QString& text) {
    in6_addr address{};
    return ::inet_pton(AF_INET6, text.toLatin1().constData(), &address) == 1;
}

// Four decimal numbers 0..255 joined by dots. A leading zero is refused: other readers of an
// address take "010" as octal.
bool isIPv4(const QString& text) {
    const QStringList parts = text.split('.');
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        if (!isAsciiDigits(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        if (part.toInt() > 255) return false;
    }
    return true;
}

// A port after the host: the settings hold it apart.
DeviceHost port(const QString& from) {
    return holds(
        QStringLiteral("a port (%1); the port has a setting of its own").arg(quoted(from)));
}

// The first of a URL's own marks after a host: a path, a query or a fragment.
DeviceHost urlPart(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString from = text.mid(i);
        if (text[i] == '/') return holds(QStringLiteral("a path (%1)").arg(quoted(from)));
        if (text[i] == '?') return holds(QStringLiteral("a query (%1)").arg(quoted(from)));
        if (text[i] == '#') return holds(QStringLiteral("a fragment (%1)").arg(quoted(from)));
    }
    return taken(text);
}

DeviceHost bracketed(const QString& text) {
    const qsizetype close = text.indexOf(']');
    if (close < 0) return refused(QStringLiteral("not an IPv6 address in brackets: no \"]\""));
    const QString after = text.mid(close + 1);
    if (after.startsWith(':')) return port(after);
    if (!after.isEmpty())
        return refused(QStringLiteral("not an IPv6 address in brackets: %1 follows the \"]\"")
                           .arg(quoted(after)));
    if (!isIPv6(text.mid(1, close - 1)))
        return refused(QStringLiteral("not an IPv6 address in brackets"));
    return taken(text);
}

QString nameProblem(QStringView name) {
    if (name.size() > kMaxNameLength)
        return QStringLiteral("longer than a host name can be (%1 characters)").arg(kMaxNameLength);
    // A fully qualified name may end in a dot.
    if (name.endsWith('.')) name.chop(1);
    for (const QStringView label : name.split('.')) {
        if (label.isEmpty()) return QStringLiteral("not a host name: it has an empty part");
        if (label.size() > kMaxLabelLength)
            return QStringLiteral("not a host name: a part is longer than %1 characters")
                .arg(kMaxLabelLength);
        if (label.startsWith('-') || label.endsWith('-'))
            return QStringLiteral("not a host name: a part begins or ends with \"-\"");
    }
    return {};
}

}  // namespace

DeviceHost checkDeviceHost(const QString& text) {
    if (text.isEmpty()) return refused(QStringLiteral("empty"));
    // Blanks and control characters first: shown in a reason they would hide what it is about.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return holds(QStringLiteral("a control character (%1)").arg(shown(c)));
        if (c.isSpace()) return holds(QStringLiteral("a blank"));
    }
    if (const qsizetype scheme = text.indexOf(QStringLiteral("://")); scheme >= 0)
        return holds(QStringLiteral("a scheme (%1)").arg(quoted(text.left(scheme + 3))));
    if (const qsizetype at = text.indexOf('@'); at >= 0)
        return holds(QStringLiteral("a user part (%1)").arg(quoted(text.left(at + 1))));
    if (const DeviceHost rest = urlPart(text); !rest.problem.isEmpty()) return rest;
    if (text.startsWith('[')) return bracketed(text);

    const qsizetype colons = text.count(':');
    if (colons > 1) {
        // A bare IPv6 address: the URL needs it in brackets.
        if (isIPv6(text)) return taken('[' + text + ']');
        return refused(QStringLiteral("not an IPv6 address"));
    }
    if (colons == 1) {
        const QString after = text.mid(text.indexOf(':'));
        if (isAsciiDigits(QStringView(after).mid(1))) return port(after);
    }
    for (const QChar c : text) {
        if (!isNameCharacter(c))
            return refused(QStringLiteral("not a host name: it holds %1").arg(shown(c)));
    }
    // A name whose last part is a number is meant as an IPv4 address.
    QStringView name(text);
    if (name.endsWith('.')) name.chop(1);
    if (isAsciiDigits(name.mid(name.lastIndexOf('.') + 1))) {
        if (isIPv4(text)) return taken(text);
        return refused(
            QStringLiteral("not an IPv4 address (four numbers 0..255, no leading zeros)"));
    }
    if (const QString why = nameProblem(text); !why.isEmpty()) return refused(why);
    return taken(text);
}

}  // namespace kq::device
