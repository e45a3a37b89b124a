#pragma once

// Shared support of the icon store tests: an application object (pictures need one), libcurl,
// a temporary executable folder (the cache goes beside it) and the icon server settings, the
// servers' back-offs and the shared listings, put back after each test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "xlib/services/files/icon_url.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/ui/icons/inspector_icons.h"
#include "xlib/ui/icons/txicons.h"

// Runs the UI thread's event loop until `done` holds or `bound` passes: what a store of the UI
// thread needs for its listings and downloads to come back.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    look.start(5);
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// A store that counts its ready events and answers them as an inspector does.
struct Inspector {
    std::unique_ptr<txIcons> store = std::make_unique<txIcons>();
    int ready = 0;

    void onReady(QObject*) {
        ++ready;
        kq::ui::inspectorIconsReady(*store);
    }
};

class IconTest : public ::testing::Test {
protected:
    void SetUp() override {
        kq::settings::setExecutableFolder(QString::fromStdString(exe_.path().string()));
        kq::services::setIconServerSettings({});
        kq::ui::forgetUnreachableIconServers();
        kq::ui::setIconServerBackOff(kq::ui::kIconServerBackOff);
        kq::ui::forgetSharedIconListings();
        kq::ui::setIconListingLifetime(kq::ui::kIconListingLifetime);
        xIconsDisableDL = false;
    }
    void TearDown() override {
        kq::services::setIconServerSettings({});
        kq::ui::forgetUnreachableIconServers();
        kq::ui::setIconServerBackOff(kq::ui::kIconServerBackOff);
        kq::ui::forgetSharedIconListings();
        kq::ui::setIconListingLifetime(kq::ui::kIconListingLifetime);
        kq::settings::setExecutableFolder({});
    }

    // Every file under the cache folder, relative to it, "/" separated.
    std::set<std::string> cachedFiles() const {
        std::set<std::string> files;
        const std::filesystem::path root = exe_.path() / "xicons";
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->is_regular_file()) {
                files.insert(std::filesystem::relative(it->path(), root).generic_string());
            }
        }
        return files;
    }

    // The icon downloads `fake` received, sorted.
    static std::vector<std::string> iconGets(kq::fakes::FakeFileService& fake) {
        std::vector<std::string> gets;
        for (const std::string& entry : fake.log().entries()) {
            if (entry.rfind("GET /icons/", 0) == 0) gets.push_back(entry);
        }
        std::sort(gets.begin(), gets.end());
        return gets;
    }

    static std::string svgOf(const std::string& colour) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
               "<rect width=\"8\" height=\"8\" fill=\"" +
               colour + "\"/></svg>";
    }
    static std::string pngOf(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    kq::fakes::TempFolder exe_{"kq-icons-exe"};
};

// An icon server for the test: a TLS file service over server_, made the icon server by serve().
// A test writes the server's files, then serves them.
class ServedIconTest : public IconTest {
protected:
    // Starts the service and makes it the icon server.
    void serve() {
        ASSERT_TRUE(fake_.start());
        host_ = "127.0.0.1:" + std::to_string(fake_.port());
        kq::services::setIconServerSettings(
            {.host = host_, .serviceUri = fake_.serviceUri(), .caFile = fake_.certFile()});
    }

    // A store as an inspector makes one.
    std::unique_ptr<txIcons> open() {
        auto icons = std::make_unique<txIcons>();
        kq::ui::loadInspectorIcons(*icons);
        return icons;
    }

    // A store made and loaded as an inspector makes and loads its own.
    static std::unique_ptr<Inspector> openInspector() {
        auto inspector = std::make_unique<Inspector>();
        inspector->store->onReady = txNotifyEvent(inspector.get(), &Inspector::onReady);
        kq::ui::loadInspectorIcons(*inspector->store);
        return inspector;
    }

    std::string urlOf(const std::string& file) const {
        return "https://" + host_ + "/icons/txfstv/" + file;
    }
    std::string cached(const std::string& file) const { return host_ + "/icons/txfstv/" + file; }
    // Empties the cache; with `old`, puts it there as the set's expandwhite.svg, written in 2000
    // (older than the server's). Answers that cache file's path.
    std::string cacheExpandIcon(const std::string& old) {
        const std::string file = (exe_.path() / "xicons" / cached("expandwhite.svg")).string();
        std::filesystem::remove_all(exe_.path() / "xicons");
        if (!old.empty()) {
            exe_.write("xicons/" + cached("expandwhite.svg"), old);
            kq::fakes::setWriteTimeMs(file, 946684800000);
        }
        return file;
    }
    // The requests of one listing operation ("GetItems") the service received.
    std::size_t requestsFor(const std::string& operation) {
        std::size_t n = 0;
        for (const std::string& entry : fake_.log().entries()) {
            n += entry == "POST /api/FS/" + operation;
        }
        return n;
    }

    kq::fakes::TempFolder server_{"kq-icons-server"};
    kq::fakes::FakeFileService fake_{
        {.root = server_.path(), .pathMap = {"/libx=d:\\libx"}, .tls = true}};
    std::string host_;
};
