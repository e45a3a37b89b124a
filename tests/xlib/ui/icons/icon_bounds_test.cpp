// An icon is drawn from its own bytes only and costs no more memory than an icon: what the icon
// server sends (and what the cache holds) is refused when an SVG refers to anything outside
// itself or a picture declares more than an icon's size, with the reason logged; a listing
// larger than any icon set's is refused once for every store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "icon_fixture.h"
#include "support/log_capture.h"
#include "support/odd_files.h"
#include "xlib/ui/controls/picture_bytes.h"
#include "xlib/ui/icons/inspector_icons.h"
#include "xlib/ui/icons/txicons.h"

using kq::fakes::TempFolder;

namespace {

// A solid PNG of the given size as base64 text, for data URIs inside the SVGs.
std::string base64Png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

// An 8 by 8 SVG with an XML declaration and the xlink namespace; the optional doctype goes between
// the declaration and the root.
std::string svgWith(const std::string& inside, const std::string& doctype = "") {
    return "<?xml version=\"1.0\"?>" + doctype +
           "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" height=\"8\">" +
           inside + "</svg>";
}

// An image element covering the whole 8 by 8 drawing, pointing at href through the given
// attribute.
std::string imageOf(const std::string& href, const std::string& attribute = "xlink:href") {
    return "<image x=\"0\" y=\"0\" width=\"8\" height=\"8\" " + attribute + "=\"" + href + "\"/>";
}

class IconBounds : public ServedIconTest {
protected:
    void SetUp() override {
        // Calls IconTest::SetUp directly, then makes the pipe and writes folder.svg before
        // starting to serve.
        IconTest::SetUp();
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        server_.write("icons/txfstv/folder.svg", svgOf("#123456"));
        serve();
    }

    TempFolder local_{"kq-icons-local"};
    const std::string fifo_ = (local_ / "pipe").string();
};

// One file the server sends, and whether it must be kept or refused.
struct Served {
    const char* label;
    std::string file;   // in the set, on the server
    std::string bytes;  // what the server sends
    bool kept;
    std::string why;  // the logged reason after the URL, when refused
};

TEST_F(IconBounds, WhatTheServerSendsIsCheckedBeforeItIsKeptOrDrawn) {
    // A real 8 by 8 picture on local disk, to show that even a readable local file named in an SVG
    // is refused.
    const std::string picture = local_.write("picture.png", pngOf(8, 8)).string();
    const std::string refused = ", outside its own bytes";
    const std::vector<Served> cases = {
        {"an image of a named pipe", "a.svg", svgWith(imageOf(fifo_)), false,
         "refers to " + fifo_ + refused},
        {"an image of the standard input", "a.svg", svgWith(imageOf("/dev/stdin")), false,
         "refers to /dev/stdin" + refused},
        {"an image of a local picture", "a.svg", svgWith(imageOf(picture)), false,
         "refers to " + picture + refused},
        {"a file address", "a.svg", svgWith(imageOf("file://" + picture)), false,
         "refers to file://" + picture + refused},
        {"an SVG 2 href", "a.svg", svgWith(imageOf(fifo_, "href")), false,
         "refers to " + fifo_ + refused},
        {"an external entity", "a.svg",
         svgWith("<text>&x;</text>", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"" + fifo_ + "\">]>"),
         false, "declares the external entity x"},
        {"a style sheet instruction", "a.svg",
         "<?xml-stylesheet href=\"" + fifo_ + "\" type=\"text/css\"?>" + svgOf("#123456"), false,
         "refers to a style sheet"},
        {"an embedded picture larger than an icon", "a.svg",
         svgWith(imageOf("data:image/png;base64," + base64Png(2000, 2000))), false,
         "holds a picture that is 2000 x 2000 pixels, more than the 1024 a side an icon may "
         "have"},
        {"a picture larger than an icon", "a.png", pngOf(2000, 2000), false,
         "is 2000 x 2000 pixels, more than the 1024 a side an icon may have"},
        {"a use of its own shape", "a.svg",
         svgWith("<defs><rect id=\"r\" width=\"8\" height=\"8\"/></defs><use xlink:href=\"#r\"/>"),
         true, ""},
        {"an embedded icon", "a.svg",
         svgWith(imageOf("data:image/png;base64," + base64Png(16, 16))), true, ""},
        {"a picture of an icon's size", "a.png", pngOf(64, 64), true, ""},
    };
    // Each case starts with an empty cache, no served icons and no shared listings, so nothing
    // left by an earlier case can answer this one.
    for (const Served& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(exe_.path() / "xicons");
        std::filesystem::remove_all(server_.path() / "icons");
        kq::ui::forgetSharedIconListings();
        server_.write("icons/txfstv/" + c.file, c.bytes);
        LogCapture log;
        auto icons = open();
        // An icon's name is its file name with the dot replaced by a dash, so a.svg is asked for
        // as a-svg.
        const std::string name = c.file == "a.svg" ? "a-svg" : "a-png";

        txIcon* icon = icons->GetIcon(name);  // a pipe opened here would never return

        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->DidDownload);
        // A refused file is never written to the cache; a kept one is cached and added to bc as a
        // picture.
        EXPECT_EQ(cachedFiles().count(cached(c.file)), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_TRUE(icons->bc.hasPicture(QString::fromStdString(icon->name)));
            if (c.file == "a.svg") {
                EXPECT_EQ(icon->SVG.toStdString(), c.bytes);
            }
        } else {
            // A refusal is logged at Error level with the URL and the reason, and the icon's
            // drawing is not the bytes that were sent.
            EXPECT_TRUE(
                log.has("txIcons",
                        "DownloadIcon = " + urlOf(c.file) + " " + c.why + "; the cached file stays",
                        static_cast<int>(TxLogLevel::Error)));
            EXPECT_NE(icon->SVG.toStdString(), c.bytes);
            EXPECT_FALSE(icons->bc.hasPicture(QString::fromStdString(icon->name)));
        }
    }
}

