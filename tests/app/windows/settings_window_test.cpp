// The settings window beside the main window, against two fake devices: the one the settings
// name at first and a second one the user moves to. The settings file lives in a temporary
// folder taken as the executable's.
#include "app/windows/settings_window.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <utility>

#include "tests/app/windows/window_fixture.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/txix.h"

using kq::ui::txNode;
using namespace std::chrono_literals;

namespace {

class SettingsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        kq::settings::setExecutableFolder(folder.path());
        ASSERT_TRUE(second.start());
        WindowTest::SetUp();
        MF = window.get();
        kq::windows::createSettingsWindow(*window);
        form = CFGForm;
    }
    void TearDown() override {
        kq::windows::freeSettingsWindow();
        WindowTest::TearDown();
        second.stop();
        kq::settings::setExecutableFolder({});
    }

    // The main window connected to the first device and polling it.
    void Connected() {
        Start();
        ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
        ASSERT_EQ(window->lbTitle->getxText(), "KQZ fake switch (02:00:00:00:4b:5a)");
    }

    // Opens the settings window as the user does: a click on the title bar's settings button.
    void Open() {
        Click(*window->bCFG);
        ASSERT_TRUE(form->isVisible());
        ASSERT_NE(form->ix, nullptr);
        QCoreApplication::processEvents();  // the window lays out what its first show made
    }

    txNode* Row(const char* name) const {
        for (txNode* node : form->ix->allNodes())
            if (node->text(0) == QLatin1String(name)) return node;
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }
    QString Shown(const char* name) const {
        return kq::ui::ixPlainText(form->ix->NodeText(Row(name), 1));
    }

    // A click on the value opens its editor; the text is put in and Enter takes it.
    void Type(const char* name, const QString& text) {
        txix& ix = *form->ix;
        txNode* node = Row(name);
        ASSERT_NE(node, nullptr);
        const QPoint at = ix.visualRect(ix.indexFromItem(node, 1)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, ix.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(ix.viewport(), &e);
        }
        auto* edit = qobject_cast<QLineEdit*>(ix.Editor());
        ASSERT_NE(edit, nullptr) << name;
        edit->selectAll();
        edit->insert(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        // The view takes the text and closes the editor from its event loop.
        ASSERT_TRUE(PumpUntil([&] { return ix.Editor() == nullptr; })) << "Enter ends the edit";
    }

    // A key pressed where the keyboard is (the window when nothing in it has the focus).
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = form;
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : form,
                                &release);
    }
    void TypeKeys(const QString& digits) {
        for (QChar c : digits) Key(Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    }

    // Picks an entry of a Boolean's combo box.
    void Pick(const char* name, const QString& entry) {
        txix& ix = *form->ix;
        ix.editItem(Row(name), 1);
        auto* combo = qobject_cast<QComboBox*>(ix.Editor());
        ASSERT_NE(combo, nullptr) << name;
        const int i = combo->findText(entry);
        combo->setCurrentIndex(i);
        emit combo->activated(i);
        ASSERT_EQ(ix.Editor(), nullptr);
    }

    QString SettingsFile() const { return folder.filePath("CFG/(tKQZCFG).json"); }
    QByteArray FileBytes() const {
        QFile f(SettingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QByteArray& bytes) {
        ASSERT_TRUE(QDir(folder.path()).mkpath("CFG"));
        QFile f(SettingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Expected(bool polling, const char* host, int pollMS, int port) const {
        return QStringLiteral(R"({"AOG":"","EnablePolling":%1,"host":"%2","name":"","PollMS":%3,)"
                              R"("port":%4})")
            .arg(polling ? "true" : "false", host)
            .arg(pollMS)
            .arg(port)
            .toUtf8();
    }

    QTemporaryDir folder;
    kq::fakes::FakeSwitchDevice second{{"00", "02:00:00:00:4b:5b", "KQZ second switch"}};
    TCFGForm* form = nullptr;
};

TEST_F(SettingsWindowTest, ShowsTheFourSettingsAndKeepsItsInspector) {
    EXPECT_EQ(form->windowTitle(), "Settings");
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_EQ(form->ix, nullptr) << "made on the first show";
    Open();
    txix* first = form->ix;
    QStringList names;
    for (int i = 0; i < first->topLevelItemCount(); ++i) names << first->nodeAt(i)->text(0);
    EXPECT_EQ(names, QStringList({"EnablePolling", "host", "PollMS", "port"}));
    for (const char* name : {"EnablePolling", "host", "PollMS", "port"}) {
        EXPECT_EQ(first->nodeAt(int(names.indexOf(name)))->childCount(), 0);
    }
    EXPECT_EQ(Shown("port"), QString::number(device.port()));
    EXPECT_EQ(first->parentWidget(), form->sbContent);
    EXPECT_EQ(first->geometry(), QRect(12, 12, 616, 4 * 75 + 1 + 2));
    EXPECT_EQ(form->Rectangle1->geometry(), QRect(0, 440, 640, 40));
    EXPECT_EQ(form->bOK->geometry(), QRect(416, 8, 100, 24));
    EXPECT_EQ(form->bCancel->geometry(), QRect(532, 8, 100, 24));

    form->close();
    Open();
    EXPECT_EQ(form->Tag, 2);
    EXPECT_EQ(form->ix, first);
}

TEST_F(SettingsWindowTest, OkSavesTheFileAndConnectsToTheNewPort) {
    Connected();
    Open();
    Type("port", QString::number(second.port()));
    EXPECT_EQ(form->Edited()->port(), second.port());
    EXPECT_EQ(CFG->port(), device.port()) << "the panel's settings change with OK only";
    EXPECT_FALSE(QFile::exists(SettingsFile())) << "only OK saves";
    EXPECT_EQ(second.log().size(), 0u) << "nothing asks the second device before OK";

    Click(*form->bOK);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(), Expected(true, "127.0.0.1", 500, second.port()));
    EXPECT_EQ(CFG->port(), second.port());
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));  // the device answers the restart
    // The restart asks the second device who it is.
    const auto asked = second.log().entries();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/csinfo"), 1) << asked.size();
    EXPECT_EQ(window->lbTitle->getxText(), "KQZ second switch (02:00:00:00:4b:5b)");
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 2; }));
    EXPECT_EQ(Pressed(), "11");
}

