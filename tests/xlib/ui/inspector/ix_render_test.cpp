// Pictures of the inspector for a person to look at, kept as build artefacts: a nested object
// with a list, in the light and the dark preset.

#include <QDir>

#include "ix_fixture.h"
#include "ix_fixtures.h"
#include "platform/reflection/class_registry.h"

namespace {

using namespace kq::ui::ix;

class Render : public IxTest {
protected:
    // An editable inspector on the nested fixture, everything expanded, sized to its content.
    std::unique_ptr<txix> nestedInspector(tIxSample& sample, txIXStyle style) {
        auto ix = makeIx();
        ix->SetIXType(ixEdit);
        ix->SetExpanders(true);
        ix->APplyDefaultStyle();
        ix->setIXStyle(style);
        ix->ListAddCol = 1;
        ix->ListRemoveCOl = 1;
        ix->onGetGenericName = [](txix*, QObject* object, int column, QString& name) {
            if (auto* row = qobject_cast<tIxRow*>(object); row && column == 0) name = row->m_name;
        };
        ix->FullWidthCol = "colright";
        ix->SetEnableAutoHeight(true);
        ix->resize(520, 300);
        ix->setaObject(&sample);
        ix->FullExpand();
        clock.advance(50);
        ix->resize(520, 2000);
        KitTest::Render(*ix);  // measures every text
        ix->doAutoSize(-1);
        return ix;
    }

    static void save(txix& ix, const QString& name) {
        const QImage image = KitTest::Render(ix);
        const QString dir = QStringLiteral(KQ_ARTIFACTS_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
    }
};

TEST_F(Render, NestedObjectInBothPresets) {
    tIxSample sample;
    for (int i = 0; i < 2; ++i) {
        tIxRow* row = sample.m_rows->add();
        row->m_name = QStringLiteral("unit %1").arg(i + 1);
        row->m_size = 8 << i;
    }
    sample.m_host = "switch-7.example.net";
    auto light = nestedInspector(sample, Light);
    light->setCurrentItem(root(*light, "port"));
    save(*light, "inspector_nested_light.png");
    const QImage image = KitTest::Render(*light);
    EXPECT_EQ(image.height(), light->height());
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() - 1), 0xFF000000u);  // the border

    auto dark = nestedInspector(sample, Dark);
    dark->setCurrentItem(root(*dark, "port"));
    save(*dark, "inspector_nested_dark.png");
}

}  // namespace
