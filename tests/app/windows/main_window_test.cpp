/*
 * Tests of the main window, driven through the window fixture against a fake switch device: the
 * fixture's Start, PumpUntil, Click, Count and Pressed helpers run the window and its poller KQZ,
 * and each test checks the widgets the window builds from the device's replies. A state string has
 * one digit per unit, and Pressed shows each unit's pressed position as that digit plus one, so
 * state "0101" reads as "1212" and "1101" as "2212". The tests cover the first show, toggles,
 * errors, unreachable and late devices, restarts of the poller, layout and rotation, and the
 * update button in the title bar.
 */
#include <QEnterEvent>

#include "fakes/temp_folder.h"
#include "tests/app/windows/window_fixture.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/update/app_update_startup.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/update/app_update_form.h"
#include "xlib/ui/update/txappupdateui.h"

using namespace std::chrono_literals;

namespace {
// Sizes come from splitting an area into equal parts and are whole pixels, so one pixel either way
// passes: a quarter of 430 is 107.5, and 107 or 108 both pass.
bool Near(int value, double expected) {
    return std::abs(value - expected) <= 1.0;
}
}  // namespace

// The first show connects to the device and builds four units from its state "0101", with their
// pictures stacked top down, each about a quarter of the switch area's height.
TEST_F(WindowTest, FirstShowConnectsAndBuildsOneStackedPictureForEachUnit) {
    window->show();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    KQZ->setSleepStep(20ms);

    EXPECT_EQ(window->lbTitle->getxText(), "KQZ fake switch (02:00:00:00:4b:5a)");
    EXPECT_EQ(window->lbs->getxText(), "0101");
    EXPECT_EQ(Pressed(), "1212");
    EXPECT_FALSE(window->bUpdate->isVisible());  // polling is on
    const double quarter = window->rs->height() / 4.0;
    int lastTop = -1;
    for (int i = 0; i < 4; ++i) {
        const tSWB& b = *window->buttons[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.idx, i + 1);
        EXPECT_EQ(b.lbl->getxText(), QString::number(i + 1));
        EXPECT_TRUE(Near(b.img->height(), quarter)) << b.img->height() << " vs " << quarter;
        EXPECT_GT(b.img->y(), lastTop);  // unit order from the top down
        lastTop = b.img->y();
        EXPECT_TRUE(b.img->isVisible());
    }

    // Only the first show connects.
    window->hide();
    window->show();
    EXPECT_EQ(window->Tag, 2);
    EXPECT_FALSE(window->showtimer->isActive());
}

// A changed state only moves the pressed button: the same unit objects and the same number of
// widgets stay, and the state line shows the new string.
TEST_F(WindowTest, ChangedPositionUpdatesItsButtonWithoutNewWidgets) {
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Pressed() == "1212"; }));
    const tSWB* first = window->buttons[0].get();
    const auto widgetsBefore = window->rs->findChildren<QWidget*>().size();

    device.setState("1101");
    ASSERT_TRUE(PumpUntil([&] { return Pressed() == "2212"; }));
    EXPECT_EQ(window->buttons.size(), 4u);
    EXPECT_EQ(window->buttons[0].get(), first);
    EXPECT_EQ(window->rs->findChildren<QWidget*>().size(), widgetsBefore);
    EXPECT_EQ(window->lbs->getxText(), "1101");
}