// What OK restarts with, as the main window then shows it.
TEST_F(SettingsWindowTest, OkRestartsWithThePollingSettings) {
    Connected();
    Open();
    Pick("EnablePolling", "False");
    Type("PollMS", "3000");
    Click(*form->bOK);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(FileBytes(), Expected(false, "127.0.0.1", 3000, device.port()));
    EXPECT_TRUE(window->bUpdate->isVisibleTo(window.get()));
    EXPECT_FALSE(KQZ->Started());
    EXPECT_EQ(KQZ->WaitMS(), 3000);

    Open();
    Pick("EnablePolling", "True");
    Click(*form->bOK);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_FALSE(window->bUpdate->isVisibleTo(window.get()));
    EXPECT_TRUE(KQZ->Started());
    EXPECT_EQ(KQZ->WaitMS(), 3000);
}

enum class Leave { Cancel, Escape, Frame };

struct LeaveCase {
    const char* name;
    bool fileSaved;  // a settings file exists before the edit
    Leave how;
};

class SettingsLeaveTest : public SettingsWindowTest,
                          public ::testing::WithParamInterface<LeaveCase> {
protected:
    // Lets the running poller ask its device a few more times.
    void SomePolls() {
        const std::size_t polls = Count("/get");
        ASSERT_TRUE(PumpUntil([&] { return Count("/get") >= polls + 3; }));
    }
};

