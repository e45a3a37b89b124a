// The update button and the version window, on the offscreen platform, with an update thread
// made as the start-up makes it; the checks go to the fake file service.
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "support/log_capture.h"
#include "support/wait_until.h"
#include "tests/xlib/ui/controls/kit_fixture.h"
#include "xlib/core/queued_ui_handover.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/files/icon_url.h"
#include "xlib/services/update/app_update_startup.h"
#include "xlib/services/update/txappupdate.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/icons/icon_thread.h"
#include "xlib/ui/icons/txicons.h"
#include "xlib/ui/inspector/ix_markup.h"
#include "xlib/ui/inspector/txix.h"
#include "xlib/ui/update/app_update_form.h"
#include "xlib/ui/update/txappupdateui.h"

using kq::ui::txNode;

namespace {

// 2024-05-01 10:20:30.123 UTC: the running build's file time.
constexpr std::int64_t kRunningTime = 1714558830123;
const std::string kRunningBuild = std::string(
                                      "\x7f"
                                      "ELF",
                                      4) +
                                  " the build running now";

constexpr kq::ui::ArgbValue kSkyBlue = 0xFF87CEEBu;

class AppUpdateUiTest : public KitTest {
protected:
    void SetUp() override {
        qputenv(kq::services::kUpdateServiceVariable, "");
        kq::settings::setExecutableFolder(QString::fromStdString(program_.path().string()));
        kq::core::setUiHandover(&ui_);
        kq::fakes::setWriteTimeMs(program_.write("app", kRunningBuild), kRunningTime);
        titleBar_ = std::make_unique<QWidget>();
        titleBar_->resize(600, 50);
    }
    void TearDown() override {
        delete AUI;
        AUI = nullptr;
        titleBar_.reset();
        EXPECT_TRUE(kq::services::stopAppUpdate());
        kq::core::setUiHandover(nullptr);
        kq::services::setIconServerSettings({});
        kq::ui::forgetUnreachableIconServers();
        kq::ui::forgetSharedIconListings();
        kq::settings::setExecutableFolder({});
    }

    // The update thread, not started, for the stand-in executable; with `wasUpdated` its
    // settings file says an update was applied before this start.
    txAppUpdate* engine(bool wasUpdated = false) {
        if (wasUpdated) {
            txAppUpdateCFG saved;
            saved.setWasUpdated(true);
            EXPECT_TRUE(saved.Save());
        }
        kq::services::AppUpdateHost host;
        host.exePath = (program_ / "app").string();
        host.restart = [](const std::vector<std::string>&,
                          const kq::services::EnvironmentChanges&) {
            return std::optional<kq::services::StartedProcess>();
        };
        return InitAppUpdate(0, false, std::move(host));
    }

    // The controller with the main window's colours and its button in the title bar.
    txButton* button() {
        AUI = new txAppUpdateUI;
        AUI->SetTextColor(0xFF000000u);
        AUI->BGColor = 0xFF0000FFu;
        AUI->setHotColor(kSkyBlue);
        return AUI->createButton(titleBar_.get());
    }

    void click(txButton& b) {
        Mouse(b, QEvent::MouseButtonPress);
        Mouse(b, QEvent::MouseButtonRelease);
    }

    // Serves events and hand-overs until `done` or 10 s.
    template <class F>
    bool waitFor(F&& done) {
        return waitUntil(done, std::chrono::seconds(10), [this] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ui_.serve();
        });
    }

    // The version window after its first show and the binding that follows it.
    TAppUpdateFormVCL* openVersionWindow() {
        AUI->showForm();
        TAppUpdateFormVCL* form = AUI->Form();
        form->ShowTimer->stop();
        form->ShowTimerTimer();
        return form;
    }

    static QStringList names(txix& x) {
        QStringList out;
        for (int i = 0; i < x.topLevelItemCount(); ++i) out << x.nodeAt(i)->text(0);
        return out;
    }
    static txNode* node(txix& x, const QString& name) {
        for (int i = 0; i < x.topLevelItemCount(); ++i)
            if (x.nodeAt(i)->text(0) == name) return x.nodeAt(i);
        return nullptr;
    }

    std::string buildCaption() const {
        return "Build " + std::to_string(xAppUpdate()->cfg()->ThisVersion().Build());
    }

