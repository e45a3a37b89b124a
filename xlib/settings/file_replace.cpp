/*
 * Writes settings files by replacing them through a temporary sibling and a rename, and reads them
 * back as UTF-8. replaceFileContents writes and fsyncs a hidden file in the target's folder, asks
 * the hook, then renames it over the target. QTemporaryFile's auto-remove deletes the sibling on
 * every early return. settingsTextToUtf8 chooses the decoding from a byte-order mark, else from a
 * UTF-8 check.
 */
#include "xlib/settings/file_replace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace xsettings {
namespace {

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::string text(const QString& s) {
    return s.toStdString();
}

// Qt's flush only hands its buffer to the system. fsync then forces the data to the disk, so the
// later rename cannot show a file whose contents a power cut lost.
bool flushToDisk(QFileDevice& file) {
    if (!file.flush()) return false;
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, at most
// U+10FFFF.
bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must be below the size. A
        // lead 0xE2 in the final byte fails here.
        if (i + static_cast<std::size_t>(extra) >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 gives 0xD800, a
        // surrogate. Two-byte forms need no check here because their lead range already rules out
        // overlong ones.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

bool replaceFileContents(const QString& path, std::string_view bytes, std::string& error,
                         const BeforeReplaceHook& beforeReplace) {
    const QFileInfo target(path);
    // Same folder as the target: a rename within one file system replaces it in one step.
    QTemporaryFile temp(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    temp.setAutoRemove(true);
    if (!temp.open()) {
        error =
            "cannot create a temporary file beside " + text(path) + ": " + text(temp.errorString());
        return false;
    }
    // A temporary file is private; the settings file keeps the permissions it had.
    temp.setPermissions(target.exists() ? target.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const auto size = static_cast<qint64>(bytes.size());
    if (temp.write(bytes.data(), size) != size || !flushToDisk(temp)) {
        error = "cannot write " + text(temp.fileName()) + ": " + text(temp.errorString());
        return false;
    }
    temp.close();
    if (beforeReplace && !beforeReplace()) {
        error = "replacing " + text(path) + " was abandoned";
        return false;
    }
    std::error_code ec;
    // std::filesystem::rename replaces an existing target, while QFile::rename refuses one.
    std::filesystem::rename(nativePath(temp.fileName()), nativePath(path), ec);
    if (ec) {
        error = "cannot replace " + text(path) + ": " + ec.message();
        return false;
    }
    temp.setAutoRemove(false);  // it is the settings file now
    return true;
}

bool readFileBytes(const QString& path, std::string& bytes, std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + text(path) + ": " + text(file.errorString());
        return false;
    }
    // readAll hands back what it got even when reading fails partway, so the device error is
    // checked afterwards.
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = "cannot read " + text(path) + ": " + text(file.errorString());
        return false;
    }
    bytes.assign(all.constData(), static_cast<std::size_t>(all.size()));
    return true;
}

std::string settingsTextToUtf8(std::string_view bytes) {
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    auto decode = [](QStringDecoder::Encoding encoding, std::string_view body) {
        QStringDecoder decoder(encoding);
        const QString s =
            decoder.decode(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
        return s.toStdString();
    };
    // A UTF-8 mark only needs dropping; the rest is kept without validation.
    if (starts("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (starts("\xFF\xFE")) return decode(QStringDecoder::Utf16LE, bytes.substr(2));
    if (starts("\xFE\xFF")) return decode(QStringDecoder::Utf16BE, bytes.substr(2));
    if (isValidUtf8(bytes)) return std::string(bytes);
    // Latin-1 maps every byte to a character, so this fallback cannot fail.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

}  // namespace xsettings