// The cache folder is anyone's to write: what it holds passes the same checks, and a pipe or a
// link to a device in a cached file's place is not opened.
TEST_F(IconBounds, WhatTheCacheHoldsIsCheckedAsWell) {
    // With empty icon server settings nothing is fetched, so GetIcon works only from what the
    // cache folder holds.
    kq::services::setIconServerSettings({});
    struct Cached {
        const char* label;
        std::string file;
        std::function<void(const std::filesystem::path&)> make;
        std::string why;  // of "Doing SVG"; empty: nothing logged
    };
    const std::vector<Cached> cases = {
        {"an SVG with an image of a pipe", "a.svg",
         [&](const std::filesystem::path& p) {
             // Writes through exe_ with a relative path, which works because path lies inside
             // exe_'s xicons folder, as asserted below.
             exe_.write(std::filesystem::relative(p, exe_.path()).string(),
                        svgWith(imageOf(fifo_)));
         },
         "refers to " + fifo_ + ", outside its own bytes"},
        {"a pipe", "a.svg",
         [](const std::filesystem::path& p) { ASSERT_TRUE(oddFile(p, OddFile::Fifo)); }, ""},
        {"a link to /dev/zero", "a.svg",
         [](const std::filesystem::path& p) { ASSERT_TRUE(oddFile(p, OddFile::DevZeroLink)); }, ""},
        {"a picture larger than an icon", "a.png",
         [&](const std::filesystem::path& p) {
             exe_.write(std::filesystem::relative(p, exe_.path()).string(), pngOf(2000, 2000));
         },
         ""},
    };
    for (const Cached& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(exe_.path() / "xicons");
        auto icons = std::make_unique<txIcons>();
        icons->SetRootPath("txfstv");
        // The image list is on only for the PNG case, the one handled as a picture rather than as
        // SVG text.
        icons->EnableFMXImgList = c.file == "a.png";
        const std::string name = c.file == "a.svg" ? "a-svg" : "a-png";
        // URLtoFN gives the cached file's path; the assertion checks it lies under exe_'s xicons
        // folder before anything is made there.
        const std::filesystem::path path = icons->URLtoFN(name);
        ASSERT_EQ(path.string().rfind((exe_.path() / "xicons").string(), 0), 0u);
        std::filesystem::create_directories(path.parent_path());
        c.make(path);
        // fileFace is recorded before GetIcon so the test can check at the end that the cached
        // entry was left as it was.
        const std::string before = fileFace(path);
        LogCapture log;

        txIcon* icon = icons->GetIcon(name);

        // An oversized cached PNG makes GetIcon return null and logs the image list's error; an
        // SVG case still yields an icon, but a built-in or empty one.
        if (c.file == "a.png") {
            EXPECT_EQ(icon, nullptr) << "the image list cannot take it";
            EXPECT_TRUE(log.has("txIcons",
                                "txIconsDL.ImgListAdd( = " + path.string() +
                                    " is 2000 x 2000 pixels, more than the 1024 a side an icon "
                                    "may have",
                                static_cast<int>(TxLogLevel::Error)));
        } else {
            ASSERT_NE(icon, nullptr);
            EXPECT_TRUE(icon->BuiltIn || icon->SVG.isEmpty());
            if (!c.why.empty()) {
                EXPECT_TRUE(log.has("txIcons", "Doing SVG = " + path.string() + " " + c.why,
                                    static_cast<int>(TxLogLevel::Error)));
            }
        }
        // In every case nothing from the cache reaches bc.
        EXPECT_FALSE(
            icons->bc.hasPicture(QString::fromStdString(icons->fntobn(path.string(), false))));
        EXPECT_EQ(fileFace(path), before);
    }
}

