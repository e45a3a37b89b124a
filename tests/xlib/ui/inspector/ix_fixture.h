#pragma once

// Shared support for the inspector tests: a manual clock per test, an inspector that does not
// make itself 10000 pixels wide (so it can be rendered), and lookups by node text.

#include <QStringList>
#include <memory>
#include <string>

#include "support/log_capture.h"
#include "tests/xlib/ui/controls/kit_fixture.h"
#include "xlib/ui/inspector/ix_clock.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

// Keeps every log record while it lives, normal-level lines included.
using IxLog = LogCapture;

class IxTest : public KitTest {
protected:
    // An inspector on the test's clock, sized for rendering.
    std::unique_ptr<txix> makeIx() {
        auto ix = std::make_unique<txix>(nullptr, &clock);
        ix->DisableTestSizing = true;
        ix->resize(400, 300);
        return ix;
    }
    // An editable inspector in the default style, bound to `object`.
    std::unique_ptr<txix> editable(QObject& object) {
        auto ix = makeIx();
        ix->SetIXType(kq::ui::ix::ixEdit);
        ix->APplyDefaultStyle();
        ix->setaObject(&object);
        return ix;
    }

    static QStringList rootNames(const txix& ix) {
        QStringList names;
        for (int i = 0; i < ix.topLevelItemCount(); ++i) names << ix.topLevelItem(i)->text(0);
        return names;
    }
    static QStringList childNames(const kq::ui::txNode* node) {
        QStringList names;
        for (int i = 0; i < node->childCount(); ++i) names << node->child(i)->text(0);
        return names;
    }
    static kq::ui::txNode* root(const txix& ix, const QString& name) {
        for (int i = 0; i < ix.topLevelItemCount(); ++i) {
            if (ix.topLevelItem(i)->text(0) == name) return ix.nodeAt(i);
        }
        return nullptr;
    }
    static kq::ui::txNode* child(const kq::ui::txNode* node, const QString& name) {
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == name) return node->childNode(i);
        }
        return nullptr;
    }
    // The value as a person reads it.
    static QString shown(txix& ix, kq::ui::txNode* node) {
        return kq::ui::ixPlainText(ix.NodeText(node, 1));
    }

    kq::ui::txManualClock clock;
};