// A click sends one toggle of its unit even when the clicked button already shows pressed; the
// look changes only once a read of the device returns the new state. Case 1: unit 3 shows 1, a
// click on position 2 sends /toggle?3, the device goes from 0101 to 0111, and the read shows 1222.
// Case 2: unit 1 shows 1, a click on position 1 still sends /toggle?1, and 0101 becomes 1101, read
// as 2212.
TEST_F(WindowTest, AClickSendsOneToggleOfItsUnitAndTheLookFollowsOnlyTheDevice) {
    struct Case {
        const char* name;
        std::size_t unit;  // 0-based
        int position;
        const char* path;
        const char* stateAfter;
        const char* pressedAfterRead;
    };
    const Case cases[] = {
        {"position 2 of unit 3, which shows 1", 2, 2, "/toggle?3", "0111", "1222"},
        {"position 1 of unit 1, which already shows 1", 0, 1, "/toggle?1", "1101", "2212"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFG->setEnablePolling(false);  // so the next state comes exactly when asked for
        device.setState("0101");
        Start();
        ASSERT_EQ(Pressed(), "1212");
        // Counted before each click, so the second case does not count the first case's toggle.
        const std::size_t before = Count(c.path);
        tSWB& unit = *window->buttons[c.unit];

        Click(c.position == 1 ? *unit.b1 : *unit.b2);
        // The unit stays busy until its toggle is answered, so this wait ends after the device has
        // changed.
        ASSERT_TRUE(PumpUntil([&] { return !unit.Busy(); }));
        EXPECT_EQ(Count(c.path), before + 1);
        EXPECT_EQ(Pressed(), "1212") << "the click itself changes no look";
        EXPECT_EQ(device.state(), c.stateAfter);

        // One read after the toggle; the count staying at before plus one shows the read sends no
        // further toggle.
        window->bUpdateClick();
        ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
        EXPECT_EQ(Pressed(), c.pressedAfterRead);
        EXPECT_EQ(Count(c.path), before + 1);
    }
}

// Busy is kept apart from the area's enabled state: disabling the area turns off the buttons
// without making the unit busy, and enabling the area again leaves a busy unit's buttons off until
// SetBusy(false).
TEST_F(WindowTest, OnlyAToggleInFlightMakesAUnitBusyNotADisabledSwitchArea) {
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    tSWB& unit = *window->buttons[0];
    window->rs->setEnabled(false);  // disables the unit's buttons too
    EXPECT_FALSE(unit.b1->isEnabled());
    EXPECT_FALSE(unit.Busy());
    unit.SetBusy(true);
    EXPECT_TRUE(unit.Busy());
    window->rs->setEnabled(true);
    EXPECT_TRUE(unit.Busy());
    EXPECT_FALSE(unit.b1->isEnabled());
    unit.SetBusy(false);
    EXPECT_FALSE(unit.Busy());
    EXPECT_TRUE(unit.b1->isEnabled() && unit.b2->isEnabled());
}

// A state with fewer units drops all units and builds new ones; the direct picture children are
// then the hidden template and three new pictures, each a third of the area's height.
TEST_F(WindowTest, FewerUnitsReplaceTheWholeSet) {
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    device.setState("010");
    ASSERT_TRUE(PumpUntil([&] { return window->lbs->getxText() == "010"; }));
    ASSERT_EQ(window->buttons.size(), 3u);
    EXPECT_EQ(Pressed(), "121");
    // Only the hidden template and the three new pictures are left.
    EXPECT_EQ(window->rs->findChildren<tImageControl*>(Qt::FindDirectChildrenOnly).size(), 4);
    const double third = window->rs->height() / 3.0;
    for (const auto& b : window->buttons) EXPECT_TRUE(Near(b->img->height(), third));

    // The empty string is taken as a state with no units, and every unit goes.
    device.setState("");  // no units at all
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.empty(); }));
}

// The HTTP status of the failed request becomes the error line's text, and the buttons keep the
// last positions read.
TEST_F(WindowTest, FailedRequestShowsItsStatusInTheErrorLine) {
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    EXPECT_TRUE(window->lbError->isHidden());
    device.setForcedStatus(404);
    ASSERT_TRUE(PumpUntil([&] { return !window->lbError->isHidden(); }));
    EXPECT_EQ(window->lbError->getxText(), "404");
    EXPECT_EQ(Pressed(), "1212");  // the last positions stay
}

