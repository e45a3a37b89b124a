/*
 * Reads and writes whole text files for the serializer. Writing creates missing parent folders,
 * saves through saveFileContents, and turns any exception into a logged -1. Reading goes through a
 * size-bounded read of a regular file and decodes the bytes to UTF-8. It follows a byte-order
 * mark, otherwise it tries strict UTF-8 and falls back to Windows-1252.
 */
#include "xlib/jserial/text_files.h"

#include <QStringDecoder>
#include <array>
#include <filesystem>

#include "platform/files/bounded_file.h"
#include "xlib/core/file_replace.h"
#include "zorv/client/tlogtest.h"

namespace fs = std::filesystem;

namespace {

// Windows-1252 from 0x80 to 0x9F; the five unassigned bytes keep their C1 code points.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes one UTF-16 unit: bytes below 0x80 and from 0xA0 on keep their own code point,
// so 0xE9 becomes U+00E9 and then two UTF-8 bytes.
std::string FromCp1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // Index is the byte minus 0x80: byte 0x85 reads entry 5.
        text.append(QChar(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : char16_t{c}));
    }
    return text.toStdString();
}

// The text of `bytes` in `encoding`; false when they are not valid in it.
bool Decode(QStringConverter::Encoding encoding, std::string_view bytes, std::string& out) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One invalid sequence rejects the whole text, so the caller can choose another encoding.
    if (decoder.hasError()) return false;
    out = text.toStdString();
    return true;
}

std::string DecodeText(std::string_view bytes) {
    std::string out;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        // A file with a UTF-8 mark is never taken as Windows-1252; invalid bytes become U+FFFD
        // instead.
        if (!Decode(QStringConverter::Utf8, bytes, out))
            out =
                QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
        return out;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        // FF FE marks little-endian, FE FF big-endian.
        const bool little = bytes[0] == '\xFF';
        bytes.remove_prefix(2);
        // Invalid sequences (a lone surrogate, an odd last byte) become U+FFFD.
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return QString(decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
            .toStdString();
    }
    // Pure ASCII passes here unchanged.
    if (Decode(QStringConverter::Utf8, bytes, out)) return out;
    // Every byte has a mapping, so this fallback cannot fail.
    return FromCp1252(bytes);
}

}  // namespace

int StringtoFile(const std::string& text, const std::string& fn) {
    try {
        const fs::path target(fn);
        // A bare file name has no folder to create.
        if (target.has_parent_path() && !target.parent_path().empty())
            fs::create_directories(target.parent_path());
        std::string error;
        // The saver's reason becomes the exception message, so one catch logs every failure.
        if (!kq::core::saveFileContents(target, text, error)) throw std::runtime_error(error);
        return 0;
    } catch (const std::exception& e) {
        zorv().error("Stringtofile", e.what(), xError);
    }
    return -1;
}

int StringFromFile(std::string& text, const std::string& fn) {
    kq::files::FileRead read = kq::files::readRegularFile(fn, kq::jserial::kMaxTextFileBytes);
    // A missing file is not logged; only other refusals are.
    if (read.refusal == kq::files::ReadRefusal::Missing) return -1;
    if (!read.ok()) {
        zorv().error("StringFromFile", read.error, xError);
        return 2;
    }
    text = DecodeText(read.bytes);
    return 0;
}
