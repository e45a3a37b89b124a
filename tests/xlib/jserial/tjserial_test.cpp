// The serializer front end: loading from files and texts, saving, the text forms and the
// download.
#include "xlib/jserial/tjserial.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_switch_device.h"
#include "platform/http/curl_global.h"
#include "support/log_capture.h"
#include "tests/xlib/jserial/jserial_fixture.h"

namespace {

// The defaults "h", 1, false and 0 let the tests tell whether a load touched a member. Hidden is
// marked DESIGNABLE false, so the default level leaves it out on both reading and saving.
class tJsTarget : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string host MEMBER m_host)
    Q_PROPERTY(int port MEMBER m_port)
    Q_PROPERTY(bool on MEMBER m_on)
    Q_PROPERTY(int hidden MEMBER m_hidden DESIGNABLE false)
public:
    std::string m_host = "h";
    int m_port = 1;
    bool m_on = false;
    int m_hidden = 0;
};

using Front = TempFolderTest;

// Loadobject answers the one-line text it built. White space outside string literals is gone,
// while the blanks and the escaped quote inside "a b \" c" are kept.
TEST_F(Front, AFileWithWhiteSpaceLoadsLikeItsOneLineForm) {
    const std::string spaced =
        write("spaced.json",
              "{\r\n\t\"host\" : \"a b \\\" c\" ,\r\n  \"port\" : 4747 ,\n \"on\": true }\n");
    tJsTarget target;
    EXPECT_EQ(TJSerial().Loadobject(&target, spaced),
              R"({"host":"a b \" c","port":4747,"on":true})");
    EXPECT_EQ(target.m_host, "a b \" c");
    EXPECT_EQ(target.m_port, 4747);
    EXPECT_TRUE(target.m_on);
}

// Stripping "47 47" would give the valid 4747, as LoadJSFile's answer shows. The parse fails with
// "Not a valid Json" instead, and port stays 1, which shows the unstripped text is what gets
// parsed.
TEST_F(Front, TheOriginalTextIsParsedNotTheStrippedOne) {
    tJsTarget target;
    TJSerial front;
    try {
        front.Loadobject(&target, write("two.json", R"({"port":47 47})"));
        FAIL() << "no error";
    } catch (const EJsonDeserializeError& e) {
        EXPECT_STREQ(e.what(), "Not a valid Json");
    }
    EXPECT_EQ(target.m_port, 1);
    EXPECT_THROW(front.LoadobjectJS(&target, "47 47"), EJsonDeserializeError);
    EXPECT_EQ(front.LoadJSFile(path("two.json")), R"({"port":4747})");
}

// A file of line breaks only, an empty file and a missing file each answer "" and log "Could not
// load" at level 3 under TJSerial. None of them changes the target.
TEST_F(Front, NoTextMeansCouldNotLoad) {
    LogCapture capture;
    TJSerial front;
    tJsTarget target;
    for (const std::string& file :
         {write("breaks.json", "\r\n\r\n"), write("empty.json", ""), path("missing.json")}) {
        EXPECT_EQ(front.Loadobject(&target, file), "");
        EXPECT_TRUE(capture.has("TJSerial", "Could not load = " + file, 3)) << file;
    }
    EXPECT_EQ(target.m_host, "h");
    EXPECT_EQ(front.LoadJSFile(path("missing.json")), "");
    // An empty text passed straight to LoadobjectJS also answers "".
    EXPECT_EQ(front.LoadobjectJS(&target, ""), "");
}

// The only bound on a text is its file's: a long string member loads like a short one.
TEST_F(Front, ALongStringLoadsWhole) {
    LogCapture capture;
    TJSerial front;
    tJsTarget target;
    // Both lengths load whole, and neither one logs "Could not load".
    for (const std::size_t length : {500000u, 2000000u}) {
        const std::string host(length, 'x');
        const std::string file = write("long.json", "{ \"host\" : \"" + host + "\" }");
        EXPECT_EQ(front.Loadobject(&target, file), "{\"host\":\"" + host + "\"}");
        EXPECT_EQ(target.m_host, host);
        EXPECT_FALSE(capture.has("TJSerial", "Could not load = " + file, 3));
    }
}