// A web server where the device should be: its page is no state, so no unit and no button
// comes of it, and the error line says so.
TEST_F(WindowTest, AWebPageInsteadOfAStateMakesNoButtonsAndSaysWhy) {
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    const tSWB* first = window->buttons[0].get();
    const auto widgetsBefore = window->rs->findChildren<QWidget*>().size();

    // A page of 2 * 1024 = 2048 characters, more than the 64 characters of a device with 64 units,
    // is not read as a state, so the window keeps its four units and the last state "0101".
    device.setGetPage(kq::fakes::FakeSwitchDevice::webPage(2 * 1024));
    ASSERT_TRUE(PumpUntil([&] { return !window->lbError->isHidden(); }));
    EXPECT_EQ(window->lbError->getxText(),
              "reply is not a switch state (2048 characters, a device has at most 64 units)");
    EXPECT_EQ(window->buttons.size(), 4u);
    EXPECT_EQ(window->buttons[0].get(), first);
    EXPECT_EQ(window->rs->findChildren<QWidget*>().size(), widgetsBefore);
    EXPECT_EQ(Pressed(), "1212");
    EXPECT_EQ(window->lbs->getxText(), "0101");

    // A new connection that only ever gets the page has no buttons at all.
    Start();
    // Three reads, each answered by the page and none taken as a state, so this connection never
    // stores a state.
    ASSERT_TRUE(PumpUntil([&] { return Count("/get") >= 3 && !KQZ->Error().isEmpty(); }));
    EXPECT_TRUE(window->buttons.empty());
    EXPECT_TRUE(KQZ->LastState().isEmpty());
}

// A second poller aimed at another fake device that answers 503 reports to the window's DoError;
// the window shows 503 though its own poller KQZ has no error, so the text is the reporting
// poller's.
TEST_F(WindowTest, ErrorShownIsThatOfThePollerThatReportedIt) {
    Start();  // KQZ has no error
    kq::fakes::FakeSwitchDevice other;
    ASSERT_TRUE(other.start());
    other.setForcedStatus(503);
    tKQZCFG settings;
    settings.sethost("127.0.0.1");
    settings.setport(other.port());
    tKQZ* stray = TXLoopThread::create<tKQZ>(&settings);
    stray->onError = txNotifyEvent(window.get(), &TMF::DoError);
    stray->DoGet();
    EXPECT_EQ(window->lbError->getxText(), "503");
    // The stray poller has to be freed within 10 s.
    EXPECT_TRUE(kq::core::freeServing(stray, 10s));
}

// With polling off, Start reads the state once and each click on the reload button or on the state
// line reads once more: "1111" reads as "2222", and "0000" as "1111".
TEST_F(WindowTest, WithPollingOffTheReloadButtonAndTheStatusTextReadOnce) {
    CFG->setEnablePolling(false);
    Start();
    EXPECT_TRUE(window->bUpdate->isVisibleTo(window.get()));
    ASSERT_EQ(Count("/get"), 1u);
    ASSERT_EQ(Pressed(), "1212");

    device.setState("1111");
    Click(*window->bUpdate);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(Count("/get"), 2u);
    EXPECT_EQ(Pressed(), "2222");

    device.setState("0000");
    Click(*window->lbs);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(Count("/get"), 3u);
    EXPECT_EQ(Pressed(), "1111");
    EXPECT_EQ(window->lbs->getxText(), "0000");

    // Nothing polls meanwhile.
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Count("/get"), 3u);
}

// With nothing listening, the poller only asks for the identity, again and again; the title stays
// "Not connected", no units are built, and the error line shows 0.
TEST_F(WindowTest, UnreachableDeviceShowsNotConnectedAndPollsNothing) {
    device.stop();
    Start();
    EXPECT_EQ(window->lbTitle->getxText(), "Not connected");
    EXPECT_TRUE(KQZ->Connecting());  // it only asks for the identity again
    ASSERT_TRUE(PumpUntil([&] { return KQZ->LoopCount() >= 3; }));
    EXPECT_TRUE(window->buttons.empty());
    EXPECT_EQ(window->lbTitle->getxText(), "Not connected");
    EXPECT_EQ(window->lbError->getxText(), "0");
}

// A device that comes up after the panel: the background tries reach it, and the window goes
// on as after a start that found it, with polling on (true) and off (false).
class LateDevice : public WindowTest, public ::testing::WithParamInterface<bool> {};