// The window edits a copy: the second device's port typed in and taken with Enter reaches
// neither the panel nor the file, and leaving the window without OK drops it.
TEST_P(SettingsLeaveTest, LeavingWithoutOkLeavesThePanelAsItWas) {
    if (GetParam().fileSaved) WriteFile(Expected(true, "127.0.0.1", 500, device.port()));
    const QByteArray before = FileBytes();
    Connected();
    const tKQZ* poller = KQZ;
    Open();
    Type("port", QString::number(second.port()));
    ASSERT_EQ(Shown("port"), QString::number(second.port()));
    SomePolls();
    EXPECT_EQ(second.log().size(), 0u) << "the panel polls the second device before OK";

    switch (GetParam().how) {
        case Leave::Cancel:
            Click(*form->bCancel);
            break;
        case Leave::Escape:
            QApplication::setActiveWindow(form);
            Key(Qt::Key_Escape);
            break;
        case Leave::Frame:
            form->close();
            break;
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(CFG->port(), device.port());
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(KQZ, poller) << "nothing restarts";
    SomePolls();
    EXPECT_EQ(second.log().size(), 0u);
    EXPECT_EQ(window->lbTitle->getxText(), "KQZ fake switch (02:00:00:00:4b:5a)");
    Open();
    EXPECT_EQ(Shown("port"), QString::number(device.port())) << "the edit is gone";
}

void PrintTo(const LeaveCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsLeaveTest,
                         ::testing::Values(LeaveCase{"CancelWithFile", true, Leave::Cancel},
                                           LeaveCase{"CancelWithoutFile", false, Leave::Cancel},
                                           LeaveCase{"EscapeWithFile", true, Leave::Escape},
                                           LeaveCase{"EscapeWithoutFile", false, Leave::Escape},
                                           LeaveCase{"FrameWithFile", true, Leave::Frame},
                                           LeaveCase{"FrameWithoutFile", false, Leave::Frame}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save that fails keeps the window open with the reason in its note line; the panel keeps its
// settings and its connection until a save goes through.
TEST_F(SettingsWindowTest, ASaveThatFailsKeepsTheWindowOpenAndSaysWhy) {
    WriteFile(Expected(true, "127.0.0.1", 500, device.port()));
    const QByteArray before = FileBytes();
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    Connected();
    const tKQZ* poller = KQZ;
    Open();
    Type("port", QString::number(second.port()));

    struct Failure {
        const char* name;
        std::function<void()> spoil, mend;
        QString note;
    };
    const Failure failures[] = {
        {"read-only file", [&] { ASSERT_TRUE(QFile::setPermissions(SettingsFile(), readOnly)); },
         [&] { QFile::setPermissions(SettingsFile(), readOnly | QFile::WriteOwner); },
         QStringLiteral("Not saved: CFG/(tKQZCFG).json is read-only")},
        {"a folder in its place",
         [&] {
             ASSERT_TRUE(QFile::remove(SettingsFile()));
             ASSERT_TRUE(QDir().mkdir(SettingsFile()));
         },
         [&] {
             QDir().rmdir(SettingsFile());
             WriteFile(before);
         },
         QStringLiteral("Not saved: CFG/(tKQZCFG).json: it is not a regular file")},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        f.spoil();
        Click(*form->bOK);
        EXPECT_TRUE(form->isVisible());
        ASSERT_TRUE(form->lbRefused->isVisible());
        EXPECT_EQ(form->lbRefused->toolTip(), f.note);
        EXPECT_EQ(form->lbRefused->text(), f.note) << "the whole note fits";
        EXPECT_EQ(CFG->port(), device.port());
        EXPECT_EQ(KQZ, poller) << "nothing restarts";
        EXPECT_EQ(second.log().size(), 0u);
        f.mend();
        EXPECT_EQ(FileBytes(), before);
    }

    Click(*form->bOK);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(), Expected(true, "127.0.0.1", 500, second.port()));
    EXPECT_EQ(CFG->port(), second.port());
    EXPECT_TRUE(PumpUntil(
        [&] { return window->lbTitle->getxText() == "KQZ second switch (02:00:00:00:4b:5b)"; }));
}

// A host is checked as it is typed, as the port is: a bare IPv6 address is put in brackets, a
// host with a port is refused with the reason, and OK then says why the window stays.
TEST_F(SettingsWindowTest, TheHostIsCheckedWhereItIsTyped) {
    Connected();
    Open();
    Type("host", "::1");
    EXPECT_EQ(Shown("host"), "[::1]");
    EXPECT_EQ(form->Edited()->host(), "[::1]");
    EXPECT_FALSE(form->HasRefusedValue());

    const QString why = QStringLiteral(
        "not a host: it holds a port (\":4747\"); the port has a setting of its own");
    Type("host", "127.0.0.1:4747");
    EXPECT_EQ(Row("host")->data().refusedReason, why);
    EXPECT_EQ(form->Edited()->host(), "[::1]") << "a refused text is not taken";
    Click(*form->bOK);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_EQ(form->lbRefused->toolTip(),
              QStringLiteral("Not saved. host: \"127.0.0.1:4747\" is ") + why);
    EXPECT_EQ(CFG->host(), "127.0.0.1");

    Type("host", "127.0.0.1");
    Click(*form->bOK);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(), Expected(true, "127.0.0.1", 500, device.port()));
}

TEST_F(SettingsWindowTest, AValueThatDoesNotConvertIsRefusedAndNothingIsWritten) {
    Connected();
    Open();
    Type("port", "47x7");
    EXPECT_EQ(CFG->port(), device.port());
    EXPECT_EQ(Shown("port"), QString::number(device.port()));
    EXPECT_EQ(Row("port")->data().refusedReason, "not a whole number");
    EXPECT_TRUE(form->HasRefusedValue());

    Click(*form->bOK);
    EXPECT_TRUE(form->isVisible()) << "the refusal stays in view";
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_EQ(second.log().size(), 0u);

    // Set right, it goes through.
    Type("port", QString::number(second.port()));
    EXPECT_FALSE(form->HasRefusedValue());
    Click(*form->bOK);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(), Expected(true, "127.0.0.1", 500, second.port()));
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));  // the device answers the restart
}

