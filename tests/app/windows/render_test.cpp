#include <QDir>
#include <QImage>

#include "tests/app/windows/window_fixture.h"

// Renders the window with four units for a person to look at; kept as a build artefact.
TEST_F(WindowTest, RendersTheMainWindowWithFourUnits) {
    CFG->setEnablePolling(false);
    device.setState("0110");
    Start();
    ASSERT_EQ(window->buttons.size(), 4u);

    // Drawn straight into the saved format: no conversion afterwards.
    QImage image(window->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    window->render(&image);
    EXPECT_EQ(image.size(), QSize(1230, 643));
    const QString dir = QStringLiteral(KQ_ARTIFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(image.save(dir + QStringLiteral("/main_window.png")));

    window->btnScaleTBClick();  // the layout panel open, the switch area turned
    window->btnFlipClick();
    image.fill(Qt::transparent);
    window->render(&image);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/main_window_turned.png")));
}

// The status bar is set apart from the switch area by a thin line along its top edge only.
TEST_F(WindowTest, StatusBarDrawsItsTopLine) {
    const TStrokeBrush& stroke = *window->sb->FMXStroke();
    EXPECT_EQ(stroke.Kind(), kq::ui::TBrushKind::Solid);
    EXPECT_FLOAT_EQ(stroke.Thickness(), 0.2f);
    EXPECT_EQ(window->sb->Sides(), kq::ui::TSides(kq::ui::TSide::Top));

    QImage image(window->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    window->render(&image);
    const int top = window->sb->y();
    const int x = window->width() / 2;
    const QRgb below = image.pixel(x, top + window->sb->height() / 2 + 8);  // inside, off the text
    EXPECT_LT(qGray(image.pixel(x, top)), qGray(below)) << "no line along the top edge";
    EXPECT_EQ(image.pixel(x, top + window->sb->height() - 1), below) << "no line at the bottom";
}