// The device starts only after at least three loops of the poller, and the window connects without
// a new Start: the first request the device logs is the identity request /csinfo. With polling off
// the thread ends after one /get.
TEST_P(LateDevice, IsConnectedWithoutARestart) {
    const bool polling = GetParam();
    CFG->setEnablePolling(polling);
    device.stop();
    Start();
    ASSERT_EQ(window->lbTitle->getxText(), "Not connected");
    // A few tries go unanswered before the device comes up.
    ASSERT_TRUE(PumpUntil([&] { return KQZ->LoopCount() >= 3; }));
    ASSERT_TRUE(device.restart());

    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }, 10s));
    EXPECT_EQ(window->lbTitle->getxText(), "KQZ fake switch (02:00:00:00:4b:5a)");
    EXPECT_EQ(Pressed(), "1212");
    EXPECT_FALSE(KQZ->Connecting());
    EXPECT_EQ(device.log().entries().front(), "/csinfo");
    EXPECT_EQ(window->bUpdate->isVisibleTo(window.get()), !polling);
    if (polling) {
        device.setState("1101");  // and the polls go on
        EXPECT_TRUE(PumpUntil([&] { return Pressed() == "2212"; }));
    } else {
        EXPECT_TRUE(KQZ->WaitFor(5s)) << "the thread ends once the device answered";
        EXPECT_EQ(Count("/get"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Polling, LateDevice, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// Each Start replaces the poller and clears the units: port 0 gives a poller still asking for the
// identity, and back on the device's port the state "00" builds two units.
TEST_F(WindowTest, RestartReplacesThePollerAndTheButtons) {
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    ASSERT_TRUE(KQZ->Started());

    CFG->setport(0);  // nothing listens there
    Start();
    EXPECT_TRUE(KQZ->Connecting());  // a new poller, only asking for the identity
    EXPECT_TRUE(window->buttons.empty());
    EXPECT_EQ(window->lbTitle->getxText(), "Not connected");

    CFG->setport(device.port());
    device.setState("00");
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 2; }));
    EXPECT_EQ(Pressed(), "11");
}

TEST_F(WindowTest, RestartDuringAPollAbandonsTheOldPollersRequest) {
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    // A 300 ms delay keeps a poll unanswered while Start replaces the poller.
    device.setDelay(300ms);
    device.setState("1111");
    const std::size_t gets = Count("/get");
    ASSERT_TRUE(PumpUntil([&] { return Count("/get") > gets; }));  // a poll is in flight

    // The old poller ends on its own, its request abandoned; the new one reads the state.
    Start();
    device.setDelay(0ms);
    ASSERT_TRUE(PumpUntil([&] { return Pressed() == "2222"; }));
    EXPECT_EQ(window->buttons.size(), 4u);
    EXPECT_TRUE(KQZ->Started());
    // The old poller has to finish on its own and leave the count of retired pollers at zero.
    EXPECT_TRUE(PumpUntil([&] { return kq::device::retiredPollers() == 0; }));
}

// With no callback set, clicks on the title and the gear do nothing; once set, each click calls
// its callback once.
TEST_F(WindowTest, TitleAndSettingsClicksWaitForTheirWindows) {
    Click(*window->rtop);  // nothing to open yet: nothing happens
    Click(*window->bCFG);
    int titles = 0, settings = 0;
    window->onTitleClick = [&] { ++titles; };
    window->onSettingsClick = [&] { ++settings; };
    Click(*window->rtop);
    Click(*window->bCFG);
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(settings, 1);
}

