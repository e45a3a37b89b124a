// The inspector's colours taken from the styler's active style: read back from the inspector and
// from its picture.

#include <functional>

#include "fakes/temp_folder.h"
#include "ix_fixture.h"
#include "ix_fixtures.h"
#include "tests/xlib/ui/style/scratch_styles.h"
#include "xlib/ui/style/style_book.h"
#include "xlib/ui/style/txstyler.h"

namespace {

using kq::ui::ArgbValue;
using kq::ui::txNode;
using namespace kq::ui::ix;

// Each role the inspector asks for has a colour of its own; the highlight differs from the
// background, so the background cannot come from it.
constexpr const char* kNight = R"({
  "fills": {
    "background": "#FF102030",
    "alternativeSelection": "#FF708090",
    "line": "#FFC0D0E0"
  },
  "strokes": {"header": "#FF405060"},
  "fonts": {"text": {"color": "#FFE04010"}}
})";
constexpr ArgbValue kBackground = 0xFF102030u;
constexpr ArgbValue kLines = 0xFF405060u;
constexpr ArgbValue kSelection = 0xFF708090u;
constexpr ArgbValue kText = 0xFFE04010u;
constexpr ArgbValue kBorder = 0xFFC0D0E0u;

class IxStyler : public IxTest {
protected:
    // Lists the folder with a plain style in front of Night and makes Night active.
    void activateNight() {
        folder_.write("Styles/Aqua.style", "{}");
        folder_.write("Styles/Night.style", kNight);
        xStyles().LoadStyles();
        tStyleInfo* night = xStyles().ByName("Night");
        ASSERT_NE(night, nullptr);
        ASSERT_TRUE(night->SetActive());
    }

    // An editable inspector with its border on, bound to the sample.
    std::unique_ptr<txix> editInspector() { return editable(sample_); }

    static QRgb at(txix& ix, const QImage& image, QPoint viewportPos) {
        return image.pixel(ix.viewport()->mapTo(&ix, viewportPos));
    }

    kq::fakes::TempFolder folder_{"kq-ix-styles"};
    ScratchStyles styles_{folder_};
    tIxSample sample_;
};

TEST_F(IxStyler, AfterApplyAllStylesTheInspectorWearsTheStylesColours) {
    activateNight();
    auto ix = editInspector();
    IxLog log;
    EXPECT_TRUE(ix->ApplyAllStyles());
    EXPECT_EQ(ix->BGColor(), kBackground);
    EXPECT_EQ(ix->LineColor(), kLines);
    EXPECT_EQ(ix->SelNodeColor, kSelection);
    EXPECT_EQ(ix->TextColor, kText);
    EXPECT_EQ(ix->BorderColor(), kBorder);
    EXPECT_EQ(log.find("txix", TxLogLevel::FYI, "Got Color").size(), 5u);

    txNode* port = root(*ix, "port");
    ASSERT_NE(port, nullptr);
    ix->setCurrentItem(port);
    const QImage image = Render(*ix);
    // The border on every side, the background below the last node.
    EXPECT_EQ(image.pixel(ix->width() / 2, ix->height() - 1), kBorder);
    EXPECT_EQ(image.pixel(0, ix->height() / 2), kBorder);
    EXPECT_EQ(at(*ix, image, QPoint(ix->viewport()->width() / 2, ix->viewport()->height() - 5)),
              kBackground);
    // A node that is not selected: its bottom line; the selected node: its fill.
    txNode* host = root(*ix, "host");
    ASSERT_NE(host, nullptr);
    const QRect hostRow = ix->visualItemRect(host);
    EXPECT_EQ(at(*ix, image, QPoint(hostRow.center().x(), hostRow.bottom())), kLines);
    const QRect portRow = ix->visualItemRect(port);
    EXPECT_EQ(at(*ix, image, QPoint(portRow.right() - 3, portRow.center().y())), kSelection);
    // The names in the text colour.
    int text = 0;
    for (int x = 0; x < ix->header()->sectionSize(0); ++x) {
        for (int y = hostRow.top(); y < hostRow.bottom(); ++y) {
            text += at(*ix, image, QPoint(x, y)) == kText;
        }
    }
    EXPECT_GT(text, 3);
}

TEST_F(IxStyler, EachOperationTakesItsOwnRole) {
    activateNight();
    struct Case {
        const char* name;
        std::function<bool(txix&)> apply;
        std::function<ArgbValue(txix&)> read;
        ArgbValue expected;
    };
    const std::vector<Case> cases = {
        {"ApplyBGStyle", &txix::ApplyBGStyle, &txix::BGColor, kBackground},
        {"ApplyLineStyle", &txix::ApplyLineStyle, &txix::LineColor, kLines},
        {"ApplySelStyle", &txix::ApplySelStyle, [](txix& ix) { return ix.SelNodeColor; },
         kSelection},
        {"ApplyTextStyle", &txix::ApplyTextStyle, [](txix& ix) { return ix.TextColor; }, kText},
        {"ApplyBorder", &txix::ApplyBorder, &txix::BorderColor, kBorder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ix = editInspector();
        const ArgbValue bg = ix->BGColor();
        EXPECT_TRUE(c.apply(*ix));
        EXPECT_EQ(c.read(*ix), c.expected);
        if (c.expected != kBackground) {
            EXPECT_EQ(ix->BGColor(), bg);
        }
    }
}

TEST_F(IxStyler, WithoutAStyleEveryOperationAnswersFalseAndKeepsTheColours) {
    auto ix = editInspector();
    const ArgbValue bg = ix->BGColor(), line = ix->LineColor(), border = ix->BorderColor();
    const ArgbValue sel = ix->SelNodeColor, text = ix->TextColor;
    IxLog log;
    for (const auto& apply : {&txix::ApplyBGStyle, &txix::ApplyLineStyle, &txix::ApplySelStyle,
                              &txix::ApplyTextStyle, &txix::ApplyBorder, &txix::ApplyAllStyles}) {
        EXPECT_FALSE((ix.get()->*apply)());
    }
    EXPECT_EQ(ix->BGColor(), bg);
    EXPECT_EQ(ix->LineColor(), line);
    EXPECT_EQ(ix->BorderColor(), border);
    EXPECT_EQ(ix->SelNodeColor, sel);
    EXPECT_EQ(ix->TextColor, text);
    EXPECT_EQ(log.find("txix", TxLogLevel::FYI, "Could not get color").size(), 10u);
}

}  // namespace
