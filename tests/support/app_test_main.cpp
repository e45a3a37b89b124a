// The main of a test program whose tests need the application object: it makes the QApplication
// (on the offscreen platform unless QT_QPA_PLATFORM names another) and libcurl's global state
// once, before the first test, and ends them after the last, as the program's start-up does.
// kq_add_test(... APP_MAIN) links it in place of GoogleTest's own main.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/http/curl_global.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const kq::http::CurlGlobal curl;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
