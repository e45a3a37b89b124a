/*
 * Tests the toolbar button's click, pressed and hover looks and the placement of its picture
 * against its caption, and checks that each named piece of artwork is valid SVG. The fixture sends
 * made-up enter, leave and mouse events straight to a button that is never shown. Which look is
 * active is checked by comparing the fill's active brush state with its Hot, Down and Normal
 * states.
 */
#include "app/windows/toolbar_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include "app/windows/artwork.h"

namespace {

class ToolbarButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // At 60 x 50, the point (30, 25) used by `Send` is the button's middle.
        button.resize(60, 50);
        button.Fill()->Hot()->SetColor(0xFFADFF2Fu);
        button.Fill()->Down()->SetColor(0xFF90EE90u);
    }

    void Send(QEvent::Type type) {
        const QPointF at(30, 25);
        if (type == QEvent::Enter) {
            QEnterEvent e(at, at, button.mapToGlobal(at));
            QApplication::sendEvent(&button, &e);
        } else if (type == QEvent::Leave) {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(&button, &e);
        } else {
            // A press reports the left button as held and a release reports none, as a real
            // pointer does.
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent e(type, at, button.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(&button, &e);
        }
    }
    const txBrushState* Look() const { return button.Fill()->Active(); }

    tToolbarButton button;
};

}  // namespace

TEST_F(ToolbarButtonTest, PressAndReleaseClickWithoutChangingThePressedLook) {
    int clicks = 0;
    QObject::connect(&button, &txRectangle::clicked, [&] { ++clicks; });
    // Pressing and releasing never changes `Down`, whether it starts off or on. Each release
    // counts one click, so two rounds give 2.
    for (bool down : {false, true}) {
        button.SetDown(down);
        Send(QEvent::MouseButtonPress);
        EXPECT_EQ(button.Down(), down);
        Send(QEvent::MouseButtonRelease);
        EXPECT_EQ(button.Down(), down);
    }
    EXPECT_EQ(clicks, 2);
}

// While the pointer is over the button, the pressed look wins over the hover look. Clearing `Down`
// brings the hover look back, and leaving gives the normal look.
TEST_F(ToolbarButtonTest, PointerOverAPressedButtonKeepsItsPressedLook) {
    Send(QEvent::Enter);
    EXPECT_EQ(Look(), button.Fill()->Hot());
    button.SetDown(true);
    EXPECT_EQ(Look(), button.Fill()->Down());
    Send(QEvent::Leave);
    Send(QEvent::Enter);
    EXPECT_EQ(Look(), button.Fill()->Down());
    button.SetDown(false);  // the pointer is still over it
    EXPECT_EQ(Look(), button.Fill()->Hot());
    Send(QEvent::Leave);
    EXPECT_EQ(Look(), button.Fill()->Normal());
}

TEST_F(ToolbarButtonTest, BitmapSitsAboveOrLeftOfTheCaptionOrAlone) {
    button.SetBitmap(kq::windows::Svg(QStringLiteral("socket")));
    // The size sets the picture's height: 88 x 36 scaled to a height of 18 gives a width of 44.
    button.SetBitmapSize(18);
    const QRectF alone = button.BitmapRect();
    EXPECT_EQ(alone.size(), QSizeF(44, 18));  // the socket's 88 x 36 proportions
    EXPECT_EQ(alone.center(), QRectF(button.rect()).center());

    button.SetText(QStringLiteral("1"));
    button.SetBitmapPosition(tToolbarButton::bpTop);
    EXPECT_LE(button.BitmapRect().bottom(), button.TextRect().top());
    button.SetBitmapPosition(tToolbarButton::bpLeft);
    EXPECT_LE(button.BitmapRect().right(), button.TextRect().left());
    EXPECT_NEAR(button.BitmapRect().center().y(), button.TextRect().center().y(), 0.5);
}

TEST(Artwork, EveryNamedPictureIsValidSvg) {
    for (const char* name :
         {"unit", "socket", "settings", "reload", "expand", "rotate180", "screen"}) {
        const QByteArray svg = kq::windows::Svg(QString::fromLatin1(name));
        ASSERT_FALSE(svg.isEmpty()) << name;
        EXPECT_TRUE(QSvgRenderer(svg).isValid()) << name;
    }
    // An unknown name gives an empty array.
    EXPECT_TRUE(kq::windows::Svg(QStringLiteral("Item1")).isEmpty());
    // The unit picture keeps the proportions the layout is made for.
    EXPECT_EQ(QSvgRenderer(kq::windows::Svg(QStringLiteral("unit"))).viewBoxF().size(),
              QSizeF(1676, 157));
}