// The window is 1230 by 643 and the switch area 1180 by 430, 25 to the left and 70 from the top.
// The tbH value 100 gives side margins of 125, so 980 wide, and tbY 30 gives top and bottom
// margins of 100, so 370 high.
TEST_F(WindowTest, LayoutFollowsTheWindowSizeAndTheRotation) {
    CFG->setEnablePolling(false);
    Start();
    ASSERT_EQ(window->buttons.size(), 4u);
    window->resize(1230, 643);
    EXPECT_EQ(window->rs->size(), QSize(1180, 430));
    EXPECT_EQ(window->rsView->geometry(), QRect(25, 70, 1180, 430));
    EXPECT_EQ(window->lh->getxText(), "1180x430");

    // After a flip the area is 430 by 1180 but turned about its centre, so its view keeps the same
    // rectangle; each picture is then about 107.5 by 295.
    window->btnFlipClick();
    EXPECT_EQ(window->rs->size(), QSize(430, 1180));
    // Turned about its centre, it covers the same part of the window.
    EXPECT_EQ(window->rsView->geometry(), QRect(25, 70, 1180, 430));
    for (const auto& b : window->buttons) {
        EXPECT_TRUE(Near(b->img->width(), 430 / 4.0));
        EXPECT_TRUE(Near(b->img->height(), 1180 / 4.0));
    }
    window->btnFlipClick();
    EXPECT_EQ(window->rs->size(), QSize(1180, 430));

    window->tbH->setValue(100);  // side margins 125
    EXPECT_EQ(window->rs->width(), 1230 - 250);
    window->tbY->setValue(30);  // top and bottom margins 100
    EXPECT_EQ(window->rs->height(), 643 - 200 - 23 - 50);
}

// The panel button shows down exactly while the panel is open.
TEST_F(WindowTest, LayoutPanelButtonShowsPressedWhileThePanelIsOpen) {
    EXPECT_TRUE(window->rTB->isHidden());
    Click(*window->btnScaleTB);
    EXPECT_FALSE(window->rTB->isHidden());
    EXPECT_TRUE(window->btnScaleTB->Down());
    Click(*window->btnScaleTB);
    EXPECT_TRUE(window->rTB->isHidden());
    EXPECT_FALSE(window->btnScaleTB->Down());
}

// Entering a container with the pointer leaves it not hot, with its active fill equal to its
// normal one.
TEST_F(WindowTest, ContainersKeepTheirLookUnderThePointer) {
    tSWB unit(*window);
    for (txRectangle* r : {window->rtop, window->rs, window->sb, window->rTB, unit.Rb}) {
        const QPointF at(1, 1);
        QEnterEvent enter(at, at, at);
        QApplication::sendEvent(r, &enter);
        EXPECT_FALSE(r->Hot());
        EXPECT_EQ(r->Fill()->Active(), r->Fill()->Normal());
    }
}

// Position-button layout at the height where the bitmap moves from the left to the top.
struct PositionCase {
    int imgHeight;
    int buttonHeight;
    float fontSize;
    tToolbarButton::BitmapPlace place;
};

class PositionButtonLayout : public WindowTest,
                             public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionButtonLayout, FontAndBitmapFollowTheButtonHeight) {
    const PositionCase c = GetParam();
    tSWB b(*window);
    b.img->resize(4000, c.imgHeight);  // the height limits the picture
    b.ImgResize();
    EXPECT_EQ(b.b1->height(), c.buttonHeight);
    for (const tToolbarButton* pb : {b.b1, b.b2}) {
        EXPECT_FLOAT_EQ(pb->FontSize(), c.fontSize);
        // The bitmap is half the button height: 22.5 for a button 45 high.
        EXPECT_FLOAT_EQ(pb->BitmapSize(), c.buttonHeight / 2.0f);
        EXPECT_EQ(pb->BitmapPosition(), c.place);
    }
    // The buttons sit inside the picture, right of its centre.
    const QRectF P = b.img->PaintRect();
    EXPECT_GT(b.Rb->geometry().center().x(), P.center().x());
    EXPECT_LE(b.Rb->geometry().right(), P.right());
}

// Between picture heights 78 and 80 the button grows from 44 to 45, the font drops from 22 to 15
// and the bitmap moves from the left to the top; at 200 the button is 117 high with font 39.
INSTANTIATE_TEST_SUITE_P(Heights, PositionButtonLayout,
                         ::testing::Values(PositionCase{80, 45, 15, tToolbarButton::bpTop},
                                           PositionCase{78, 44, 22, tToolbarButton::bpLeft},
                                           PositionCase{200, 117, 39, tToolbarButton::bpTop}));