// A port outside 1..65535 is refused as it is typed; OK then says in the window why it stays.
TEST_F(SettingsWindowTest, APortOutsideTheTcpRangeIsRefusedAndOkSaysWhy) {
    Connected();
    Open();
    EXPECT_FALSE(form->lbRefused->isVisible());
    Type("port", "70000");
    EXPECT_EQ(CFG->port(), device.port());
    EXPECT_EQ(Row("port")->data().refusedReason, "outside 1..65535");

    Click(*form->bOK);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    ASSERT_TRUE(form->lbRefused->isVisible());
    const QString why = form->lbRefused->toolTip();
    EXPECT_EQ(why, QStringLiteral("Not saved. port: \"70000\" is outside 1..65535"));
    EXPECT_TRUE(form->lbRefused->text().startsWith("Not saved. port"));
    // Drawn: the note's red reads on the bar's white.
    const QImage bar = form->Rectangle1->grab().toImage();
    int dark = 0;
    for (int x = 12; x < 200; ++x)
        for (int y = 8; y < 32; ++y) dark += qGray(bar.pixel(x, y)) < 120;
    EXPECT_GT(dark, 20);

    // Edited away, the note goes; OK then saves.
    Type("port", QString::number(second.port()));
    EXPECT_FALSE(form->lbRefused->isVisible());
    Click(*form->bOK);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(), Expected(true, "127.0.0.1", 500, second.port()));
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));  // the device answers the restart
}

// A negative poll interval is refused as it is typed, as the settings file refuses it, and OK
// says why rather than closing over a value it silently replaced.
TEST_F(SettingsWindowTest, ANegativePollIntervalIsRefusedAndOkSaysWhy) {
    Connected();
    Open();
    Type("PollMS", "-5");
    EXPECT_EQ(CFG->PollMS(), 500);
    EXPECT_EQ(Row("PollMS")->data().refusedReason, "less than 0");
    Click(*form->bOK);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_EQ(form->lbRefused->toolTip(),
              QStringLiteral("Not saved. PollMS: \"-5\" is less than 0"));
}

// From the keyboard alone: to the port, type, Enter takes it, Tab to OK, Enter presses it.
TEST_F(SettingsWindowTest, KeyboardOnlyPortThenOk) {
    Connected();
    Open();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(form->ix->hasFocus());
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
    ASSERT_EQ(form->ix->ActiveNode(), Row("port"));
    TypeKeys(QString::number(second.port()));
    ASSERT_NE(form->ix->Editor(), nullptr);
    Key(Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return form->ix->Editor() == nullptr; }));
    EXPECT_EQ(form->Edited()->port(), second.port());
    EXPECT_EQ(CFG->port(), device.port());
    Key(Qt::Key_Tab);
    ASSERT_TRUE(form->bOK->hasFocus());
    Key(Qt::Key_Tab);
    EXPECT_TRUE(form->bCancel->hasFocus());
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(form->bOK->hasFocus());
    Key(Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(), Expected(true, "127.0.0.1", 500, second.port()));
    ASSERT_TRUE(PumpUntil([&] { return second.log().size() > 0; }));
}

