/*
 * Reads a settings file's bytes under a size cap and turns them into UTF-8 text. readFileBytes
 * takes the bytes from kq::files::readRegularFile. settingsTextToUtf8 then picks the encoding: a
 * byte-order mark first, then a strict check by the local UTF-8 validator, and Latin-1 last, which
 * accepts any byte sequence.
 */
#include "xlib/settings/settings_text.h"

#include <QFile>
#include <QStringDecoder>
#include <utility>

#include "platform/files/bounded_file.h"

namespace kq::settings {
namespace {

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
        // The last continuation byte sits at index i + extra, so it must lie before the end; a
        // lone 0xE2 as the final byte is refused here instead of being read past the end.
        if (i + static_cast<std::size_t>(extra) >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Two-byte forms need no range check because a lead of at least 0xC2 already gives at
        // least 0x80. Here E0 80 80 decodes to 0 (overlong), ED A0 80 to 0xD800 (a surrogate) and
        // F4 90 80 80 to 0x110000, and all three are refused.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

bool readFileBytes(const QString& path, std::size_t maxBytes, std::string& bytes,
                   std::string& error) {
    kq::files::FileRead read =
        kq::files::readRegularFile(QFile::encodeName(path).toStdString(), maxBytes);
    // `bytes` is only assigned on success, so a failed read leaves the caller's buffer as it was.
    if (!read.ok()) {
        // Appended: GCC 12's -Wrestrict misfires on "literal" + std::string.
        error = std::string("cannot read ").append(read.error);
        return false;
    }
    bytes = std::move(read.bytes);
    return true;
}

std::string settingsTextToUtf8(std::string_view bytes) {
    // substr clamps to the input's length, so a text shorter than the mark simply compares
    // unequal.
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    auto decode = [](QStringDecoder::Encoding encoding, std::string_view body) {
        QStringDecoder decoder(encoding);
        const QString s =
            decoder.decode(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
        return s.toStdString();
    };
    // Only the three mark bytes are cut off; the rest is returned byte for byte.
    if (starts("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    // QStringDecoder turns the UTF-16 body into a QString, and toStdString re-encodes it as UTF-8.
    if (starts("\xFF\xFE")) return decode(QStringDecoder::Utf16LE, bytes.substr(2));
    if (starts("\xFE\xFF")) return decode(QStringDecoder::Utf16BE, bytes.substr(2));
    if (isValidUtf8(bytes)) return std::string(bytes);
    // Latin-1 maps each byte to the code point of the same value. For example, a lone final byte
    // 0xE9 fails the UTF-8 check and comes out as U+00E9, the two bytes C3 A9.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

}  // namespace kq::settings
