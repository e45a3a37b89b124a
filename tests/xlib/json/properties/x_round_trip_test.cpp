// Every kind the property road supports, written and read back equal.
#include <gtest/gtest.h>

#include <string>

#include "platform/reflection/class_registry.h"
#include "x_every_classes.h"
#include "x_run.h"
#include "xlib/json/properties/x_reader.h"
#include "xlib/json/properties/x_writer.h"

namespace {

// A mode-0 run (events included) with the class-type member, `root` naming event handlers and
// components, and `store` keeping the objects held by reference.
std::string WriteEvery(tXEvery& every, tXStore& store) {
    std::string text;
    XWriter writer(text);
    writer.SetMode(0);
    writer.SetExcludedComponents(true);
    writer.FRootObject = &every;
    writer.FIOReference = &store;
    writer.Write(&every);
    return text;
}

std::vector<std::string> ReadEvery(tXEvery& every, tXStore& store, const std::string& json) {
    std::vector<std::string> trace;
    XReader reader(json);
    // Each trace line is appended to the vector; xrun::Failures later picks out the lines that
    // start with FAIL or SET FAIL.
    reader.Flog = true;
    reader.Fonlog = [&](const std::string& line) { trace.push_back(line); };
    reader.setmode(0);
    reader.SetExcludedComponents(true);
    reader.FRootObject = &every;
    reader.FIOReference = &store;
    reader.Read(&every);
    reader.SolveReferences();
    return trace;
}

void Fill(tXEvery& e, tXStore& store) {
    e.m_int = -12;
    // Edge values: 4000000000 is beyond the signed 32-bit range, -32768 is the lowest short, and
    // the qint64 minimum is the lowest 64-bit value.
    e.m_uint = 4000000000u;
    e.m_short = -32768;
    e.m_big = std::numeric_limits<qint64>::min();
    // 0.1 has no exact binary form, so the exact comparison of m_ratio after reading shows the
    // number survives the text unchanged.
    e.m_ratio = 0.1;
    e.m_scale = 0.25f;
    e.m_when = TDateTime(45000.75);
    e.m_tint = TAlphaColor(0xFF123456u);
    // A quote and a backslash sit beside escaped bytes, so both escaping on write and unescaping
    // on read are exercised.
    e.m_text = QString::fromUtf8("caf\xC3\xA9 \"q\" \\ \xF0\x9F\x98\x80");
    e.m_host = "h\xC3\xA9";
    e.m_letter = QChar(0xE9);
    e.m_on = true;
    e.m_mode = tXEvery::mdSlow;
    e.m_options = tXEvery::opA | tXEvery::opC;
    e.m_lines = {"one", "", "three"};
    e.m_net.m_host = "device";
    e.m_net.m_port = 1;
    e.m_parts.add()->m_name = "first";
    // A tXPartEx goes into a list of tXPart; add hands back the base pointer, hence the cast to
    // reach m_extra.
    static_cast<tXPartEx*>(e.m_parts.add(std::make_unique<tXPartEx>()))->m_extra = true;
    e.m_names.setLines({"a", "b"});
    e.m_ports.setValues({1, -2, 2147483647});
    e.m_weights.setValues({0.5, -1.25, 1e100});
    e.m_notes.setLines({"note"});
    // zeta is added before alpha, and the expected text lists zeta first, so the dictionary keeps
    // insertion order.
    e.m_hosts.add("zeta")->m_port = 2;
    e.m_hosts.add("alpha")->m_host = "a";
    e.m_things.append(std::make_unique<tXPartEx>());
    e.m_things.append(std::make_unique<tXNested>());
    e.m_slots.add()->m_value = 3;
    e.m_slots.add()->m_name = "slot";
    // The explicit length of 10 keeps the zero byte and the byte after it; the expected text shows
    // each byte as two uppercase hex digits.
    e.m_icon.setData(QByteArray("\x89PNG\r\n\x1a\n\x00\xff", 10));
    e.m_onPing = {&e, "Ping"};
    e.m_font.size = 10.5;
    e.m_focus = e.findChild<TComponent*>("Child2");
    e.m_peer = store.objects.at("n2").get();
}

TEST(XRoundTripTest, EveryKindIsWrittenAndReadBackEqual) {
    // Registers each item class that Fill puts into a list or dictionary, before anything is
    // written or read.
    kq::refl::classRegistry().add<tXPart>();
    kq::refl::classRegistry().add<tXPartEx>();
    kq::refl::classRegistry().add<tXNested>();
    tXStore store;
    store.add("n1");
    store.add("n2");

    tXEvery every;
    Fill(every, store);
    const std::string json = WriteEvery(every, store);
    for (const char* member :
         {R"("Hosts":[{"zeta":{"$type":"tXNested","host":"localhost","port":2}},)",
          R"("Things":[{"$type":"tXPartEx","Extra":false,"name":"part","Value":7},)",
          R"("Icon":"89504E470D0A1A0A00FF")", R"("onPing":"Ping")", R"("Size":10.5,"IsFMX":true)",
          R"("Focus":"Child2")", R"("Peer":"n2")", R"("Spare":"")"}) {
        EXPECT_TRUE(xrun::Contains(json, member)) << member << " in " << json;
    }

    tXEvery back;
    // What the reader must replace, not keep.
    back.m_parts.add()->m_name = "old";
    back.m_hosts.add("old");
    back.m_focus = back.findChild<TComponent*>("Child1");
    back.m_peer = store.objects.at("n1").get();
    const auto trace = ReadEvery(back, store, json);
    EXPECT_TRUE(xrun::Failures(trace).empty()) << xrun::Joined(trace);

    // Rewriting the read object must reproduce the text byte for byte, which covers every written
    // property in one comparison.
    EXPECT_EQ(WriteEvery(back, store), json);
    // The text shows the same handler, component and reference; these are the objects'.
    EXPECT_EQ(back.m_onPing, (TMethod{&back, "Ping"}));
    EXPECT_EQ(back.m_focus, back.findChild<TComponent*>("Child2"));
    EXPECT_EQ(back.m_peer, store.objects.at("n2").get());
    EXPECT_EQ(back.m_text, every.m_text);
    EXPECT_EQ(back.m_ratio, every.m_ratio);
    EXPECT_EQ(back.m_net.m_host, "device");
    // The second Things item was written with the tXNested type member and must be rebuilt as that
    // class.
    EXPECT_STREQ(back.m_things.itemAt(1)->metaObject()->className(), "tXNested");
    EXPECT_EQ(back.m_icon.data(), every.m_icon.data());
}

}  // namespace