// The update button, with an update thread made as the start-up makes it (no service named)
// for a stand-in executable in a folder of its own.
class UpdateButtonTest : public WindowTest {
protected:
    void SetUp() override {
        qputenv(kq::services::kUpdateServiceVariable, "");
        kq::settings::setExecutableFolder(QString::fromStdString(program_.path().string()));
        program_.write("app", "stand-in");
        WindowTest::SetUp();
    }
    // The base teardown comes first; then the update form's owner is deleted, the update thread
    // has to stop, and the executable folder is cleared.
    void TearDown() override {
        WindowTest::TearDown();
        delete AUI;
        AUI = nullptr;
        EXPECT_TRUE(kq::services::stopAppUpdate());
        kq::settings::setExecutableFolder({});
    }
    void MakeEngine() {
        kq::services::AppUpdateHost host;
        host.exePath = (program_ / "app").string();
        host.restart = [](const std::vector<std::string>&,
                          const kq::services::EnvironmentChanges&) {
            return std::optional<kq::services::StartedProcess>();
        };
        InitAppUpdate(0, false, std::move(host));
    }
    // Shows the window and waits for the update button, made 200 ms after the first show.
    txButton* ShowAndWait() {
        window->show();
        EXPECT_TRUE(PumpUntil([&] { return window->updateButton != nullptr; }));
        return window->updateButton;
    }

    kq::fakes::TempFolder program_{"kq-window-update-program"};
};

TEST_F(UpdateButtonTest, ComesAfterTheFirstShowAndHoversSkyBlueOverTheWholeTitleBarHeight) {
    MakeEngine();
    EXPECT_EQ(window->updateButton, nullptr);
    txButton* b = ShowAndWait();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parentWidget(), window->rtop);
    EXPECT_TRUE(b->isVisible());
    // The text is "Build " and the build number of this version from the update settings.
    EXPECT_EQ(b->text().toStdString(),
              "Build " + std::to_string(xAppUpdate()->cfg()->ThisVersion().Build()));
    // Right-aligned beside the tool buttons, as high as the title bar.
    EXPECT_EQ(b->geometry().height(), 50);
    EXPECT_EQ(b->geometry().top(), 0);
    // The button's right edge is 12 pixels left of the gear.
    EXPECT_EQ(b->geometry().right() + 1, window->bCFG->x() - 12);

    const QPointF at(b->width() / 2.0, b->height() / 2.0);
    QEnterEvent enter(at, at, b->mapToGlobal(at));
    QApplication::sendEvent(b, &enter);
    const QImage picture = window->rtop->grab().toImage();
    // Rows 1, 25 and 48 of the 50-pixel title bar cover its top, middle and bottom; each has to be
    // sky blue while hovered.
    for (int y : {1, 25, 48}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(picture.pixelColor(b->x() + 3, y), QColor(0x87, 0xCE, 0xEB));
    }
    // Not hovered, the title bar shows through.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_NE(window->rtop->grab().toImage().pixelColor(b->x() + 3, 1), QColor(0x87, 0xCE, 0xEB));
}

// The button and the title bar both open the version window; it is hidden between the clicks so
// the second click shows it again.
TEST_F(UpdateButtonTest, ClicksOnTheButtonAndOnTheTitleBarOpenTheVersionWindow) {
    MakeEngine();
    txButton* b = ShowAndWait();
    ASSERT_NE(b, nullptr);
    Click(*b);
    ASSERT_NE(AUI->Form(), nullptr);
    EXPECT_TRUE(AUI->Form()->isVisible());
    AUI->Form()->hide();
    Click(*window->rtop);
    EXPECT_TRUE(AUI->Form()->isVisible());
}

// Without MakeEngine the button is still made but stays hidden, and the gear sits 12 pixels from
// the window's right edge.
TEST_F(UpdateButtonTest, WithoutAnUpdateThreadTheButtonIsHiddenAndTakesNoRoom) {
    txButton* b = ShowAndWait();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isVisible());
    // The reload button is hidden while polling; the gear stays at the right edge.
    EXPECT_EQ(window->bCFG->geometry().right() + 1, window->width() - 12);
}