// A 600 by 300 picture is kept at the largest icon side with its 2:1 ratio, so its height is half
// of kMaxIconSide.
TEST_F(IconBounds, APictureLargerThanItIsDrawnIsKeptSmall) {
    server_.write("icons/txfstv/wide.png", pngOf(600, 300));
    auto icons = open();
    icons->EnableFMXImgList = true;
    txIcon* wide = icons->GetIcon("wide-png");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, kq::ui::kMaxIconSide);
    EXPECT_EQ(wide->height, kq::ui::kMaxIconSide / 2);
}

// A listing larger than any icon set's: refused at its bound, and not asked for again by the
// next store during the back-off.
TEST_F(IconBounds, AListingLargerThanAnySetsIsRefusedOnceForEveryStore) {
    // 20000 entries make the set's listing larger than any icon set's.
    for (int i = 0; i < 20000; ++i) {
        server_.write("icons/txfstv/many/icon-number-" + std::to_string(i) + ".svg", "");
    }
    LogCapture log;
    auto first = open();
    auto second = open();
    // Two stores cause only one listing request, because the first refusal holds for every store
    // during the back-off.
    std::size_t listings = 0;
    for (const std::string& entry : fake_.log().entries())
        listings += entry == "POST /api/FS/GetItems";
    EXPECT_EQ(listings, 1u);
    EXPECT_TRUE(first->FIles().files()->isEmpty());
    EXPECT_TRUE(second->FIles().files()->isEmpty());
    bool said = false;
    // At least one logged error from the listing must say it is not asked for again.
    for (const auto& r : log.find("txIcons", TxLogLevel::Error, "txIcons.getlist = ")) {
        said |= r.text.find("is not asked again") != std::string::npos;
    }
    EXPECT_TRUE(said);
    // Icons still come by their address.
    txIcon* folder = second->GetIcon("folder-svg");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->SVG.toStdString(), svgOf("#123456"));
}

}  // namespace
