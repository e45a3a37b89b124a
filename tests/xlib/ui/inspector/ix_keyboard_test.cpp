// The inspector as a person uses it: values refused with a reason, editors whose text reads on
// their face, the keyboard (Enter, F2 or typing start an edit of the current row's value, Enter
// takes it, Escape drops it, Tab moves on), the look of selected and refused rows, headers and
// anchors, and the menu's sizes.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <map>

#include "ix_bounds_fixture.h"
#include "ix_fixture.h"
#include "ix_fixtures.h"
#include "xlib/ui/inspector/ix_contrast.h"
#include "xlib/ui/inspector/txix.h"

using kq::ui::ixContrast;
using kq::ui::txColumn;
using kq::ui::txNode;

namespace {

using namespace kq::ui::ix;

// Keyboard fixture: helpers that drive the inspector with synthetic key events and count the
// readable pixels of rendered images.
class Keyboard : public IxTest {
protected:
    // The press and the release both go through sendEvent, which delivers at once, so the widget
    // has handled the key by the time key returns; `text` carries the character for keys that
    // insert one.
    static void key(QWidget& w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(&w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(&w, &release);
    }
    // Types `text` into whatever the inspector has open, else into the inspector.
    static void type(txix& ix, const QString& text) {
        // The target is looked up again for each character because the first character may itself
        // open an editor, and the rest must then reach that editor. Only digits and letters map to
        // key codes: '8' gives Qt::Key_0 + 8, and 'c' gives Qt::Key_A + ('C' - 'A') = Qt::Key_A +
        // 2.
        for (QChar c : text) {
            QWidget* target = ix.Editor() ? ix.Editor() : static_cast<QWidget*>(&ix);
            key(*target,
                c.isDigit() ? Qt::Key_0 + c.digitValue()
                            : Qt::Key_A + (c.toUpper().unicode() - 'A'),
                Qt::NoModifier, QString(c));
        }
    }
    // Dereferences Editor() without a check; every caller asserts first that an editor is open.
    static QWidget& editor(txix& ix) { return *ix.Editor(); }
    // Pixels of `area` that read against `background` (contrast of at least `ratio`).
    static int readablePixels(const QImage& image, const QRect& area, const QColor& background,
                              double ratio = 3.0) {
        // QRect's right() and bottom() are inclusive, so both loops cover the edge pixels. Each
        // comparison yields 0 or 1, so n ends up as the number of pixels whose contrast with
        // `background` reaches `ratio`.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += ixContrast(QColor::fromRgba(image.pixel(x, y)), background) >= ratio;
        return n;
    }
};

// ---- Values refused with a reason --------------------------------------------------------------

TEST_F(Keyboard, ANumberOutsideItsDeclaredBoundsIsRefusedWithTheRange) {
    // One write attempt: the property's row, the text typed into it, and the expected outcome.
    struct Case {
        const char* property;
        const char* text;
        const char* refused;  // the reason, or null when the value is taken
    };
    // Bounds are inclusive: 1 and 65535 are taken while 0 and 70000 are refused. Gain has only a
    // lower bound, so 1e9 passes. Level has only an upper bound. Free has none, so 70000 is taken
    // there.
    const Case cases[] = {
        {"port", "70000", "outside 1..65535"},
        {"port", "0", "outside 1..65535"},
        {"port", "-1", "outside 1..65535"},
        {"port", "65535", nullptr},
        {"port", "1", nullptr},
        {"Gain", "-2", "less than -1.5"},
        {"Gain", "-1.5", nullptr},
        {"Gain", "1e9", nullptr},
        {"Level", "11", "more than 10"},
        {"Level", "10", nullptr},
        {"Free", "70000", nullptr},
    };
    // Each case builds a fresh object and inspector, so no refused state from an earlier case can
    // carry over.
    for (const Case& c : cases) {
        tIxBounded bounded;
        auto ix = editable(bounded);
        txNode* node = root(*ix, c.property);
        ASSERT_NE(node, nullptr) << c.property;
        // The value before the write is kept so the test can show that a refused write leaves the
        // property untouched.
        const QVariant before = bounded.property(c.property);
        // WriteValue must return true exactly when no reason is expected; comparing it with
        // `refused == nullptr` checks both directions.
        EXPECT_EQ(ix->WriteValue(node, c.text), c.refused == nullptr)
            << c.property << " " << c.text;
        if (!c.refused) {
            EXPECT_TRUE(node->data().refusedReason.isEmpty());
            continue;
        }
        EXPECT_EQ(bounded.property(c.property), before) << c.property << " " << c.text;
        const QString reason = node->data().refusedReason;
        EXPECT_EQ(reason, QString(c.refused));
        // The reason must also appear in the value column's tooltip, where the user can read it.
        EXPECT_TRUE(node->toolTip(1).contains(reason)) << node->toolTip(1).toStdString();
    }
}

// The owner's check comes before the conversion: it refuses with its own reason, or hands on the
// text in the form to write.
TEST_F(Keyboard, AValueCheckRefusesOrRewritesBeforeTheConversion) {
    tIxBounded bounded;
    auto ix = editable(bounded);
    // The check receives the text by reference. A non-empty return refuses with that reason, and a
    // changed `text` is what gets converted. Rows other than Free return an empty string and pass
    // through unchanged.
    ix->onCheckValue = [](txNode* node, QString& text) {
        if (node->text(0) != QLatin1String("Free")) return QString();
        if (text == QLatin1String("13")) return QStringLiteral("unlucky");
        if (text == QLatin1String("ten")) text = QStringLiteral("10");
        return QString();
    };
    txNode* free = root(*ix, "Free");
    ASSERT_NE(free, nullptr);
    EXPECT_FALSE(ix->WriteValue(free, "13"));
    EXPECT_EQ(free->data().refusedReason, "unlucky");
    // Beside the reason, refusedText keeps the text exactly as it was typed.
    EXPECT_EQ(free->data().refusedText, "13");
    // The refused "13" never reached the object, so m_free keeps its starting 0.
    EXPECT_EQ(bounded.m_free, 0);
    // The check rewrites "ten" to "10" before conversion, so the write succeeds and clears the
    // earlier refusal's reason.
    EXPECT_TRUE(ix->WriteValue(free, "ten"));
    EXPECT_EQ(bounded.m_free, 10);
    EXPECT_TRUE(free->data().refusedReason.isEmpty());
    // Other rows go straight to the conversion, their bounds included.
    txNode* port = root(*ix, "port");
    EXPECT_FALSE(ix->WriteValue(port, "70000"));
    EXPECT_EQ(port->data().refusedReason, "outside 1..65535");
}

// ---- Editors that show what is edited ----------------------------------------------------------

TEST_F(Keyboard, TheEditorsTextAndSelectionReadOnItsFace) {
    // One pair of selection colours for the inspector to use while a value is being edited.
    struct Look {
        const char* name;
        QRgb selNode;
        QRgb selText;
    };
    // The settings window's dark green with white, the edit preset's sky blue with black, and
    // colours that would hide the text: white on white, black on black.
    const Look looks[] = {{"settings", 0xFF006400u, 0xFFFFFFFFu},
                          {"edit preset", 0xFF87CEEBu, 0xFF000000u},
                          {"white on white", 0xFFFFFFFFu, 0xFFFFFFFFu},
                          {"black on black", 0xFF000000u, 0xFF000000u}};
    // The last two looks give the text and the selection the same colour, so the editor has to
    // choose its own readable colours, not copy these.
    for (const Look& look : looks) {
        tIxSample sample;
        auto ix = editable(sample);
        ix->SelNodeColor = look.selNode;
        ix->SelTextColor = look.selText;
        txNode* host = root(*ix, "host");
        ix->setCurrentItem(host);
        ix->editItem(host, 1);
        auto* edit = qobject_cast<QLineEdit*>(ix->Editor());
        ASSERT_NE(edit, nullptr) << look.name;
        EXPECT_TRUE(edit->hasSelectedText()) << look.name;  // it opens with the value selected
        const QPalette pal = edit->palette();
        // The face must be opaque, or the row fill behind it would decide the contrast.
        const QColor face = pal.color(QPalette::Base);
        EXPECT_EQ(face.alpha(), 255) << look.name;
        // Three thresholds: the text against the face at 4.5, the selection against the face at
        // 1.5 so it can be seen, and the selected text against the selection at 4.5.
        EXPECT_GE(ixContrast(pal.color(QPalette::Text), face), 4.5) << look.name;
        EXPECT_EQ(pal.color(QPalette::Highlight).alpha(), 255) << look.name;
        EXPECT_GE(ixContrast(pal.color(QPalette::Highlight), face), 1.5) << look.name;
        EXPECT_GE(ixContrast(pal.color(QPalette::HighlightedText), pal.color(QPalette::Highlight)),
                  4.5)
            << look.name;
        // As drawn: the selected value's glyphs stand out from the selection behind them.
        const QImage image = edit->grab().toImage();
        const QColor mark = pal.color(QPalette::Highlight);
        // The 2-pixel inset skips the frame. More than 15 pixels that contrast at 3 or more with
        // the selection colour means the selected glyphs are drawn visibly.
        EXPECT_GT(readablePixels(image, image.rect().adjusted(2, 2, -2, -2), mark), 15)
            << look.name;
        // The edit is ended before the next look builds a new inspector.
        ix->StopEditing(false);
    }
}

// The same white-on-white colours as above, now against the plain-text editor used for string
// lists.
TEST_F(Keyboard, TheStringListEditorReadsAndEndsByKeyboard) {
    tIxSample sample;
    auto ix = editable(sample);
    ix->SelNodeColor = 0xFFFFFFFFu;
    ix->SelTextColor = 0xFFFFFFFFu;
    txNode* lines = root(*ix, "Lines");
    ix->editItem(lines, 1);
    auto* memo = qobject_cast<QPlainTextEdit*>(ix->Editor());
    ASSERT_NE(memo, nullptr);
    EXPECT_GE(
        ixContrast(memo->palette().color(QPalette::Text), memo->palette().color(QPalette::Base)),
        4.5);
    // The cursor is moved to the end, so a Tab that inserted a tab character would change the
    // lines. The unchanged {"one","two"} shows that Tab takes the text instead.
    memo->moveCursor(QTextCursor::End);
    key(*memo, Qt::Key_Tab, Qt::NoModifier, "\t");  // takes the lines and moves on
    EXPECT_EQ(sample.m_lines, QStringList({"one", "two"}));
    EXPECT_NE(ix->Editor(), memo);
    ix->StopEditing(false);

    ix->editItem(lines, 1);
    memo = qobject_cast<QPlainTextEdit*>(ix->Editor());
    ASSERT_NE(memo, nullptr);
    memo->moveCursor(QTextCursor::End);
    // Shift+Return inserts a line break and keeps the editor open. A plain Return then ends the
    // edit and writes all three lines.
    key(*memo, Qt::Key_Return, Qt::ShiftModifier, "\r");  // a new line
    memo->insertPlainText("three");
    EXPECT_NE(ix->Editor(), nullptr);
    key(*memo, Qt::Key_Return, Qt::NoModifier, "\r");  // takes them
    EXPECT_EQ(ix->Editor(), nullptr);
    EXPECT_EQ(sample.m_lines, QStringList({"one", "two", "three"}));
}

// ---- The keyboard ------------------------------------------------------------------------------

TEST_F(Keyboard, EnterF2OrTypingEditTheCurrentRowsValue) {
    // One way of starting an edit, the digits typed after it, and the port value expected once
    // Enter takes them.
    struct Case {
        const char* name;
        int startKey;  // 0: typing starts the edit
        QString typed;
        int expected;
    };
    // Both the main Return key and the keypad Enter start an edit.
    const Case cases[] = {{"Enter", Qt::Key_Return, "81", 81},
                          {"keypad Enter", Qt::Key_Enter, "82", 82},
                          {"F2", Qt::Key_F2, "83", 83},
                          {"typing", 0, "84", 84}};
    // A fresh sample for each case, so the expected port is never left over from a previous case.
    for (const Case& c : cases) {
        tIxSample sample;
        auto ix = editable(sample);
        txNode* port = root(*ix, "port");
        // The name cell is current: the edit is still the value's.
        ix->setCurrentItem(port, 0);
        // With startKey 0 nothing is pressed first; the first typed digit opens the editor and
        // becomes its text.
        if (c.startKey) {
            key(*ix, c.startKey);
            ASSERT_NE(ix->Editor(), nullptr) << c.name;
            // Enter and F2 select the value: what is typed replaces it.
        }
        type(*ix, c.typed);
        ASSERT_NE(ix->Editor(), nullptr) << c.name;
        // The editor holds only the typed digits, so the old value was replaced rather than
        // appended to.
        EXPECT_EQ(ix->GetEditValue(), c.typed) << c.name;
        // The editor sits over the value cell, left edges equal.
        EXPECT_EQ(ix->Editor()->geometry().left(),
                  ix->visualRect(ix->indexFromItem(port, 1)).left())
            << c.name;
        EXPECT_EQ(ix->ActiveNode(), port) << c.name;
        key(editor(*ix), Qt::Key_Return);
        QApplication::processEvents();  // the view takes an accepted text after the key
        EXPECT_EQ(ix->Editor(), nullptr) << c.name;
        EXPECT_EQ(sample.m_port, c.expected) << c.name;
    }
}

// 4747 is the sample's port before the edit; after Escape it must still be 4747, not 9.
TEST_F(Keyboard, EscapeDropsTheEditAndTheValueStays) {
    tIxSample sample;
    auto ix = editable(sample);
    ix->setCurrentItem(root(*ix, "port"));
    type(*ix, "9");
    ASSERT_NE(ix->Editor(), nullptr);
    key(editor(*ix), Qt::Key_Escape);
    EXPECT_EQ(ix->Editor(), nullptr);
    EXPECT_EQ(sample.m_port, 4747);
}

TEST_F(Keyboard, ArrowsAndTabMoveTheActiveNodeWithTheCurrentRow) {
    tIxSample sample;
    auto ix = editable(sample);
    std::vector<txNode*> seen;
    // Records every active-node change; after the Up key exactly one entry is expected.
    ix->onActiveNodeCHange = [&](txix*, txNode* n) { seen.push_back(n); };
    txNode* port = root(*ix, "port");
    txNode* host = root(*ix, "host");
    ix->setCurrentItem(port);
    key(*ix, Qt::Key_Up);
    txNode* above = txNode::of(ix->currentItem());
    ASSERT_NE(above, port);
    EXPECT_EQ(ix->ActiveNode(), above);
    ASSERT_EQ(seen.size(), 1u);

    // Tab in an editor takes its text and opens the next row's value, which becomes active.
    ix->setCurrentItem(host);
    key(*ix, Qt::Key_F2);
    ASSERT_NE(ix->Editor(), nullptr);
    // Sets the editor's text directly, without sending key events.
    txixDelegate::setEditorText(ix->Editor(), "10.0.0.9");
    // Tab writes the host and opens an editor on the next row, which becomes both current and
    // active; the editor's top edge matches that row's value cell.
    key(editor(*ix), Qt::Key_Tab);
    EXPECT_EQ(sample.m_host, "10.0.0.9");
    ASSERT_NE(ix->Editor(), nullptr);
    txNode* next = txNode::of(ix->currentItem());
    EXPECT_NE(next, host);
    EXPECT_EQ(ix->ActiveNode(), next);
    EXPECT_EQ(ix->Editor()->geometry().top(), ix->visualRect(ix->indexFromItem(next, 1)).top());
    // Backtab goes back to the host's value.
    key(editor(*ix), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_NE(ix->Editor(), nullptr);
    EXPECT_EQ(ix->ActiveNode(), host);
    EXPECT_EQ(ix->GetEditValue(), "10.0.0.9");
    ix->StopEditing(false);
}

// A real window, with a line edit after the inspector, so focus has somewhere to go when it
// leaves.
TEST_F(Keyboard, TabAfterTheLastValueLeavesTheInspector) {
    tIxBounded bounded;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ix = new txix(&window, &clock);
    layout->addWidget(ix);
    auto* after = new QLineEdit(&window);
    layout->addWidget(after);
    ix->DisableTestSizing = true;
    ix->SetIXType(ixEdit);
    ix->APplyDefaultStyle();
    ix->setaObject(&bounded);
    window.show();
    // The window is shown and made active, because hasFocus stays false for widgets in a window
    // that is not active.
    QApplication::setActiveWindow(&window);
    ix->setFocus();
    txNode* last = ix->nodeAt(ix->topLevelItemCount() - 1);
    ix->setCurrentItem(last);
    key(*ix, Qt::Key_F2);
    ASSERT_NE(ix->Editor(), nullptr);
    ix->Editor()->setFocus();
    // Tab in the last row's editor closes the edit and moves focus to the next widget in the
    // window.
    key(editor(*ix), Qt::Key_Tab);
    EXPECT_EQ(ix->Editor(), nullptr);
    EXPECT_TRUE(after->hasFocus());
}

// ---- How rows look -----------------------------------------------------------------------------

TEST_F(Keyboard, TheFocusedCurrentRowHasNoFrame) {
    // The window has no margins; a focused inspector with a current row must render identically to
    // one with no focus, no current item and no selection.
    tIxSample sample;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ix = new txix(&window, &clock);
    layout->addWidget(ix);
    ix->DisableTestSizing = true;
    ix->SetIXType(ixInfo);
    ix->APplyDefaultStyle();
    ix->setaObject(&sample);
    window.resize(400, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ix->setFocus();
    ix->setCurrentItem(root(*ix, "host"));
    ASSERT_TRUE(ix->hasFocus());
    const QImage focused = Render(*ix);
    ix->clearFocus();
    ix->setCurrentItem(nullptr);
    ix->clearSelection();
    const QImage plain = Render(*ix);
    EXPECT_EQ(focused, plain);
}

TEST_F(Keyboard, ANoSelectStyleNodeLooksUnselected) {
    tIxSample sample;
    auto ix = makeIx();
    ix->SetIXType(ixInfo);
    ix->APplyDefaultStyle();
    ix->ShowChanges = true;
    ix->ExtendedNodeTextColor = 0xFF0000FFu;
    ix->setaObject(&sample);
    txNode* host = root(*ix, "host");
    // Marked as changed with ShowChanges on, so both renders draw the same changed row; only the
    // selection differs between them.
    host->data().SetChanged(true);
    const QImage unselected = Render(*ix);
    ix->setCurrentItem(host);
    host->setSelected(true);
    EXPECT_EQ(Render(*ix), unselected);
}

// "x" cannot be converted to a port, so the write is refused; the row's name must read at contrast
// 4.5 against RefusedColor.
TEST_F(Keyboard, ARefusedRowsTextReadsOnItsFill) {
    tIxSample sample;
    auto ix = editable(sample);
    ix->SelNodeColor = 0xFF006400u;  // the settings window's colours
    ix->SelTextColor = 0xFFFFFFFFu;
    txNode* port = root(*ix, "port");
    ix->setCurrentItem(port);
    ASSERT_FALSE(ix->WriteValue(port, "x"));
    const QImage image = Render(*ix);
    // visualRect is in viewport coordinates while Render grabs the whole inspector, hence the
    // translation by the viewport's position. The trim of 1 pixel on three sides and 2 at the
    // bottom keeps the frame and the row line out of the count.
    const QRect cell = ix->visualRect(ix->indexFromItem(port, 0))
                           .translated(ix->viewport()->pos())
                           .adjusted(1, 1, -1, -2);
    EXPECT_GT(readablePixels(image, cell, QColor::fromRgba(ix->RefusedColor), 4.5), 10);
}

TEST_F(Keyboard, HeaderTextsReadOnTheirFill) {
    // Both inspector types get the Light style and the same header texts, and each header must
    // read against TopColor.
    for (txixType type : {ixEdit, ixInfo}) {
        tIxSample sample;
        auto ix = makeIx();
        ix->SetIXType(type);
        ix->APplyDefaultStyle();
        ix->setIXStyle(Light);
        ix->SetColTextLeft("Name");
        ix->SetColTextRight("Value");
        ix->SetShowColumns(true);
        ix->setaObject(&sample);
        const QImage image = Render(*ix);
        // The header is a child of the inspector, so its geometry is already in the rendered
        // image's coordinates.
        const QRect header = ix->header()->geometry().adjusted(2, 2, -2, -2);
        EXPECT_GT(readablePixels(image, header, QColor::fromRgba(ix->TopColor), 4.5), 20)
            << (type == ixEdit ? "edit" : "info");
    }
}

TEST_F(Keyboard, TheAddAnchorReadsOnWhite) {
    tIxLists lists;
    auto ix = editable(lists);
    // ListAddCol is set, then the object is bound again; the assertion that follows needs the
    // "add" anchor in the Rows value text.
    ix->ListAddCol = 1;
    ix->setaObject(&lists);
    txNode* rows = root(*ix, "Rows");
    ASSERT_TRUE(ix->NodeText(rows, 1).contains("href=\"add\""));
    const QImage image = Render(*ix);
    const QRect cell = ix->visualRect(ix->indexFromItem(rows, 1)).translated(ix->viewport()->pos());
    EXPECT_GT(readablePixels(image, cell.adjusted(1, 1, -1, -2), Qt::white, 4.5), 10);
}

// A zero date counts as never set and is shown as an empty cell.
TEST_F(Keyboard, ADateNeverSetIsShownEmpty) {
    tIxSample sample;
    sample.m_lastCheck = TDateTime(0);
    auto ix = editable(sample);
    EXPECT_EQ(shown(*ix, root(*ix, "LastCheck")), "");
    // And an empty text sets it back to never.
    sample.m_lastCheck = TDateTime(45413.5);
    // reload makes the inspector read m_lastCheck again after it was changed directly on the
    // object.
    ix->reload();
    EXPECT_TRUE(ix->WriteValue(root(*ix, "LastCheck"), ""));
    EXPECT_EQ(sample.m_lastCheck.days, 0.0);
}

// ---- Sizes -------------------------------------------------------------------------------------

TEST_F(Keyboard, ColAutoWidthSizesFromTheValues) {
    tIxSample sample;
    sample.m_host = "a-rather-long-host-name.of-the-switch.example.org";
    auto ix = editable(sample);
    QAction* a = ix->pm()->findChild<QAction*>("colautowidth");
    ASSERT_NE(a, nullptr);
    // No paint has happened since binding, yet the width must cover the host's advance, so the
    // pass measures the values itself.
    a->trigger();  // nothing painted since binding
    const int needed = QFontMetrics(ix->nodeFont()).horizontalAdvance(sample.m_host);
    EXPECT_GE(ix->columnWidth(1), needed);
    const int once = ix->columnWidth(1);
    // A second pass leaves the width as the first one set it.
    a->trigger();
    EXPECT_EQ(ix->columnWidth(1), once);
}

TEST_F(Keyboard, AShownHeaderIsNeverCutByShortValues) {
    tIxSample sample;
    auto ix = makeIx();
    ix->SetIXType(ixInfo);
    ix->APplyDefaultStyle();
    ix->SetColTextRight("A heading much wider than any value here");
    ix->SetShowColumns(true);
    ix->setaObject(&sample);
    // With -1 the pass runs at once; the value column must fit the header markup plus ColHMargin
    // on both sides.
    ix->doColAutoWidth(-1);
    txColumn* right = ix->col(1);
    const int text =
        static_cast<int>(kq::ui::ixMarkup(right->headerText, right->headerFont).width());
    EXPECT_GE(ix->columnWidth(1), text + 2 * ix->ColHMargin);
}

TEST_F(Keyboard, ShowColumnsMakesRoomForTheHeader) {
    tIxSample sample;
    auto ix = editable(sample);
    ix->SetEnableAutoHeight(true);
    // A size pass run at once gives the height without a header; showing the columns adds
    // TopHeight, and hiding them removes it again.
    ix->doAutoSize(-1);
    const int rows = ix->height();
    QAction* a = ix->pm()->findChild<QAction*>("showcolumns");
    a->trigger();
    EXPECT_EQ(ix->height(), rows + ix->TopHeight());
    a->trigger();
    EXPECT_EQ(ix->height(), rows);
}

// Binding an object must not make the inspector outgrow the 300 by 200 window it is laid out in.
TEST_F(Keyboard, AnInspectorBoundInALayoutKeepsTheLayoutsSize) {
    tIxSample sample;
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* inner = new QVBoxLayout;
    outer->addLayout(inner);
    auto* ix = new txix(&window, &clock);
    inner->addWidget(ix);
    window.resize(300, 200);
    window.show();
    ix->setaObject(&sample);
    EXPECT_LE(ix->width(), 300);
    EXPECT_LE(ix->height(), 200);
}

}  // namespace
