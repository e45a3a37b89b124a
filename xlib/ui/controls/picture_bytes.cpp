/*
 * Checks picture bytes from outside before they are decoded or drawn. svgSourceProblem streams the
 * SVG through an XML reader and stops at the first external entity, entity reference, style sheet
 * instruction or href leaving the drawing; a data: href is decoded and passed to decodeIconImage,
 * which reads the declared size before any pixels and scales large results down. svgProblem adds
 * Qt's renderer as the last check. Each answers a phrase meant to follow the picture's name, or an
 * empty string when there is no problem.
 */
#include "xlib/ui/controls/picture_bytes.h"

#include <QBuffer>
#include <QImageReader>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace kq::ui {
namespace {

// Texts are built with append: GCC 12's -Wrestrict misfires on "literal" + std::string.
std::string sizeProblem(QSize size) {
    std::string text("is ");
    text.append(std::to_string(size.width()))
        .append(" x ")
        .append(std::to_string(size.height()))
        .append(" pixels, more than the ")
        .append(std::to_string(kMaxIconFileSide))
        .append(" a side an icon may have");
    return text;
}

// Qt's renderer takes the bytes after the last "base64," of a data: address as the picture.
std::string dataPictureProblem(const QString& address) {
    // The last occurrence matches the part the renderer takes; + 7 skips the seven characters of
    // "base64,".
    const qsizetype at = address.lastIndexOf(QLatin1String("base64,"));
    if (at < 0) return {};  // Qt draws nothing for it
    const QByteArray bytes = QByteArray::fromBase64(address.mid(at + 7).toLatin1());
    std::string problem;
    // A data picture is held to the same size limit as any icon file.
    if (decodeIconImage(bytes, problem).isNull()) return "holds a picture that " + problem;
    return {};
}

std::string hrefProblem(QStringView value) {
    const QString address = value.trimmed().toString();
    // Spaces are trimmed first, so " #a" also counts as a reference inside the drawing.
    if (address.startsWith(QLatin1Char('#'))) return {};
    if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        return dataPictureProblem(address);
    }
    std::string text("refers to ");
    // Only the first 200 characters are quoted, so a long address does not swell the message.
    text.append(address.left(200).toStdString()).append(", outside its own bytes");
    return text;
}

}  // namespace

std::string svgProblem(const QByteArray& svg) {
    if (std::string problem = svgSourceProblem(svg); !problem.empty()) return problem;
    // Reached only after the source check passed, so the renderer never sees an outside reference.
    if (!QSvgRenderer(svg).isValid()) return "is not an SVG drawing";
    return {};
}

std::string svgSourceProblem(const QByteArray& svg) {
    // Gzip-compressed data begins with these two bytes.
    if (svg.startsWith("\x1f\x8b")) return "is compressed; only plain SVG text is drawn";
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                for (const QXmlStreamEntityDeclaration& entity : xml.entityDeclarations()) {
                    // Entities with a system or public id point outside the bytes; any use of an
                    // entity is refused anyway at EntityReference.
                    if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty()) {
                        return "declares the external entity " +
                               entity.name().toString().toStdString();
                    }
                }
                break;
            case QXmlStreamReader::EntityReference:
                return "refers to the entity " + xml.name().toString().toStdString();
            case QXmlStreamReader::ProcessingInstruction:
                if (xml.processingInstructionTarget() == QLatin1String("xml-stylesheet")) {
                    return "refers to a style sheet";
                }
                break;
            case QXmlStreamReader::StartElement:
                for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                    // The local name is compared, so both href and xlink:href are checked.
                    if (attribute.name() != QLatin1String("href")) continue;
                    if (std::string problem = hrefProblem(attribute.value()); !problem.empty())
                        return problem;
                }
                break;
            default:
                break;
        }
    }
    // The loop ends at the end or at the first error; a truncated drawing reports the reader's
    // message.
    if (xml.hasError()) return "is not well-formed XML: " + xml.errorString().toStdString();
    return {};
}

QImage decodeIconImage(const QByteArray& bytes, std::string& problem) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reads only the header, so a huge declared picture is refused before memory is spent on its
    // pixels.
    const QSize size = reader.size();
    if (!size.isValid()) {
        problem =
            reader.canRead() ? "does not say its size before it is decoded" : "is not a picture";
        return {};
    }
    if (size.width() > kMaxIconFileSide || size.height() > kMaxIconFileSide) {
        problem = sizeProblem(size);
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        problem = "is not a picture: " + reader.errorString().toStdString();
        return {};
    }
    // A file of 1000 x 500 passes the 1024 limit and comes back as 256 x 128.
    return boundedIconImage(image);
}

QImage boundedIconImage(const QImage& image) {
    // Images already within kMaxIconSide on both sides are returned unscaled.
    if (image.width() <= kMaxIconSide && image.height() <= kMaxIconSide) return image;
    return image.scaled(kMaxIconSide, kMaxIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace kq::ui