// Escape drops the open edit, a second Escape is Cancel: nothing written, nothing changed.
TEST_F(SettingsWindowTest, KeyboardOnlyEscapeTwiceWritesNothing) {
    Connected();
    Open();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(form->ix->hasFocus());
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
    TypeKeys(QString::number(second.port()));
    ASSERT_NE(form->ix->Editor(), nullptr);
    Key(Qt::Key_Escape);
    EXPECT_EQ(form->ix->Editor(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(CFG->port(), device.port());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_EQ(CFG->port(), device.port());
    EXPECT_EQ(second.log().size(), 0u);
}

// The names take their widest text with its margins, the values the rest of the inspector's
// width: the same at every opening, however the window was closed before.
TEST_F(SettingsWindowTest, TheColumnsAreTheSameAtEveryOpening) {
    Connected();
    Open();
    txix& ix = *form->ix;
    int widest = 0;
    for (const char* name : {"EnablePolling", "host", "PollMS", "port"}) {
        widest = std::max(
            widest,
            int(std::lround(QFontMetricsF(ix.nodeFont()).horizontalAdvance(QLatin1String(name)))));
    }
    // The expander area before the name, the text margin 4, the name, the column margin 50, and
    // the expander area the name column is given.
    const int names = ix.indentation() + 4 + widest + 50 + ix.expanderWidth();
    const auto valuesAt = [&] { return ix.header()->sectionViewportPosition(1); };
    // As the window appears, and once what its showing asked for has run.
    const auto settled = [&] {
        PumpUntil([&] { return !ix.TimerColAutoWidth().isActive(); }, 2s);
        return valuesAt();
    };
    EXPECT_EQ(valuesAt(), names);
    ASSERT_EQ(settled(), names);
    EXPECT_EQ(ix.header()->sectionSize(1), ix.width() - names);
    // An edit does not move them either: the inspector does not scroll sideways.
    QApplication::setActiveWindow(form);
    ix.setFocus();
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
    TypeKeys(QStringLiteral("4"));
    ASSERT_NE(ix.Editor(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(valuesAt(), names);
    EXPECT_EQ(ix.header()->offset(), 0);
    ix.StopEditing(false);
    using Close = std::function<void()>;
    const std::pair<const char*, Close> closes[] = {
        {"Escape", [&] { Key(Qt::Key_Escape); }},
        {"Cancel", [&] { Click(*form->bCancel); }},
        {"OK", [&] { Click(*form->bOK); }},
        {"frame", [&] { form->close(); }},
    };
    for (const auto& [how, close] : closes) {
        SCOPED_TRACE(how);
        QApplication::setActiveWindow(form);
        ix.setFocus();
        close();
        ASSERT_FALSE(form->isVisible());
        // Whatever was still pending for the hidden window runs out before it opens again.
        PumpUntil([&] { return !ix.TimerColAutoWidth().isActive(); }, 2s);
        QCoreApplication::processEvents();
        Open();
        EXPECT_EQ(valuesAt(), names);
        EXPECT_EQ(settled(), names);
        EXPECT_EQ(ix.header()->sectionSize(1), ix.width() - names);
    }
}

// The selected row is dark green from the inspector's border to its right end, the area left of
// the name included.
TEST_F(SettingsWindowTest, TheSelectedRowIsFilledAcrossItsWholeWidth) {
    Connected();
    Open();
    txix& ix = *form->ix;
    for (const char* name : {"EnablePolling", "port"}) {
        SCOPED_TRACE(name);
        ix.setCurrentItem(Row(name));
        QImage image(ix.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        ix.render(&image);
        const QRect row = ix.visualItemRect(Row(name)).translated(ix.viewport()->pos());
        // Inside the border, between the row's bottom line and its text.
        const int y = row.top() + 4;
        int unfilled = 0;
        for (int x = ix.frameWidth(); x < ix.width() - ix.frameWidth(); ++x)
            unfilled += image.pixel(x, y) != ix.SelNodeColor;
        EXPECT_EQ(unfilled, 0);
    }
}

// "Show Columns" adds the header and the window makes room for it: the port row stays in view.
TEST_F(SettingsWindowTest, ShowColumnsKeepsEveryRowInView) {
    Connected();
    Open();
    const int before = form->ix->height();
    QAction* show = form->ix->pm()->findChild<QAction*>("showcolumns");
    ASSERT_NE(show, nullptr);
    show->trigger();
    QCoreApplication::processEvents();
    // The header of 1 becomes one of TopHeight.
    EXPECT_EQ(form->ix->height(), before - 1 + form->ix->TopHeight());
    const QRect port = form->ix->visualRect(form->ix->indexFromItem(Row("port"), 1));
    EXPECT_LE(port.bottom(), form->ix->viewport()->height());
}

// Closed by its window frame: the edits are dropped, nothing is saved and nothing restarts.
TEST_F(SettingsWindowTest, ClosingOtherwiseDropsTheEdits) {
    Connected();
    const tKQZ* poller = KQZ;
    Open();
    Type("PollMS", "2000");
    form->close();
    EXPECT_EQ(CFG->PollMS(), 500);
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    EXPECT_EQ(KQZ, poller);
    Open();
    EXPECT_EQ(Shown("PollMS"), "500");
}

// The window as it opens over the first device, kept as a build artefact.
TEST_F(SettingsWindowTest, Picture) {
    Connected();
    Open();
    form->ix->setCurrentItem(Row("host"));
    QImage image(form->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    form->render(&image);
    form->ix->doColAutoWidth(-1);  // the columns fit what the first paint measured
    image.fill(Qt::transparent);
    form->render(&image);
    const QString dir = QStringLiteral(KQ_ARTIFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(image.save(dir + QStringLiteral("/settings_window.png")));
    // The button bar's top line runs across the window above the buttons.
    EXPECT_LT(qGray(image.pixel(320, 440)), qGray(image.pixel(320, 446)));
}

}  // namespace
