// The inspector's presets, popup menu and in-place editing.

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include "ix_fixture.h"
#include "ix_fixtures.h"
#include "platform/reflection/class_registry.h"
#include "xlib/ui/controls/font.h"
#include "xlib/ui/inspector/txix.h"

using kq::ui::txNode;

namespace {

using namespace kq::ui::ix;

// Helpers that drive an inspector as a user would: they open and commit an editor, click cells,
// and read the painted background of a value cell from a rendered image.
class Editing : public IxTest {
protected:
    // Runs once for the whole suite, with the base setup first. tIxRow is then registered in the
    // class registry for the list tests in this suite.
    static void SetUpTestSuite() {
        IxTest::SetUpTestSuite();
        kq::refl::classRegistry().add<tIxRow>();
    }

    // Opens the value editor of `node`, puts `text` in and accepts it.
    static void typeInto(txix& ix, txNode* node, const QString& text, int column = 1) {
        // If editItem opens no editor (read-only or info mode), this ASSERT returns only from this
        // void helper and names the node, so the calling test keeps running. StopEditing(true)
        // commits, and the editor is gone afterwards whether the text was taken or refused.
        ix.editItem(node, column);
        ASSERT_NE(ix.Editor(), nullptr) << node->text(0).toStdString();
        txixDelegate::setEditorText(ix.Editor(), text);
        ix.StopEditing(true);
        EXPECT_EQ(ix.Editor(), nullptr);
    }
    // visualRect is in viewport coordinates, which is what click sends to the viewport.
    static QPoint center(txix& ix, txNode* node, int column) {
        const QRect cell = ix.visualRect(ix.indexFromItem(node, column));
        return cell.center();
    }
    // Press and release both go to the viewport at one point, where the tree view takes mouse
    // input.
    static void click(txix& ix, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(*ix.viewport(), QEvent::MouseButtonPress, button, at);
        Mouse(*ix.viewport(), QEvent::MouseButtonRelease, button, at);
    }
    // visualRect gives viewport coordinates but the image shows the whole inspector, so the point
    // is mapped to the inspector. It is sampled 4 pixels in from the value cell's right edge, at
    // its vertical centre, away from text that starts at the left.
    static QRgb cellColor(txix& ix, txNode* node, const QImage& image) {
        const QRect cell = ix.visualRect(ix.indexFromItem(node, 1));
        return image.pixel(ix.viewport()->mapTo(&ix, QPoint(cell.right() - 4, cell.center().y())));
    }
};

// The Dark preset replaces only some colours, as the SelTextColor check shows; Theme is checked
// only for the style it reports and its background.
TEST_F(Editing, LightAndDarkPresets) {
    auto ix = makeIx();
    ix->setIXStyle(Light);
    EXPECT_EQ(ix->BGColor(), 0xFFFFFFFFu);
    EXPECT_EQ(ix->BGstyle(), bgSingleColor);
    EXPECT_EQ(ix->SelNodeColor, 0xFF87CEEBu);
    EXPECT_EQ(ix->TopColor, 0xFFF5F5F5u);
    EXPECT_EQ(ix->LineColor(), 0xFFD3D3D3u);

    ix->setIXStyle(Dark);
    EXPECT_EQ(ix->ixStyle(), Dark);
    EXPECT_EQ(ix->BGColor(), 0xFF000000u);
    EXPECT_EQ(ix->TextColor, 0xFFFFFFFFu);
    EXPECT_EQ(ix->SelNodeColor, 0xFFFF8C00u);
    EXPECT_EQ(ix->SelTextColor, 0xFF000000u);  // kept from the light preset
    // The dark greys are fully transparent, as the preset gives them.
    EXPECT_EQ(ix->TopColor, 0x00202020u);
    EXPECT_EQ(ix->LineColor(), 0x00141414u);
    EXPECT_EQ(ix->SelLineColor, 0x00141414u);
    EXPECT_EQ(ix->ColSeperatorColor, 0x00525252u);
    EXPECT_EQ(ix->ExtendedNodeColor, 0x00202020u);
    EXPECT_EQ(ix->ExtendedNodeTextColor, 0xFFFFFFFFu);

    ix->setIXStyle(Theme);
    EXPECT_EQ(ix->ixStyle(), Theme);
    EXPECT_EQ(ix->BGColor(), 0xFF000000u);
}

// Checks the presets as painted, not as stored. A fresh Render after each change samples host's
// cell, and once host is current its cell shows the Dark selected-node colour.
TEST_F(Editing, PresetsAsDrawn) {
    tIxSample sample;
    auto ix = makeIx();
    ix->setaObject(&sample);
    txNode* host = root(*ix, "host");
    ix->setIXStyle(Light);
    EXPECT_EQ(cellColor(*ix, host, Render(*ix)), 0xFFFFFFFFu);
    ix->setIXStyle(Dark);
    EXPECT_EQ(cellColor(*ix, host, Render(*ix)), 0xFF000000u);
    ix->setCurrentItem(host);
    EXPECT_EQ(cellColor(*ix, host, Render(*ix)), 0xFFFF8C00u);
}

// APplyDefaultStyle runs after SetIXType(ixInfo), so its defaults are those of info mode: line
// breaks on and zero expander width, against 18 in the edit preset. A click on a value still makes
// the node active, but no selection colour is painted.
TEST_F(Editing, InfoModeOpensNoEditorAndShowsNoSelection) {
    tIxSample sample;
    auto ix = makeIx();
    ix->SetIXType(ixInfo);
    ix->APplyDefaultStyle();
    ix->setaObject(&sample);
    txNode* port = root(*ix, "port");
    EXPECT_FALSE(ix->CanEdit(port, 1));
    ix->editItem(port, 1);
    EXPECT_EQ(ix->Editor(), nullptr);
    click(*ix, center(*ix, port, 1));
    EXPECT_EQ(ix->Editor(), nullptr);
    EXPECT_EQ(ix->ActiveNode(), port);
    EXPECT_EQ(cellColor(*ix, port, Render(*ix)), 0xFFFFFFFFu);
    EXPECT_TRUE(ix->BRLineBreaks);
    EXPECT_EQ(ix->expanderWidth(), 0);
}

// editable() sets edit mode and applies its default style before binding; the CanEdit checks cover
// each refusal case named inline.
TEST_F(Editing, EditModePreset) {
    tIxSample sample;
    auto ix = editable(sample);
    EXPECT_FALSE(ix->readOnly());
    EXPECT_EQ(ix->expanderWidth(), 18);
    EXPECT_EQ(ix->selectionArea(), tsaFromLevel);
    EXPECT_EQ(ix->LineColor(), 0xFFA9A9A9u);
    EXPECT_EQ(ix->topFont()->Size(), 11);
    EXPECT_TRUE(ix->borderVisible());
    EXPECT_TRUE(ix->CanEdit(root(*ix, "port"), 1));
    EXPECT_FALSE(ix->CanEdit(root(*ix, "AOG"), 1));          // read-only property
    EXPECT_FALSE(ix->CanEdit(root(*ix, "LastVersion"), 1));  // an object
    EXPECT_FALSE(ix->CanEdit(root(*ix, "Rows"), 1));         // a list
    EXPECT_FALSE(ix->CanEdit(root(*ix, "port"), 0));         // names, only of items
}

// Each row gives a property, the text typed and the editor class expected: booleans and enums get
// a combo box, the string list a plain text edit, and every other kind a line edit. All eleven
// edits are committed before any value is checked.
TEST_F(Editing, EveryKindIsEditedThroughItsText) {
    tIxSample sample;
    auto ix = editable(sample);
    const struct {
        const char* prop;
        const char* text;
        const char* editor;
    } edits[] = {
        {"port", "8080", "QLineEdit"},         {"Big", "-5", "QLineEdit"},
        {"Ratio", "2.5", "QLineEdit"},         {"Enabled", "False", "QComboBox"},
        {"Level", "lvHigh", "QComboBox"},      {"Flags", "[opGreen]", "QLineEdit"},
        {"host", "device.local", "QLineEdit"}, {"LastCheck", "2024-06-01 08:30:00", "QLineEdit"},
        {"Tint", "#80112233", "QLineEdit"},    {"Letter", "Z", "QLineEdit"},
        {"Lines", "a\nb", "QPlainTextEdit"},
    };
    // An ASSERT inside the loop ends the test at the first property with no editor and names that
    // property.
    for (const auto& e : edits) {
        txNode* node = root(*ix, e.prop);
        ix->editItem(node, 1);
        ASSERT_NE(ix->Editor(), nullptr) << e.prop;
        EXPECT_STREQ(ix->Editor()->metaObject()->className(), e.editor) << e.prop;
        txixDelegate::setEditorText(ix->Editor(), e.text);
        ix->StopEditing(true);
    }
    // Each text is parsed by its kind: "False" gives false, "lvHigh" the enum value, "[opGreen]" a
    // set holding only opGreen (the default opRed and opBlue are dropped), and "a\nb" two list
    // lines.
    EXPECT_EQ(sample.m_port, 8080);
    EXPECT_EQ(sample.m_big, -5);
    EXPECT_EQ(sample.m_ratio, 2.5);
    EXPECT_FALSE(sample.m_enabled);
    EXPECT_EQ(sample.m_level, kq::ixtest::lvHigh);
    EXPECT_EQ(sample.m_flags, tIxSample::Options(tIxSample::opGreen));
    EXPECT_EQ(sample.m_host, "device.local");
    EXPECT_EQ(sample.m_lastCheck.toQDateTime(), QDateTime(QDate(2024, 6, 1), QTime(8, 30)));
    EXPECT_EQ(sample.m_tint, TAlphaColor(0x80112233u));
    EXPECT_EQ(sample.m_letter, QChar('Z'));
    EXPECT_EQ(sample.m_lines, QStringList({"a", "b"}));
    // Sets and colours are shown in the same form in which they are typed.
    EXPECT_EQ(shown(*ix, root(*ix, "Flags")), "[opGreen]");
    EXPECT_EQ(shown(*ix, root(*ix, "Tint")), "#80112233");
}

// An edit below the root writes to the object that owns the property. childNode(2) is the third
// row, whose size goes from 30 to 99, and build goes into the part behind LastVersion. Calling
// setaObject rebinds the same inspector to the second object.
TEST_F(Editing, NestedAndItemPropertiesAreEditedOnTheirOwnObjects) {
    tIxLists lists;
    auto ix = editable(lists);
    txNode* size = child(root(*ix, "Rows")->childNode(2), "size");
    typeInto(*ix, size, "99");
    EXPECT_EQ(lists.m_rows->at(2)->m_size, 99);
    tIxSample sample;
    ix->setaObject(&sample);
    typeInto(*ix, child(root(*ix, "LastVersion"), "build"), "b43");
    EXPECT_EQ(sample.m_part->m_build, "b43");
}

// A refused text reaches onEditRefused, is stored on the node with its reason, shows in the
// value's tooltip, paints the cell in RefusedColor and is logged. Neither the property nor
// onValChanged is touched.
TEST_F(Editing, ARefusedTextKeepsTheValueAndShowsTheRefusal) {
    IxLog log;
    tIxSample sample;
    auto ix = editable(sample);
    ix->SetLineStyle(lsNone);
    txNode* port = root(*ix, "port");
    QString refusedText;
    QString refusedWhy;
    int changed = 0;
    ix->onEditRefused = [&](txix*, txNode*, const QString& text, const QString& why) {
        refusedText = text;
        refusedWhy = why;
    };
    ix->onValChanged = [&](txix*, txNode*) { ++changed; };

    // "12abc" fails the whole-number parse, so 4747 stays in place.
    typeInto(*ix, port, "12abc");
    EXPECT_EQ(sample.m_port, 4747);
    EXPECT_EQ(shown(*ix, port), "4747");
    EXPECT_EQ(refusedText, "12abc");
    EXPECT_EQ(refusedWhy, "not a whole number");
    EXPECT_EQ(port->data().refusedReason, "not a whole number");
    EXPECT_EQ(port->toolTip(1), "Not taken: \"12abc\" (not a whole number)");
    EXPECT_EQ(cellColor(*ix, port, Render(*ix)), ix->RefusedColor);
    EXPECT_TRUE(log.hasText("Edit refused port = 12abc: not a whole number"));
    EXPECT_EQ(changed, 0);

    // In the kind but not in the type: the adapter refuses it.
    typeInto(*ix, port, "99999999999");
    // 99999999999 is a whole number but lies above 2147483647, the largest int, so the refusal
    // comes with a different reason.
    EXPECT_EQ(sample.m_port, 4747);
    EXPECT_EQ(refusedWhy, "out of range");

    // A taken edit clears the stored reason and the tooltip, brings back the plain background and
    // fires onValChanged once.
    typeInto(*ix, port, "81");
    EXPECT_EQ(sample.m_port, 81);
    EXPECT_TRUE(port->data().refusedReason.isEmpty());
    EXPECT_TRUE(port->toolTip(1).isEmpty());
    EXPECT_EQ(cellColor(*ix, port, Render(*ix)), 0xFFFFFFFFu);
    EXPECT_EQ(changed, 1);

    // Taking back the value the property holds is the next edit as well: the refusal goes,
    // nothing is written.
    typeInto(*ix, port, "x");
    // The checks that follow only make sense if "x" was refused.
    ASSERT_FALSE(port->data().refusedReason.isEmpty());
    typeInto(*ix, port, "81");
    EXPECT_TRUE(port->data().refusedReason.isEmpty());
    EXPECT_TRUE(port->toolTip(1).isEmpty());
    EXPECT_EQ(cellColor(*ix, port, Render(*ix)), 0xFFFFFFFFu);
    // The count is still 1 from the earlier 81: taking back the held value fires no change event.
    EXPECT_EQ(changed, 1);
}

// The node's text is painted under the editor; the editor's face hides it.
TEST_F(Editing, TheEditorCoversTheTextOfItsCell) {
    tIxSample sample;
    auto ix = editable(sample);
    txNode* host = root(*ix, "host");
    // Making host current paints its row in SelNodeColor, which is the face the editor is compared
    // against below.
    ix->setCurrentItem(host);
    ix->editItem(host, 1);
    ASSERT_NE(ix->Editor(), nullptr);
    // With the editor emptied, nothing of its own text lies right of the cursor, so any other
    // colour there would come from the old value showing through.
    txixDelegate::setEditorText(ix->Editor(), QString());
    const QImage image = Render(*ix);
    // Editor geometry is in viewport coordinates; shifting it by the viewport's position gives the
    // coordinates of the rendered image.
    const QRect cell = ix->Editor()->geometry().translated(ix->viewport()->pos());
    const QRgb face = ix->SelNodeColor;
    // Pixels are counted over a 72-pixel strip, from 8 to 80 in from the left and 2 pixels inside
    // the top and bottom.
    int other = 0;
    // Right of the text cursor, over where the old value was drawn.
    for (int x = cell.left() + 8; x < cell.left() + 80; ++x)
        for (int y = cell.top() + 2; y < cell.bottom() - 2; ++y) other += image.pixel(x, y) != face;
    EXPECT_EQ(other, 0);
}

// When the editor opens, onEdit gets the old value. On commit, onEditing gets the new text, then
// onFinishEditing and onValChanged fire. SetEditValue and GetEditValue work through the open
// editor.
TEST_F(Editing, EditingEvents) {
    tIxSample sample;
    auto ix = editable(sample);
    txNode* host = root(*ix, "host");
    QStringList seen;
    int finished = 0;
    int cancelled = 0;
    int changed = 0;
    ix->onEdit = [&](const QString& v) { seen << "edit " + v; };
    ix->onEditing = [&](const QString& v) { seen << "editing " + v; };
    ix->onFinishEditing = [&](txix*) { ++finished; };
    ix->onCancelEditing = [&](txix*) { ++cancelled; };
    ix->onValChanged = [&](txix*, txNode* n) {
        ++changed;
        EXPECT_EQ(n, host);
    };

    ix->editItem(host, 1);
    EXPECT_EQ(ix->GetEditValue(), "127.0.0.1");
    ix->SetEditValue("10.1.2.3");
    EXPECT_EQ(ix->GetEditValue(), "10.1.2.3");
    ix->StopEditing(true);
    EXPECT_EQ(seen, QStringList({"edit 127.0.0.1", "editing 10.1.2.3"}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(changed, 1);

    // Accepted without a change: finished, not changed.
    ix->editItem(host, 1);
    ix->StopEditing(true);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(changed, 1);

    // Cancelled: nothing written, no active node.
    ix->SetActiveNode(host);
    ix->editItem(host, 1);
    ix->SetEditValue("never");
    ix->StopEditing(false);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(sample.m_host, "10.1.2.3");
    EXPECT_EQ(ix->ActiveNode(), nullptr);

    // A combo box gives no edit value.
    ix->editItem(root(*ix, "Enabled"), 1);
    EXPECT_EQ(ix->GetEditValue(), "");
    ix->StopEditing(false);
    // EditKind and EditProp follow the current item even with no editor open: Ratio is a Float,
    // and its property is the node's DataPointer.
    ix->setCurrentItem(root(*ix, "Ratio"));
    EXPECT_EQ(ix->EditKind(), kq::refl::PropertyKind::Float);
    EXPECT_EQ(ix->EditProp(), root(*ix, "Ratio")->DataPointer);
}

// Keys are sent to the line edit itself. Escape closes the editor at once and writes nothing.
TEST_F(Editing, EscapeCancelsAndEnterAccepts) {
    tIxSample sample;
    auto ix = editable(sample);
    txNode* port = root(*ix, "port");
    ix->editItem(port, 1);
    auto* edit = qobject_cast<QLineEdit*>(ix->Editor());
    ASSERT_NE(edit, nullptr);
    edit->setText("1");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &escape);
    EXPECT_EQ(ix->Editor(), nullptr);
    EXPECT_EQ(sample.m_port, 4747);

    ix->editItem(port, 1);
    edit = qobject_cast<QLineEdit*>(ix->Editor());
    ASSERT_NE(edit, nullptr);
    edit->setText("2");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QApplication::processEvents();  // the view takes an accepted text after the key
    EXPECT_EQ(ix->Editor(), nullptr);
    EXPECT_EQ(sample.m_port, 2);
}

// In edit mode one press and release on a value cell opens its editor and makes the node active.
TEST_F(Editing, ASingleClickOnAValueOpensItsEditor) {
    tIxSample sample;
    auto ix = editable(sample);
    txNode* port = root(*ix, "port");
    click(*ix, center(*ix, port, 1));
    ASSERT_NE(ix->Editor(), nullptr);
    EXPECT_EQ(ix->ActiveNode(), port);
    ix->StopEditing(false);
    click(*ix, center(*ix, port, 0));  // a name opens nothing
    EXPECT_EQ(ix->Editor(), nullptr);
}

// The combo opens on the current lvMid. Emitting activated(0) stands for a pick; once the event
// loop runs, the editor is closed and lvLow is written, with no StopEditing call.
TEST_F(Editing, PickingAComboEntryTakesIt) {
    tIxSample sample;
    auto ix = editable(sample);
    ix->editItem(root(*ix, "Level"), 1);
    auto* combo = qobject_cast<QComboBox*>(ix->Editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "lvMid");
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(ix->Editor(), nullptr);
    EXPECT_EQ(sample.m_level, kq::ixtest::lvLow);
}

// The set editor's line edit carries an action named setmenu. Its menu lists the elements in
// declaration order, and aboutToShow ticks those present in the text. Ticking opGreen and emitting
// triggered rewrites the text in declaration order, not in the order of picking.
TEST_F(Editing, TheSetEditorOffersTheElements) {
    tIxSample sample;
    auto ix = editable(sample);
    ix->editItem(root(*ix, "Flags"), 1);
    auto* edit = qobject_cast<QLineEdit*>(ix->Editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "[opRed,opBlue]");
    QAction* open = edit->findChild<QAction*>("setmenu");
    ASSERT_NE(open, nullptr);
    QMenu* menu = open->menu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList checked;
    for (QAction* a : menu->actions()) {
        if (a->isChecked()) checked << a->text();
    }
    EXPECT_EQ(checked, QStringList({"opRed", "opBlue"}));
    menu->actions()[1]->setChecked(true);  // opGreen
    emit menu->triggered(menu->actions()[1]);
    EXPECT_EQ(edit->text(), "[opRed,opGreen,opBlue]");
    ix->StopEditing(true);
    EXPECT_EQ(sample.m_flags,
              tIxSample::Options(tIxSample::opRed) | tIxSample::opGreen | tIxSample::opBlue);
}

// onGenericRenamed receives the item, its list and the name by reference, so it can change what is
// stored; here it uppercases the name. The tags survive ixPlainText as literal text, so the typed
// name is not taken as markup. Once AllowGenericRename is off, column 0 is no longer editable.
TEST_F(Editing, ItemsAreRenamedInColumnZero) {
    tIxLists lists;
    auto ix = editable(lists);
    txNode* item = root(*ix, "Rows")->childNode(1);
    EXPECT_TRUE(ix->CanEdit(item, 0));
    ix->onGenericRenamed = [&](txix*, QObject* object, QObject* list, QString& name, bool) {
        EXPECT_EQ(object, lists.m_rows->at(1));
        EXPECT_EQ(list, lists.m_rows);
        name = name.toUpper();
    };
    ix->editItem(item, 0);
    EXPECT_STREQ(ix->Editor()->metaObject()->className(), "QLineEdit");
    ix->SetEditValue("first <b>unit</b>");
    ix->StopEditing(true);
    EXPECT_EQ(kq::ui::ixPlainText(item->text(0)), "FIRST <B>UNIT</B>");
    EXPECT_TRUE(ix->UpdateTimer().isActive());

    ix->AllowGenericRename = false;
    EXPECT_FALSE(ix->CanEdit(item, 0));
}

// Fixes the popup layout: separators appear as "-" with empty object names. MenuCommands finds
// actions by these names.
TEST_F(Editing, PopupMenuItemsAndNames) {
    auto ix = makeIx();
    QStringList captions;
    QStringList names;
    for (QAction* a : ix->pm()->actions()) {
        captions << (a->isSeparator() ? QString("-") : a->text());
        names << a->objectName();
    }
    EXPECT_EQ(captions,
              QStringList({"Expand All", "Collapse All", "-", "Show Columns", "Col auto width", "-",
                           "Bigger Text", "Normal Text", "Smaller Text", "-", "Dont click", "-",
                           "Add Item", "Delete Item"}));
    EXPECT_EQ(names, QStringList({"expandall", "collapseall", "", "showcolumns", "colautowidth", "",
                                  "biggertext", "normaltext", "smallertext", "", "dontclick", "",
                                  "additem", "deleteitem"}));
    EXPECT_TRUE(ix->EnableMenu());
}

// run finds an action by object name and triggers it; its ASSERT returns only from the lambda. The
// ASSERT_GE keeps the first smaller step a full step of 2. If drawn is 12, then bigger, bigger,
// normal and smaller give 14, 16, 12 and 10, and twenty more smaller steps stop at
// kMinReadableFontSize.
TEST_F(Editing, MenuCommands) {
    tIxLists lists;
    auto ix = makeIx();
    ix->setaObject(&lists);
    auto run = [&](const char* name) {
        QAction* a = ix->pm()->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    // Never set: the sizes step from the size the texts are drawn in, and "Normal Text" goes
    // back to it.
    const int drawn = ix->drawnFontSize();
    ASSERT_GE(drawn, txix::kMinReadableFontSize + 2);
    run("biggertext");
    EXPECT_EQ(ix->FontSize(), drawn + 2);
    EXPECT_EQ(ix->drawnFontSize(), drawn + 2);
    run("biggertext");
    EXPECT_EQ(ix->FontSize(), drawn + 4);
    run("normaltext");
    EXPECT_EQ(ix->FontSize(), drawn);
    run("smallertext");
    EXPECT_EQ(ix->FontSize(), drawn - 2);
    // Never below a readable size, however often it is asked.
    for (int i = 0; i < 20; ++i) run("smallertext");
    EXPECT_EQ(ix->FontSize(), txix::kMinReadableFontSize);
    EXPECT_EQ(ix->drawnFontSize(), txix::kMinReadableFontSize);
    run("normaltext");

    run("showcolumns");
    EXPECT_TRUE(ix->showColumns());
    run("expandall");
    EXPECT_TRUE(root(*ix, "Rows")->isExpanded());
    run("collapseall");
    EXPECT_FALSE(root(*ix, "Rows")->isExpanded());
    EXPECT_TRUE(ix->nodeAt(0)->isExpanded());  // the first root node opens again

    // Add Item acts on the active node: with none, the list keeps its 3 rows; with Rows active, a
    // fourth row is added.
    ix->ListAddOption = goDoandNotify;
    run("additem");  // no active node: nothing
    EXPECT_EQ(lists.m_rows->count(), 3);
    ix->SetActiveNode(root(*ix, "Rows"));
    run("additem");
    EXPECT_EQ(lists.m_rows->count(), 4);
    // Dont click is triggered with no check afterwards.
    run("dontclick");
}

// A right press makes the node under it active and shows the menu while the menu is enabled; with
// SetEnableMenu(false) the node still changes but no menu appears. The menu is hidden after each
// check, so the next isVisible reflects only the next press.
TEST_F(Editing, RightPressSetsTheActiveNodeAndOpensTheMenu) {
    IxLog log;
    tIxSample sample;
    auto ix = makeIx();
    ix->setaObject(&sample);
    txNode* port = root(*ix, "port");
    Mouse(*ix->viewport(), QEvent::MouseButtonPress, Qt::RightButton, center(*ix, port, 0));
    EXPECT_EQ(ix->ActiveNode(), port);
    EXPECT_TRUE(ix->pm()->isVisible());
    ix->pm()->hide();

    ix->SetEnableMenu(false);
    Mouse(*ix->viewport(), QEvent::MouseButtonPress, Qt::RightButton,
          center(*ix, root(*ix, "host"), 0));
    EXPECT_EQ(ix->ActiveNode(), root(*ix, "host"));
    EXPECT_FALSE(ix->pm()->isVisible());

    // Below the last row: no node, and the right button still opens the menu.
    ix->SetEnableMenu(true);
    ix->resize(400, 2000);
    Mouse(*ix->viewport(), QEvent::MouseButtonPress, Qt::RightButton, QPoint(50, 1900));
    EXPECT_TRUE(log.hasText("No node"));
    EXPECT_TRUE(ix->pm()->isVisible());
    ix->pm()->hide();
}

// ListAddCol and ListRemoveCOl put the list's anchors in column 1. The click point comes from the
// laid-out markup of the Rows cell: its first line's last run must link to "add", and the click
// lands in the middle of that run, offset by kTextMargin. For example, with x 40 and width 20 it
// lands at cell.left + kTextMargin + 50. The click adds a fourth row.
TEST_F(Editing, AnchorsAreClicked) {
    tIxLists lists;
    auto ix = editable(lists);
    ix->ListAddCol = 1;
    ix->ListRemoveCOl = 1;
    txNode* rows = root(*ix, "Rows");
    const QRect cell = ix->visualRect(ix->indexFromItem(rows, 1));
    const kq::ui::ixMarkup text(ix->NodeText(rows, 1), ix->nodeFont());
    const auto& add = text.lines()[0].runs.back();
    ASSERT_EQ(add.href, "add");
    const QPoint at(cell.left() + txixDelegate::kTextMargin + int(add.x + add.width / 2),
                    cell.center().y());
    click(*ix, at);
    EXPECT_EQ(lists.m_rows->count(), 4);
    EXPECT_EQ(ix->Editor(), nullptr);  // an anchor click opens no editor
}

// The manual clock sets the times: port changes at 5000 ms and host at 8000 ms. At 15999 port has
// been highlighted for 10999 ms and still is; at 16000, 11000 ms after its change, it is not,
// while host is. At 19000 host clears as well, and pending() of 0 shows nothing is left waiting on
// the clock.
TEST_F(Editing, ChangedValuesAreHighlightedForTenSeconds) {
    tIxSample sample;
    auto ix = makeIx();
    ix->SetBGStyle(bgSingleColor);
    ix->SetLineStyle(lsNone);
    ix->ShowChanges = true;
    ix->setaObject(&sample);
    txNode* port = root(*ix, "port");
    txNode* host = root(*ix, "host");
    EXPECT_EQ(cellColor(*ix, port, Render(*ix)), 0xFFFFFFFFu);

    clock.advance(5000);
    sample.m_port = 1;
    ix->UpdateValues();
    QImage image = Render(*ix);
    EXPECT_EQ(cellColor(*ix, port, image), ix->ChangedColor);
    EXPECT_EQ(cellColor(*ix, host, image), 0xFFFFFFFFu);  // unchanged text, no highlight

    clock.advance(3000);
    sample.m_host = "other";
    ix->UpdateValues();
    clock.advance(7999);  // 10.999 s after the port changed
    EXPECT_EQ(cellColor(*ix, port, Render(*ix)), ix->ChangedColor);
    clock.advance(1);  // 11 s: the highlight ends, and a repaint is on its way
    EXPECT_EQ(cellColor(*ix, port, Render(*ix)), 0xFFFFFFFFu);
    EXPECT_EQ(cellColor(*ix, host, Render(*ix)), ix->ChangedColor);
    clock.advance(3000);
    EXPECT_EQ(cellColor(*ix, host, Render(*ix)), 0xFFFFFFFFu);
    EXPECT_EQ(clock.pending(), 0);
}

}  // namespace