// By default the non-designable Hidden is skipped. Either the per-call options with LevelPublic
// set, or the object's soLevel set to slPublicProperty, makes it readable.
TEST_F(Front, OptionsChooseTheLevel) {
    TJSerial front;
    tJsTarget target;
    front.LoadobjectJS(&target, R"({"hidden":3})");
    EXPECT_EQ(target.m_hidden, 0);
    tSerializeroptions options;
    options.LevelPublic = true;
    front.LoadobjectJS(&target, R"({"hidden":3})", &options);
    EXPECT_EQ(target.m_hidden, 3);
    front.soLevel = slPublicProperty;
    front.LoadobjectJS(&target, R"({"hidden":4})");
    EXPECT_EQ(target.m_hidden, 4);
    EXPECT_TRUE(front.GetSz()->UseEnumNames());
}

TEST_F(Front, SavingAndTheTextForms) {
    tJsTarget target;
    target.m_host = "caf\xC3\xA9";
    TJSerial front;
    const std::string file = path("out/saved.json");
    EXPECT_TRUE(front.SaveObject(&target, file));
    EXPECT_EQ(read(file), "{\"host\":\"caf\xC3\xA9\",\"port\":1,\"on\":false}");
    std::string js;
    EXPECT_TRUE(front.SaveObjectGetJS(&target, path("indented.json"), js));
    EXPECT_EQ(js,
              "{\r\n    \"host\": \"caf\xC3\xA9\",\r\n    \"port\": 1,\r\n    \"on\": false\r\n}");
    EXPECT_EQ(read(path("indented.json")), js);
    EXPECT_EQ(front.GetJS(&target),
              "{\r\n    \"host\": \"caf\\u00E9\",\r\n    \"port\": 1,\r\n    \"on\": false\r\n}");
    EXPECT_EQ(front.GetJSRaw(&target), "{\"host\":\"caf\xC3\xA9\",\"port\":1,\"on\":false}");
    write("blocker", "x");
    // The file named blocker stands where a folder is needed, so SaveObject answers false instead
    // of throwing.
    EXPECT_FALSE(front.SaveObject(&target, path("blocker/x.json")));
    // Clean drops the quote characters and keeps everything else, so "a" "b" becomes a b.
    EXPECT_EQ(TJSerial::Clean(R"("a" "b")"), "a b");
    EXPECT_EQ(front.makeso(&target)->aObject, &target);
    // GSZ hands back the same object on every call.
    EXPECT_EQ(&GSZ(), &GSZ());
}

// The CurlGlobal object is held for the whole test. The fake device answers "0110" on /get. A
// success logs "Downloaded" at level 1, and an unknown path logs "Failed to download" at level 3
// and leaves no file behind.
TEST_F(Front, Download) {
    kq::http::CurlGlobal curl;
    LogCapture capture;
    kq::fakes::FakeSwitchDevice device({.state = "0110"});
    ASSERT_TRUE(device.start());
    TJSerial front;
    const std::string url = device.baseUrl() + "get";
    EXPECT_TRUE(front.downloadfile(url, path("dl/state.txt")));
    EXPECT_EQ(read(path("dl/state.txt")), "0110");
    EXPECT_TRUE(capture.has("TJSerial", "Downloaded " + url, 1));

    const std::string missing = device.baseUrl() + "nothing";
    EXPECT_FALSE(front.downloadfile(missing, path("dl/nothing.txt")));
    EXPECT_TRUE(capture.has("TJSerial", "Failed to download " + missing, 3));
    EXPECT_FALSE(std::filesystem::exists(path("dl/nothing.txt")));

    // The port is read before stop so that the URL still names the device's port once nothing
    // listens on it. Only the "Error downloading" prefix is checked, because the rest of that
    // message is not fixed here.
    const int port = device.port();
    device.stop();
    const std::string gone = "http://127.0.0.1:" + std::to_string(port) + "/get";
    EXPECT_FALSE(front.downloadfile(gone, path("dl/gone.txt")));
    bool logged = false;
    for (const auto& r : capture.records())
        logged |= r.logClass == "TJSerial" && r.text.starts_with("Error downloading " + gone);
    EXPECT_TRUE(logged);
}

}  // namespace

#include "tjserial_test.moc"
