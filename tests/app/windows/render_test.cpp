#include <QDir>
#include <QImage>

#include "tests/app/windows/window_fixture.h"

// Renders the window with four units for a person to look at; kept as a build artefact.
TEST_F(WindowTest, RendersTheMainWindowWithFourUnits) {
    CFG->setEnablePolling(false);
    device.setState("0110");
    window->start();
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
