// The property inspector on the switch settings, made by the settings window:
// what it shows, how high it makes itself, and its pictures for a person to look at (kept as
// build artefacts, in the light and the dark preset).

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <memory>
#include <vector>

#include "app/device/kqz_cfg.h"
#include "app/windows/settings_window.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/txix.h"

namespace {

using namespace kq::ui::ix;

class SettingsInspector : public ::testing::Test {
protected:
    // The settings window's inspector, made by the window: editable, expanders, a header of 1,
    // the value column taking the spare width, rows at least 75 high, AOG and name hidden,
    // height 8000 until the automatic height takes over.
    txix* settingsInspector() {
        forms.push_back(std::make_unique<TCFGForm>());
        return forms.back()->CreateIX(&cfg);
    }

    static QImage render(txix& ix) {
        QImage image(ix.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        ix.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Draws it, fits the columns to what was drawn, and saves the picture.
    void save(txix& ix, const QString& name) {
        render(ix);
        ix.doColAutoWidth(-1);
        const QImage image = render(ix);
        const QString dir = QStringLiteral(KQ_ARTIFACTS_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
    }

    tKQZCFG cfg;
    std::vector<std::unique_ptr<TCFGForm>> forms;
};

TEST_F(SettingsInspector, ShowsTheFourSettingsInFileOrder) {
    txix* ix = settingsInspector();
    QStringList names;
    QStringList values;
    for (int i = 0; i < ix->topLevelItemCount(); ++i) {
        names << ix->nodeAt(i)->text(0);
        values << kq::ui::ixPlainText(ix->NodeText(ix->nodeAt(i), 1));
    }
    EXPECT_EQ(names, QStringList({"EnablePolling", "host", "PollMS", "port"}));
    EXPECT_EQ(values, QStringList({"True", "127.0.0.1", "500", "4747"}));
}

TEST_F(SettingsInspector, TakesTheHeightOfItsRowsNotTheInitial8000) {
    txix* ix = settingsInspector();
    // Four rows of the minimum height, the header of 1 and the frame.
    EXPECT_EQ(ix->height(), 4 * 75 + 1 + 2);
    EXPECT_EQ(ix->width(), 616);
    render(*ix);
    EXPECT_EQ(ix->viewport()->height(), 4 * 75);
}

TEST_F(SettingsInspector, EditsTheSettingsInPlace) {
    txix* ix = settingsInspector();
    kq::ui::txNode* poll = ix->nodeAt(2);
    ASSERT_TRUE(ix->WriteValue(poll, "3000"));
    EXPECT_EQ(cfg.PollMS(), 3000);
    EXPECT_FALSE(ix->WriteValue(poll, "3 s"));
    EXPECT_EQ(cfg.PollMS(), 3000);
    EXPECT_FALSE(poll->data().refusedReason.isEmpty());
}

TEST_F(SettingsInspector, PicturesInBothPresets) {
    txix* light = settingsInspector();
    light->setIXStyle(Light);
    light->setCurrentItem(light->nodeAt(1));
    save(*light, "inspector_settings_light.png");

    txix* dark = settingsInspector();
    dark->setIXStyle(Dark);
    dark->setCurrentItem(dark->nodeAt(1));
    save(*dark, "inspector_settings_dark.png");
    EXPECT_EQ(dark->height(), 303);
}

}  // namespace