    // An icon server with the icons an inspector asks for, made the settings' one.
    std::unique_ptr<kq::fakes::FakeFileService> serveIcons() {
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
            "<rect width=\"8\" height=\"8\" fill=\"#4a7ab8\"/></svg>";
        for (const std::string& file : kIconFiles) iconServer_.write("icons/txfstv/" + file, svg);
        auto fake = std::make_unique<kq::fakes::FakeFileService>(kq::fakes::FakeFileServiceOptions{
            .root = iconServer_.path(), .pathMap = {"/libx=d:\\libx"}, .tls = true});
        EXPECT_TRUE(fake->start());
        kq::services::setIconServerSettings({.host = "127.0.0.1:" + std::to_string(fake->port()),
                                             .serviceUri = fake->serviceUri(),
                                             .caFile = fake->certFile()});
        return fake;
    }
    // The requests of the fake's log that begin with `prefix`.
    static std::size_t requests(kq::fakes::FakeFileService& fake, const std::string& prefix) {
        std::size_t n = 0;
        for (const std::string& entry : fake.log().entries()) n += entry.rfind(prefix, 0) == 0;
        return n;
    }

    static inline const std::vector<std::string> kIconFiles = {
        "collapsewhite.svg", "expandwhite.svg", "file.svg",       "folder.svg",
        "openfolder.svg",    "root.svg",        "rootorange.svg", "up.svg"};
    kq::fakes::TempFolder iconServer_{"kq-update-ui-icons"};
    kq::fakes::TempFolder program_{"kq-update-ui-program"};
    LogCapture log_;
    kq::core::QueuedUiHandover ui_;
    std::unique_ptr<QWidget> titleBar_;
};

struct StateRow {
    const char* name;
    bool needsUpdate;
    bool wasUpdated;
    const char* caption;  // empty: "Build " + the build number
    int tag;
};

TEST_F(AppUpdateUiTest, ButtonStateFollowsTheEngineAndTheSettings) {
    for (const StateRow& row : {
             StateRow{"new build found", true, false, "Update Available", 1},
             StateRow{"new build found after an update", true, true, "Update Available", 1},
             StateRow{"just updated", false, true, "I got updated!", 2},
             StateRow{"neither", false, false, "", 3},
         }) {
        SCOPED_TRACE(row.name);
        txAppUpdate* au = engine(row.wasUpdated);
        au->setNeedsUpdate(row.needsUpdate);
        txButton* b = button();
        const std::string caption = *row.caption ? row.caption : buildCaption();
        EXPECT_EQ(b->text().toStdString(), caption);
        EXPECT_EQ(AUI->Tag(), row.tag);
        EXPECT_FALSE(b->isHidden());
        // Sized to its caption: caption width + 24.
        EXPECT_EQ(b->width(), b->lbl->width() + 24);
        delete b;
        TearDown();
        QFile::remove(QDir(QString::fromStdString(program_.path().string()))
                          .filePath(QStringLiteral("CFG/(txAppUpdateCFG).json")));
        SetUp();
    }
}

TEST_F(AppUpdateUiTest, WithoutAnEngineTheButtonIsHiddenAndThatIsLogged) {
    txButton* b = button();
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(log_.has("txAppUpdateUI", "xAppUpdate not assigned", 1));
    click(*b);  // no state: nothing happens
    EXPECT_EQ(AUI->Form(), nullptr);
}

TEST_F(AppUpdateUiTest, HoverFillsSkyBlueOnSquareCornersWithRadius15) {
    engine();
    txButton* b = button();
    EXPECT_EQ(b->Fill()->Normal()->Kind(), kq::ui::TBrushKind::None);
    EXPECT_EQ(b->xBorder()->Radius(), 15);
    EXPECT_EQ(b->Corners(), kq::ui::TCorners());
    Enter(*b);
    EXPECT_EQ(b->Fill()->Active(), b->Fill()->Hot());
    EXPECT_EQ(b->Fill()->Hot()->color(), kSkyBlue);
    EXPECT_EQ(b->Fill()->Hot()->Kind(), kq::ui::TBrushKind::Solid);
    Leave(*b);
    EXPECT_EQ(b->Fill()->Active(), b->Fill()->Normal());
    // A new hover colour reaches the existing button.
    AUI->setHotColor(0xFF123456u);
    EXPECT_EQ(b->Fill()->Hot()->color(), 0xFF123456u);
}

