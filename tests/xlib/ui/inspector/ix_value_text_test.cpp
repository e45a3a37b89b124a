// Value texts by kind and the strict way back from an edited text.

#include "xlib/ui/inspector/ix_value_text.h"

#include <gtest/gtest.h>

#include "ix_fixtures.h"
#include "platform/reflection/class_properties.h"

namespace {

using kq::refl::Value;

const kq::refl::Property& prop(const char* name) {
    static tIxSample sample;
    return *kq::refl::propertiesOf(sample).find(name);
}

std::string textOf(const char* name, const Value& v) {
    return kq::ui::ixValueText(prop(name), v);
}

TEST(ValueText, ByKind) {
    EXPECT_EQ(textOf("port", std::int64_t{-12}), "-12");
    EXPECT_EQ(textOf("Big", std::int64_t{5000000000}), "5000000000");
    EXPECT_EQ(textOf("Ratio", 0.1), "0.1");
    EXPECT_EQ(textOf("Ratio", 1e20), "1e+20");
    EXPECT_EQ(textOf("Enabled", false), "False");
    EXPECT_EQ(textOf("Level", std::int64_t{2}), "lvHigh");
    EXPECT_EQ(textOf("Level", std::int64_t{9}), "9");
    EXPECT_EQ(textOf("Flags", std::int64_t{6}), "[opGreen,opBlue]");
    EXPECT_EQ(textOf("Flags", std::int64_t{0}), "[]");
    EXPECT_EQ(textOf("LastCheck", TDateTime(45413.75)), "2024-05-01 18:00:00");
    EXPECT_EQ(textOf("LastCheck", TDateTime(45413.0 + 0.25 / 86400)), "2024-05-01 00:00:00.250");
    EXPECT_EQ(textOf("Tint", TAlphaColor(0x80FF0000u)), "#80FF0000");
    EXPECT_EQ(textOf("Letter", char16_t{'x'}), "x");
    EXPECT_EQ(textOf("Lines", std::vector<std::string>{"a", "b"}), "a\r\nb");
    EXPECT_EQ(textOf("host", std::monostate{}), "");
}

struct Case {
    const char* prop;
    const char* text;
    Value value;  // monostate: refused
};

TEST(ValueText, ParsingIsStrict) {
    const Case cases[] = {
        {"port", "42", std::int64_t{42}},
        {"port", " +42 ", std::int64_t{42}},
        {"port", "4.0", {}},
        {"port", "0x10", {}},
        {"port", "12abc", {}},
        {"port", "", {}},
        {"Big", "-9223372036854775808", std::int64_t{INT64_MIN}},
        {"Big", "9223372036854775808", {}},
        {"Ratio", "2.5e-3", 0.0025},
        {"Ratio", "-7", -7.0},
        {"Ratio", "nan", {}},
        {"Ratio", "1,5", {}},
        {"Enabled", "TRUE", true},
        {"Enabled", "false", false},
        {"Enabled", "1", {}},
        {"Enabled", "yes", {}},
        {"Level", "LVHIGH", std::int64_t{2}},
        {"Level", "2", {}},
        {"Flags", "[opRed, opBlue]", std::int64_t{5}},
        {"Flags", "opGreen", std::int64_t{2}},
        {"Flags", "[]", std::int64_t{0}},
        {"Flags", "[opPink]", {}},
        {"Flags", "[opRed", {}},
        {"LastCheck", "2024-05-01 18:00:00", TDateTime(45413.75)},
        {"LastCheck", "2024-05-01T06:00", TDateTime(45413.25)},
        {"LastCheck", "2024-05-01", TDateTime(45413.0)},
        {"LastCheck", "01.05.2024", {}},
        {"LastCheck", "2024-02-30", {}},
        {"Tint", "#336699", TAlphaColor(0xFF336699u)},
        {"Tint", "#00336699", TAlphaColor(0x00336699u)},
        {"Tint", "336699", {}},
        {"Tint", "#33669", {}},
        {"Tint", "#GG336699", {}},
        {"Letter", "é", char16_t{0xE9}},
        {"Letter", "ab", {}},
        {"host", "  spaced  ", std::string("  spaced  ")},
        {"Lines", "a\r\nb\nc", std::vector<std::string>{"a", "b", "c"}},
        {"Lines", "", std::vector<std::string>{}},
    };
    for (const Case& c : cases) {
        const kq::ui::ixParsed parsed = kq::ui::ixParseValue(prop(c.prop), c.text);
        if (std::holds_alternative<std::monostate>(c.value)) {
            EXPECT_FALSE(parsed.value.has_value()) << c.prop << " " << c.text;
            EXPECT_FALSE(parsed.error.empty()) << c.prop << " " << c.text;
        } else {
            ASSERT_TRUE(parsed.value.has_value())
                << c.prop << " " << c.text << ": " << parsed.error;
            EXPECT_EQ(*parsed.value, c.value) << c.prop << " " << c.text;
        }
    }
}

TEST(ValueText, ObjectsAreNotText) {
    const kq::ui::ixParsed parsed = kq::ui::ixParseValue(prop("LastVersion"), "x");
    EXPECT_FALSE(parsed.value.has_value());
    EXPECT_EQ(parsed.error, "a class value cannot be edited as text");
}

TEST(ValueText, TextsGoBackToTheSameValue) {
    tIxSample sample;
    for (const kq::refl::Property* p : kq::refl::propertiesOf(sample).publishedSorted()) {
        if (p->kind() == kq::refl::PropertyKind::Class || p->kind() == kq::refl::PropertyKind::List)
            continue;
        const Value v = p->read(sample);
        const kq::ui::ixParsed back = kq::ui::ixParseValue(*p, kq::ui::ixValueText(*p, v));
        ASSERT_TRUE(back.value.has_value()) << p->name();
        EXPECT_EQ(*back.value, v) << p->name();
    }
}

}  // namespace
