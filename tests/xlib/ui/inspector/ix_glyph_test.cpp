// The inspector's icon glyphs as drawn: the expanders keep the colours of a picture and take the
// node's text colour only when the glyph is of one colour; header icons are drawn at the size
// they are shown.

#include <QHeaderView>

#include "ix_fixture.h"
#include "ix_fixtures.h"
#include "xlib/ui/icons/bitmap_container.h"
#include "xlib/ui/icons/txicons.h"

namespace {

using kq::ui::txNode;

// A square whose left half is red and right half blue.
const QByteArray kTwoColours = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                               R"(<rect x="0" y="0" width="5" height="10" fill="#ff0000"/>)"
                               R"(<rect x="5" y="0" width="5" height="10" fill="#0000ff"/></svg>)";
// A white square.
const QByteArray kOneColour = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                              R"(<rect x="0" y="0" width="10" height="10" fill="#ffffff"/></svg>)";
// Ten black stripes five units wide, five apart, over 100 units.
QByteArray stripes() {
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    for (int x = 0; x < 100; x += 10) {
        svg += "<rect x=\"" + QByteArray::number(x) +
               R"(" y="0" width="5" height="100" fill="#000000"/>)";
    }
    return svg + "</svg>";
}

struct Counts {
    int red = 0, blue = 0, black = 0;
};

Counts countColours(const QImage& image, const QRect& area) {
    Counts n;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) < 255) continue;
            n.red += qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60;
            n.blue += qBlue(px) > 200 && qRed(px) < 60 && qGreen(px) < 60;
            n.black += qRed(px) < 40 && qGreen(px) < 40 && qBlue(px) < 40;
        }
    }
    return n;
}

class Glyphs : public IxTest {
protected:
    // An inspector with expanders on the sample, its expand glyph replaced by `svg`.
    std::unique_ptr<txix> withExpandGlyph(const QByteArray& svg) {
        auto ix = makeIx();
        ix->SetExpanders(true);
        ix->SetExpanderSize(20);
        txIcon* glyph = ix->Icons()->GetIcon("expandwhite-svg");
        EXPECT_NE(glyph, nullptr);
        if (glyph) glyph->SVG = svg;
        ix->IconsReady(nullptr);  // drawn anew from the store
        ix->setaObject(&sample_);
        return ix;
    }
    // The expander area of the node LastVersion, in the inspector's coordinates.
    static QRect expanderArea(txix& ix, txNode* node) {
        const QRect row = ix.visualItemRect(node);
        const QPoint topLeft = ix.viewport()->mapTo(&ix, QPoint(0, row.top()));
        return QRect(topLeft, QSize(ix.indentation(), row.height() - 1));
    }

    tIxSample sample_;
};

TEST_F(Glyphs, AnExpanderPictureOfSeveralColoursKeepsThem) {
    auto ix = withExpandGlyph(kTwoColours);
    ASSERT_EQ(ix->TextColor, 0xFF000000u);
    const QImage image = Render(*ix);
    const Counts n = countColours(image, expanderArea(*ix, root(*ix, "LastVersion")));
    EXPECT_GT(n.red, 10);
    EXPECT_GT(n.blue, 10);
    EXPECT_EQ(n.black, 0);  // not turned into a square of the text colour
}

TEST_F(Glyphs, AOneColourExpanderTakesTheNodesTextColour) {
    auto ix = withExpandGlyph(kOneColour);
    ix->TextColor = 0xFFFF0000u;
    const QImage image = Render(*ix);
    const Counts n = countColours(image, expanderArea(*ix, root(*ix, "LastVersion")));
    EXPECT_GT(n.red, 20);  // the white square, in red
    EXPECT_EQ(n.blue, 0);
}

TEST_F(Glyphs, PicturesAreRecolouredOnlyWhenOfOneColour) {
    const QByteArray circle = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                              R"(<circle cx="5" cy="5" r="4" fill="#ffffff"/></svg>)";
    struct Case {
        const char* name;
        QByteArray svg;
        bool recoloured;
    };
    const std::vector<Case> cases = {
        {"square", kOneColour, true},
        {"anti-aliased circle", circle, true},
        {"two colours", kTwoColours, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage plain = kq::ui::svgPicture(c.svg, QSize(32, 32)).toImage();
        const QImage tinted = kq::ui::svgPicture(c.svg, QSize(32, 32), 0xFF00FF00u).toImage();
        EXPECT_EQ(kq::ui::isOneColour(plain), c.recoloured);
        const QRgb middle = tinted.pixel(16, 16);
        if (c.recoloured) {
            EXPECT_EQ(middle, 0xFF00FF00u);
        } else {
            EXPECT_EQ(tinted, plain);
        }
    }
}

TEST_F(Glyphs, AHeaderIconIsDrawnAtTheSizeItIsShown) {
    auto ix = makeIx();
    ix->resize(400, 300);
    ix->ColVMargin = 10;
    ix->ColHMargin = 10;
    ix->SetTopHeight(120);  // the icon's box: 100 x 100
    ix->SetShowColumns(true);
    ix->SetColTextLeft(QString());
    txIcon* icon = ix->Icons()->GetIcon("stripes-svg");
    ASSERT_NE(icon, nullptr);
    icon->SVG = stripes();
    ix->SetColIcon(0, "stripes-svg");
    ASSERT_FALSE(ix->CL()->data().xIcon.isNull());
    ix->header()->resizeSection(0, 200);

    const QImage header = ix->header()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_GE(header.height(), 120);
    // One line through the icon: every stripe five pixels of black, every gap five of the fill
    // beside the icon; a picture drawn small and scaled up would blur the edges into greys.
    const QRgb fill = header.pixel(5, 60);
    int black = 0, grey = 0;
    for (int x = 10; x < 110; ++x) {
        const QRgb px = header.pixel(x, 60);
        if (qAlpha(px) == 255 && qGray(px) < 10) {
            ++black;
        } else if (px != fill) {
            ++grey;
        }
    }
    EXPECT_EQ(black, 50);
    EXPECT_EQ(grey, 0);
    EXPECT_EQ(ix->CL()->data().xIcon.pixmap(QSize(100, 100)).size(), QSize(100, 100));
}

}  // namespace