TEST_F(AppUpdateUiTest, AcknowledgingAnUpdateClearsItInTheFileThenTheNextClickOpensTheWindow) {
    engine(true);
    txButton* b = button();
    ASSERT_EQ(b->text(), QStringLiteral("I got updated!"));
    click(*b);
    EXPECT_EQ(b->text().toStdString(), buildCaption());
    EXPECT_EQ(AUI->Tag(), 3);
    txAppUpdateCFG saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_FALSE(saved.WasUpdated());
    EXPECT_EQ(AUI->Form(), nullptr);
    EXPECT_TRUE(log_.has("txAppUpdateUI", "btn click", 1));

    click(*b);
    ASSERT_NE(AUI->Form(), nullptr);
    EXPECT_TRUE(AUI->Form()->isVisible());
    EXPECT_EQ(AUI->Form()->windowTitle(), QStringLiteral("Version Information"));
}

TEST_F(AppUpdateUiTest, ClickOnUpdateAvailableRequestsTheUpdateWithNoHide) {
    txAppUpdate* au = engine();
    au->setNeedsUpdate(true);
    au->setcancelled(true);
    txButton* b = button();
    click(*b);
    EXPECT_TRUE(AUI->UpdateRequested);
    EXPECT_FALSE(au->cancelled());
    EXPECT_TRUE(au->UpdateRequested());
    EXPECT_EQ(au->cfg()->TempParam(), "noHide=1");
    EXPECT_EQ(AUI->Form(), nullptr);
    // The next restart carries it.
    const auto args = au->RestartArguments();
    EXPECT_EQ(args.back(), "noHide=1");
}

TEST_F(AppUpdateUiTest, VersionWindowShowsBothVersionsAndTheUpdateSettingsAndStatus) {
    engine();
    button();
    TAppUpdateFormVCL* form = openVersionWindow();
    ASSERT_NE(form->ThisVer, nullptr);
    EXPECT_EQ(form->pc->count(), 3);
    EXPECT_EQ(form->pc->tabText(0), QStringLiteral("Version Info"));
    EXPECT_EQ(form->pc->tabText(1), QStringLiteral("Release Notes"));
    EXPECT_EQ(form->pc->tabText(2), QStringLiteral("AUto Update"));
    EXPECT_EQ(form->bChecknow->text(), QStringLiteral("Check for new version now"));

    EXPECT_EQ(form->ThisVer->ColTextRight(), QStringLiteral("This version     "));
    EXPECT_EQ(form->OldVer->ColTextRight(), QStringLiteral("Previous version     "));
    EXPECT_TRUE(form->OldVer->noLHS());
    EXPECT_EQ(form->ThisVer->aObject(), &xAppUpdate()->cfg()->ThisVersion());
    EXPECT_EQ(form->OldVer->aObject(), xAppUpdate()->cfg()->LastVersion());
    EXPECT_FALSE(names(*form->ThisVer).contains(QStringLiteral("VersionInfoAvailable")));
    EXPECT_TRUE(names(*form->ThisVer).contains(QStringLiteral("Build")));
    // Nothing applied yet: the previous version is empty texts and zero numbers.
    txNode* build = node(*form->OldVer, QStringLiteral("build"));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->text(1), QStringLiteral("0"));
    EXPECT_EQ(node(*form->OldVer, QStringLiteral("ProductName"))->text(1), QString());

    EXPECT_EQ(form->info->ColTextLeft(), QStringLiteral("Status"));
    EXPECT_EQ(names(*form->info), (QStringList{"CopyParams", "Enabled", "Error", "LastCheck",
                                               "LastResult", "WasUpdated"}));
    EXPECT_EQ(form->cfg->ColTextLeft(), QStringLiteral("Settings"));
    EXPECT_EQ(names(*form->cfg), (QStringList{"Auto", "CheckInterval", "CopyParams", "LogEnable",
                                              "RestartParams", "Server"}));
    EXPECT_EQ(form->cfg->ixType(), kq::ui::ix::ixEdit);
    EXPECT_EQ(form->info->ixType(), kq::ui::ix::ixInfo);
    // Settings below the status, the animation in the status header's right end.
    EXPECT_EQ(form->cfg->y(), form->info->y() + form->info->height() + 30);
    EXPECT_EQ(form->skReload->size(), QSize(28, 28));
    EXPECT_EQ(form->skReload->x(), form->info->width() - 28 - 2);
}

