// Pictures from outside: an SVG is drawn from its own bytes only, and a picture is decoded only
// at an icon's size.
#include "xlib/ui/controls/picture_bytes.h"

#include <sys/stat.h>

#include <QBuffer>
#include <string>

#include "fakes/temp_folder.h"
#include "kit_fixture.h"
#include "xlib/ui/controls/image.h"

namespace {

// Encodes a solid image of the given size as PNG bytes in memory, so the tests need no picture
// files on disk.
QByteArray pngOf(int width, int height, QColor colour = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps inside in a 20 by 20 SVG root that declares the xlink namespace; the optional doctype goes
// in front of the root so entity declarations can be tested.
QByteArray svgWith(const std::string& inside, const std::string& doctype = "") {
    return QByteArray::fromStdString(
        doctype +
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"20\" height=\"20\">" +
        inside + "</svg>");
}

// Builds an image element pointing at href through the given attribute: xlink:href by default, or
// plain href for the SVG 2 form.
std::string imageOf(const std::string& href, const std::string& attribute = "xlink:href") {
    return "<image width=\"20\" height=\"20\" " + attribute + "=\"" + href + "\"/>";
}

// Each test gets a temporary folder holding a named pipe and a 20 by 20 PNG, both real local
// targets an SVG can point at.
class PictureBytes : public KitTest {
protected:
    // The test stops if mkfifo fails, because the pipe cases would otherwise name a path that does
    // not exist.
    void SetUp() override { ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0); }

    kq::fakes::TempFolder folder_{"kq-pictures"};
    // These paths are built from folder_, so folder_ must stay declared before them; members are
    // initialised in declaration order.
    const std::string fifo_ = (folder_ / "pipe").string();
    const std::string red_ = folder_.write("red.png", pngOf(20, 20).toStdString()).string();
};

TEST_F(PictureBytes, AnSvgMayReferToNothingOutsideItself) {
    // Two data URIs: a 20 by 20 PNG, which is accepted, and a 3000 by 10 one, whose width passes
    // the 1024 side limit named in its expected problem.
    const std::string dataRed = "data:image/png;base64," + pngOf(20, 20).toBase64().toStdString();
    const std::string dataHuge =
        "data:image/png;base64," + pngOf(3000, 10).toBase64().toStdString();
    const struct {
        const char* name;
        QByteArray svg;
        std::string problem;
    } cases[] = {
        {"a plain drawing", svgWith("<rect width=\"20\" height=\"20\" fill=\"red\"/>"), ""},
        {"a use of its own shape",
         svgWith("<defs><rect id=\"r\" width=\"9\" height=\"9\"/></defs><use xlink:href=\"#r\"/>"),
         ""},
        {"an embedded icon", svgWith(imageOf(dataRed)), ""},
        {"an image of a local picture", svgWith(imageOf(red_)),
         "refers to " + red_ + ", outside its own bytes"},
        {"an image of a pipe", svgWith(imageOf(fifo_)),
         "refers to " + fifo_ + ", outside its own bytes"},
        {"an SVG 2 href", svgWith(imageOf("/dev/stdin", "href")),
         "refers to /dev/stdin, outside its own bytes"},
        {"a relative name", svgWith(imageOf("red.png")),
         "refers to red.png, outside its own bytes"},
        {"an address", svgWith(imageOf("https://example.net/a.png")),
         "refers to https://example.net/a.png, outside its own bytes"},
        {"an embedded picture larger than an icon", svgWith(imageOf(dataHuge)),
         "holds a picture that is 3000 x 10 pixels, more than the 1024 a side an icon may have"},
        {"an external entity",
         svgWith("<text>&e;</text>", "<!DOCTYPE svg [<!ENTITY e SYSTEM \"" + fifo_ + "\">]>"),
         "declares the external entity e"},
        {"a style sheet",
         "<?xml-stylesheet href=\"" + QByteArray::fromStdString(fifo_) + "\"?>" + svgWith(""),
         "refers to a style sheet"},
        {"compressed", QByteArray("\x1f\x8b\x08\x00", 4),
         "is compressed; only plain SVG text is drawn"},
        {"a page", "<html>busy</html>", "is not an SVG drawing"},
    };
    // svgProblem returns an empty string for acceptable bytes and otherwise one sentence giving
    // the reason; SCOPED_TRACE labels any failure with the case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kq::ui::svgProblem(c.svg), c.problem);
    }
}

// Before, Qt's renderer drew the local picture an <image> named.
TEST_F(PictureBytes, ALocalPictureNamedInAnSvgIsNotDrawn) {
    // The control refuses the whole SVG, so IsValid is false and the centre stays transparent.
    tximage image;
    image.resize(20, 20);
    image.setIcon(svgWith(imageOf(red_)));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(Pixel(Render(image), 10, 10), 0x00000000u);
    image.setIcon(svgWith(imageOf(fifo_)));  // a pipe opened here would never return
    EXPECT_FALSE(image.IsValid());
}

// A picture up to 1024 a side is accepted, and one larger than 256 a side comes back shrunk to 256
// with its aspect ratio kept: 1024 x 8 becomes 256 x 2, and 512 x 512 becomes 256 x 256.
TEST_F(PictureBytes, APictureIsDecodedOnlyAtAnIconsSize) {
    const struct {
        const char* name;
        QByteArray bytes;
        QSize kept;  // empty: refused
        std::string problem;
    } cases[] = {
        {"an icon", pngOf(32, 16), QSize(32, 16), ""},
        {"at the bound", pngOf(1024, 8), QSize(256, 2), ""},
        {"kept small", pngOf(512, 512), QSize(256, 256), ""},
        {"wider than an icon", pngOf(1025, 8), QSize(),
         "is 1025 x 8 pixels, more than the 1024 a side an icon may have"},
        {"a picture of 125 MB", pngOf(5600, 5600), QSize(),
         "is 5600 x 5600 pixels, more than the 1024 a side an icon may have"},
        {"not a picture", "<html>busy</html>", QSize(), "is not a picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        // problem starts empty for each case, so an accepted picture must leave it empty.
        const QImage image = kq::ui::decodeIconImage(c.bytes, problem);
        EXPECT_EQ(problem, c.problem);
        // An empty expected size marks a refused case, which must come back as a null image.
        if (c.kept.isEmpty()) {
            EXPECT_TRUE(image.isNull());
        } else {
            EXPECT_EQ(image.size(), c.kept);
        }
    }
}

}  // namespace
