#include <QDir>
#include <QImage>

#include "tests/app/windows/window_fixture.h"

// Renders the window with four units for a person to look at; kept as a build artefact.
TEST_F(WindowTest, RendersTheMainWindowWithFourUnits) {
    CFG->setEnablePolling(false);
    device.setState("0110");
    window->start();
    ASSERT_EQ(window->buttons.size(), 4u);

    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1230, 643));
    const QString dir = QStringLiteral(KQ_ARTIFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(image.save(dir + QStringLiteral("/main_window.png")));

    window->btnScaleTBClick();  // the layout panel open, the switch area turned
    window->btnFlipClick();
    EXPECT_TRUE(window->grab().toImage().save(dir + QStringLiteral("/main_window_turned.png")));
}