// Escape closes the window; with an edit open in the settings table it only ends that edit.
TEST_F(AppUpdateUiTest, EscapeClosesTheVersionWindowAfterEndingAnOpenEdit) {
    engine();
    button();
    const auto escape = [](QWidget& target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
    };
    TAppUpdateFormVCL* form = openVersionWindow();
    ASSERT_TRUE(form->isVisible());
    escape(*form->pc);
    EXPECT_FALSE(form->isVisible());

    AUI->showForm();
    ASSERT_TRUE(form->isVisible());
    form->pc->setCurrentWidget(form->pCFG);
    txNode* server = node(*form->cfg, QStringLiteral("Server"));
    ASSERT_NE(server, nullptr);
    const QString before = server->text(1);
    form->cfg->editItem(server, 1);
    auto* edit = qobject_cast<QLineEdit*>(form->cfg->Editor());
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("http://127.0.0.9:1/"));
    escape(*edit);
    EXPECT_EQ(form->cfg->Editor(), nullptr);
    EXPECT_TRUE(form->isVisible()) << "the first Escape ends the edit";
    EXPECT_EQ(server->text(1), before);
    escape(*form->cfg);
    EXPECT_FALSE(form->isVisible());
}

// The service's user and password are not shown; written back unchanged they stay.
TEST_F(AppUpdateUiTest, TheVersionWindowMasksTheServicesPassword) {
    txAppUpdate* au = engine();
    au->cfg()->setServer("https://kq-user:s3cr3t@files.example.net:90/api");
    button();
    TAppUpdateFormVCL* form = openVersionWindow();
    form->pc->setCurrentWidget(form->pCFG);
    txNode* server = node(*form->cfg, QStringLiteral("Server"));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->text(1), QStringLiteral("https://***:***@files.example.net:90/api"));
    au->cfg()->setServer("https://***:***@files.example.net:90/api");
    EXPECT_EQ(au->cfg()->serviceUri(), "https://kq-user:s3cr3t@files.example.net:90/api");
}

TEST_F(AppUpdateUiTest, StatusRefreshesEveryFourSecondsOnlyOnTheAutoUpdateTab) {
    txAppUpdate* au = engine();
    button();
    TAppUpdateFormVCL* form = openVersionWindow();
    EXPECT_FALSE(form->auTimer->isActive());
    form->pc->setCurrentWidget(form->pCFG);
    EXPECT_TRUE(form->auTimer->isActive());
    EXPECT_EQ(form->auTimer->interval(), 4000);
    form->pc->setCurrentWidget(form->pVer);
    EXPECT_FALSE(form->auTimer->isActive());

    form->pc->setCurrentWidget(form->pCFG);
    au->setLastResult("Checked, Up to date");
    form->auTimerTimer();
    txNode* result = node(*form->info, QStringLiteral("LastResult"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text(1), QStringLiteral("Checked, Up to date"));
    EXPECT_TRUE(result->data().changedFlag());
    EXPECT_FALSE(node(*form->info, QStringLiteral("CopyParams"))->data().changedFlag());
    EXPECT_EQ(form->skReload->starts(), 1);
}

TEST_F(AppUpdateUiTest, CheckNowAgainstAnOlderServerBuildSaysUpToDate) {
    kq::fakes::TempFolder server{"kq-update-ui-server"};
    kq::fakes::setWriteTimeMs(server.write("xApps/app/app",
                                           "\x7f"
                                           "ELF older"),
                              kRunningTime - 60'000);
    kq::fakes::FakeFileService fake{{.root = server.path()}};
    ASSERT_TRUE(fake.start());
    txAppUpdate* au = engine();
    au->setServer(fake.serviceUri());
    button();
    TAppUpdateFormVCL* form = openVersionWindow();
    au->Start();
    form->pc->setCurrentWidget(form->pCFG);
    form->bChecknow->click();
    ASSERT_TRUE(waitFor([&] { return au->LastResult() == "Checked, Up to date"; }))
        << au->LastResult();
    form->auTimerTimer();
    EXPECT_EQ(node(*form->info, QStringLiteral("LastResult"))->text(1),
              QStringLiteral("Checked, Up to date"));
    EXPECT_TRUE(node(*form->info, QStringLiteral("LastResult"))->data().changedFlag());
    EXPECT_FALSE(au->NeedsUpdate());
}

TEST_F(AppUpdateUiTest, WindowTakesTheSizeOfTheVersionTablesAndIsSavedAsAPicture) {
    engine();
    button();
    TAppUpdateFormVCL* form = openVersionWindow();
    ASSERT_TRUE(waitFor([&] { return !form->SizeTimer->isActive(); }));
    const int left = form->sbVerContent->mapTo(form, QPoint(0, 0)).x();
    const int top = form->ThisVer->mapTo(form, QPoint(0, 0)).y();
    EXPECT_EQ(form->OldVer->x(), form->ThisVer->width());
    EXPECT_EQ(form->width(), form->ThisVer->width() + form->OldVer->width() + 2 * left);
    EXPECT_EQ(form->height(),
              top + form->ThisVer->GetNodeHeights() + form->ThisVer->headerSize() + 12 + 10);

    QDir().mkpath(QStringLiteral(KQ_ARTIFACTS_DIR));
    const QString dir = QStringLiteral(KQ_ARTIFACTS_DIR);
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/version_window.png")));
    form->pc->setCurrentWidget(form->pCFG);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/version_window_auto_update.png")));
}

// The first show builds, binds and sizes the window before it appears, centred on the main
// window; nothing changes its size afterwards.
TEST_F(AppUpdateUiTest, TheWindowAppearsWithItsSizeCentredOnTheMainWindow) {
    engine();
    button();
    titleBar_->setGeometry(100, 80, 900, 700);
    AUI->showForm();
    TAppUpdateFormVCL* form = AUI->Form();
    ASSERT_NE(form->ThisVer, nullptr);
    EXPECT_EQ(form->ThisVer->aObject(), &xAppUpdate()->cfg()->ThisVersion());
    EXPECT_FALSE(form->ShowTimer->isActive());
    const QSize shown = form->size();
    const int left = form->sbVerContent->mapTo(form, QPoint(0, 0)).x();
    EXPECT_EQ(shown.width(), form->ThisVer->width() + form->OldVer->width() + 2 * left);
    EXPECT_NE(shown, QSize(712, 622));
    // The previous version's heading is not cut by its short values.
    for (txix* x : {form->ThisVer, form->OldVer}) {
        const int heading = static_cast<int>(
            kq::ui::ixMarkup(x->col(1)->headerText, x->col(1)->headerFont).width());
        EXPECT_GE(x->columnWidth(1), heading + 2 * x->ColHMargin);
    }
    const QPoint centre = form->frameGeometry().center();
    const QPoint mainCentre = titleBar_->frameGeometry().center();
    EXPECT_LE((centre - mainCentre).manhattanLength(), 2)
        << centre.x() << "," << centre.y() << " vs " << mainCentre.x() << "," << mainCentre.y();
    // A second later, after every timer of the first show: the same size.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(form->size(), shown);
}

// After the window has sized itself the "AUto Update" page fills the tab, and every row of both
// tables can be scrolled into view.
TEST_F(AppUpdateUiTest, EveryRowOfTheAutoUpdatePageCanBeReached) {
    engine();
    button();
    TAppUpdateFormVCL* form = openVersionWindow();
    ASSERT_TRUE(waitFor([&] { return !form->SizeTimer->isActive(); }));
    form->pc->setCurrentWidget(form->pCFG);
    // The tables' columns follow their values once painted.
    ASSERT_TRUE(waitFor([&] {
        return !form->cfg->TimerColAutoWidth().isActive() &&
               !form->info->TimerColAutoWidth().isActive();
    }));
    QCoreApplication::processEvents();
    const QRect page = form->pc->currentWidget()->geometry();
    EXPECT_EQ(form->pCFG->size(), page.size());
    EXPECT_EQ(form->sbcfg->geometry(), form->pCFG->rect());
    QScrollBar* bar = form->sbcfg->verticalScrollBar();
    const int content = form->sbcfgContent->height();
    const int view = form->sbcfg->viewport()->height();
    EXPECT_GE(view + bar->maximum(), content);
    if (content > view) {
        EXPECT_TRUE(bar->isVisible());
    }
    for (txix* x : {form->info, form->cfg}) {
        EXPECT_LE(x->geometry().right(), form->sbcfg->viewport()->width());
        for (txNode* n : x->allNodes()) {
            const QRect row = x->visualItemRect(n);
            const QPoint bottom = x->viewport()->mapTo(form->sbcfgContent, row.bottomLeft());
            EXPECT_LE(bottom.y(), content) << n->text(0).toStdString();
            EXPECT_LE(row.bottom(), x->viewport()->height()) << n->text(0).toStdString();
        }
    }
    // Its value is not cut: the column is as wide as the widest value.
    for (txix* x : {form->info, form->cfg}) {
        for (txNode* n : x->allNodes()) {
            const QString value = kq::ui::ixPlainText(x->NodeText(n, 1));
            EXPECT_GE(x->columnWidth(1), QFontMetrics(x->nodeFont()).horizontalAdvance(value))
                << value.toStdString();
        }
    }
    // The last row of the settings, scrolled to, is inside the page.
    txNode* last = form->cfg->nodeAt(form->cfg->topLevelItemCount() - 1);
    const QRect lastRow = form->cfg->visualItemRect(last);
    form->sbcfg->ensureVisible(
        form->cfg->viewport()->mapTo(form->sbcfgContent, lastRow.center()).x(),
        form->cfg->viewport()->mapTo(form->sbcfgContent, lastRow.center()).y(), 0,
        lastRow.height());
    const QPoint onPage = form->cfg->viewport()->mapTo(form->pCFG, lastRow.bottomLeft());
    EXPECT_TRUE(form->pCFG->rect().contains(onPage)) << onPage.x() << "," << onPage.y();
    QDir().mkpath(QStringLiteral(KQ_ARTIFACTS_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(KQ_ARTIFACTS_DIR) +
                                  QStringLiteral("/version_window_auto_update_end.png")));
}

TEST_F(AppUpdateUiTest, TheVersionWindowsInspectorsListTheirIconSetOnce) {
    const auto fake = serveIcons();
    engine();
    button();
    TAppUpdateFormVCL* form = openVersionWindow();
    // The listing and the downloads run on the icon thread; their results come back through
    // the hand-over.
    ASSERT_TRUE(waitFor([&] {
        for (txix* x : {form->cfg, form->info, form->ThisVer, form->OldVer}) {
            if (!x->Icons() || !x->Icons()->GotIcon("expandwhite-svg") ||
                x->Icons()->pendingFetches() != 0) {
                return false;
            }
        }
        return true;
    }));
    // Four inspectors, each with its own store, wait for one listing of their set.
    EXPECT_EQ(requests(*fake, "POST /api/FS/GetItems"), 1u);
    EXPECT_EQ(requests(*fake, "GET /icons/txfstv/"), kIconFiles.size());  // once, then the cache
    for (txix* x : {form->cfg, form->info, form->ThisVer, form->OldVer}) {
        ASSERT_NE(x->Icons(), nullptr);
        EXPECT_EQ(x->Icons()->error(), "");
        ASSERT_TRUE(x->Icons()->GotIcon("expandwhite-svg"));  // its ready event came
        const txIcon* expand = x->Icons()->GetIcon("expandwhite-svg");
        ASSERT_NE(expand, nullptr);
        EXPECT_TRUE(expand->DidDownload);
        EXPECT_FALSE(expand->BuiltIn);
    }
}

TEST_F(AppUpdateUiTest, TheVersionWindowNeverWaitsForASlowIconServer) {
    const auto fake = serveIcons();
    fake->setFault("GetItems", {.delay = std::chrono::milliseconds(3000)});
    fake->setFault("icons", {.delay = std::chrono::seconds(60)});
    engine();
    button();
    // A window that listed its icon set on the UI thread took the listing's 3 s to open.
    const auto opening = std::chrono::steady_clock::now();
    TAppUpdateFormVCL* form = openVersionWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - opening, std::chrono::milliseconds(1500));
    ASSERT_TRUE(waitFor([&] { return requests(*fake, "GET /icons/txfstv/") >= 1; }));

    // Closed with a download in flight: the window and its stores go at once, and the icon
    // thread lets go of the download.
    const auto closing = std::chrono::steady_clock::now();
    form->close();
    delete AUI;
    AUI = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::milliseconds(500));
    EXPECT_TRUE(waitUntil([] { return !kq::ui::iconThreadBusy(); }, std::chrono::seconds(2)));
}

}  // namespace
