/*
 * Checks how reflected properties read and write typed values. A table of SetCase rows runs each
 * write against a fresh tReflAll: write() must give the expected SetStatus and must leave the
 * value unchanged when it refuses. For text and line values, writeText and writeLines must answer
 * the same and leave the same value. Further tests cover which Value alternative each kind reads
 * as, reading text in the form it is stored, refusing properties of an unrelated class, and the
 * TDateTime and TAlphaColor value types.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "reflect_test_classes.h"

namespace {

using kq::refl::SetStatus;
using kq::refl::Value;
using Strings = std::vector<std::string>;

struct SetCase {
    const char* property;
    Value value;
    SetStatus status;
    Value readBack;  // after Ok: the value read back (monostate: same as `value`)
};

// Gives each parameter a short printable form, the property name and the index of the Value
// alternative, for gtest's failure output.
std::ostream& operator<<(std::ostream& os, const SetCase& c) {
    return os << c.property << " <- alternative " << c.value.index();
}

class StrictSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(StrictSet, WritesOnlyWhatFitsTheKind) {
    const SetCase& c = GetParam();
    tReflAll object;
    tReflItemEx child;
    tReflBase notAnItem;
    // A copy, so that the table's placeholder pointer can be swapped for a live object: a Child
    // row that expects Ok gets a tReflItemEx, and any other row gets a tReflBase, which is not a
    // tReflItem.
    Value value = c.value;
    // Object values are filled in here: the table cannot hold live objects.
    if (auto* o = std::get_if<QObject*>(&value); o && *o) {
        *o = std::string_view(c.property) == "Child" && c.status == SetStatus::Ok
                 ? static_cast<QObject*>(&child)
                 : static_cast<QObject*>(&notAnItem);
    }
    // find looks up by the declared name, so the properties declared in tReflAll's private section
    // are found as well.
    const kq::refl::Property* p = kq::refl::propertiesOf(object).find(c.property);
    ASSERT_NE(p, nullptr);
    // Read before writing, so that a refused write can be compared with the earlier value.
    const Value before = p->read(object);

    // describe() turns the status into text for the failure message; the second write repeats the
    // first with the same value.
    EXPECT_EQ(p->write(object, value), c.status) << kq::refl::describe(p->write(object, value));

    const Value after = p->read(object);
    if (c.status != SetStatus::Ok) {
        EXPECT_EQ(after, before) << "a refused write must leave the value alone";
    } else if (std::holds_alternative<std::monostate>(c.readBack)) {
        EXPECT_EQ(after, value);
    } else {
        EXPECT_EQ(after, c.readBack);
    }
    // The text forms answer as write() does for the same value, and leave the same value.
    if (const auto* text = std::get_if<std::string>(&c.value)) {
        // Text rows are written once more as text; the result must match write() both in status
        // and in the value left behind.
        EXPECT_EQ(p->writeText(object, *text), c.status);
        EXPECT_EQ(p->read(object), after);
    }
    if (const auto* lines = std::get_if<Strings>(&c.value)) {
        // Line rows are checked in the same way through writeLines.
        EXPECT_EQ(p->writeLines(object, *lines), c.status);
        EXPECT_EQ(p->read(object), after);
    }
}

// Non-null, so the test body's check replaces it before use; the table never dereferences it.
QObject* const someObject = reinterpret_cast<QObject*>(1);  // replaced by a live object

INSTANTIATE_TEST_SUITE_P(
    Reflection, StrictSet,
    ::testing::Values(
        // Boolean: true and false only.
        SetCase{"EnablePolling", false, SetStatus::Ok, {}},
        SetCase{"EnablePolling", std::string("abc"), SetStatus::WrongType, {}},
        SetCase{"EnablePolling", std::string("true"), SetStatus::WrongType, {}},
        SetCase{"EnablePolling", std::int64_t{1}, SetStatus::WrongType, {}},
        // Integers: whole numbers in the type's range.
        SetCase{"port", std::int64_t{8080}, SetStatus::Ok, {}},
        SetCase{"port", 500.0, SetStatus::Ok, std::int64_t{500}},
        SetCase{"port", 500.5, SetStatus::OutOfRange, {}},
        SetCase{"port", std::string("500"), SetStatus::WrongType, {}},
        SetCase{"port", true, SetStatus::WrongType, {}},
        SetCase{"port", std::int64_t{2147483648}, SetStatus::OutOfRange, {}},
        SetCase{"port", std::int64_t{-2147483648}, SetStatus::Ok, {}},
        SetCase{"port", std::numeric_limits<double>::quiet_NaN(), SetStatus::OutOfRange, {}},
        SetCase{"Short", std::int64_t{40000}, SetStatus::OutOfRange, {}},
        SetCase{"Short", std::int64_t{-32768}, SetStatus::Ok, {}},
        SetCase{"Big", std::numeric_limits<std::int64_t>::min(), SetStatus::Ok, {}},
        SetCase{"Big", 1e19, SetStatus::OutOfRange, {}},
        SetCase{"Big", 9223372036854775808.0, SetStatus::OutOfRange, {}},
        SetCase{"PollMS", std::int64_t{1000}, SetStatus::Ok, {}},  // redeclared: derived setter
        // Enumerations and sets: declared values and bits only.
        SetCase{"Mode", std::int64_t{2}, SetStatus::Ok, {}},
        SetCase{"Mode", std::int64_t{3}, SetStatus::OutOfRange, {}},
        SetCase{"Mode", std::int64_t{-1}, SetStatus::OutOfRange, {}},
        SetCase{"Mode", std::string("mdFast"), SetStatus::WrongType, {}},
        SetCase{"Mode", 1.0, SetStatus::WrongType, {}},
        SetCase{"Options", std::int64_t{5}, SetStatus::Ok, {}},
        SetCase{"Options", std::int64_t{0}, SetStatus::Ok, {}},
        SetCase{"Options", std::int64_t{8}, SetStatus::OutOfRange, {}},
        SetCase{"Options", std::int64_t{-1}, SetStatus::OutOfRange, {}},
        // Floats and date-times take any number.
        SetCase{"Ratio", 1.25, SetStatus::Ok, {}},
        SetCase{"Ratio", std::int64_t{3}, SetStatus::Ok, 3.0},
        SetCase{"Ratio", std::string("1.5"), SetStatus::WrongType, {}},
        SetCase{"LastCheck", TDateTime(45000.25), SetStatus::Ok, {}},
        SetCase{"LastCheck", 45000.5, SetStatus::Ok, TDateTime(45000.5)},
        SetCase{"LastCheck", std::string("2023-03-15"), SetStatus::WrongType, {}},
        // Colours: a colour or a 32-bit number.
        SetCase{"Tint", TAlphaColor(0x80FF8000), SetStatus::Ok, {}},
        SetCase{"Tint", std::int64_t{0xFF000000}, SetStatus::Ok, TAlphaColor(0xFF000000)},
        SetCase{"Tint", std::int64_t{0x100000000}, SetStatus::OutOfRange, {}},
        SetCase{"Tint", std::int64_t{-1}, SetStatus::OutOfRange, {}},
        SetCase{"Tint", std::string("#FF0000"), SetStatus::WrongType, {}},
        // Text: strings only; a char takes exactly one UTF-16 unit.
        SetCase{"host", std::string("10.0.0.7"), SetStatus::Ok, {}},
        SetCase{"host", std::int64_t{12}, SetStatus::WrongType, {}},
        SetCase{"name",
                std::string("Gr\xC3\xBC\xC3\x9F"
                            "e"),
                SetStatus::Ok,
                {}},
        SetCase{"Letter", char16_t{u'x'}, SetStatus::Ok, {}},
        SetCase{"Letter", std::string("\xC3\xA9"), SetStatus::Ok, char16_t{0xE9}},
        SetCase{"Letter", std::string("ab"), SetStatus::OutOfRange, {}},
        SetCase{"Letter", std::string(), SetStatus::OutOfRange, {}},
        SetCase{"Lines", Strings{"a", "", "c"}, SetStatus::Ok, {}},
        SetCase{"Lines", std::string("a"), SetStatus::WrongType, {}},
        // Objects: of the declared class or null; lists are refilled in place, never set.
        SetCase{"Child", someObject, SetStatus::Ok, {}},
        SetCase{"Child", someObject, SetStatus::WrongType, {}},
        SetCase{"Child", static_cast<QObject*>(nullptr), SetStatus::Ok, {}},
        SetCase{"Items", static_cast<QObject*>(nullptr), SetStatus::NotWritable, {}},
        SetCase{"Extra", kq::refl::VariantBox{QVariant(42)}, SetStatus::Ok, {}},
        SetCase{"Extra", std::int64_t{42}, SetStatus::WrongType, {}},
        SetCase{"Size", std::int64_t{1}, SetStatus::NotSupported, {}},
        SetCase{"AOG", std::string("x"), SetStatus::NotWritable, {}}));

// Each kind reads as one Value alternative: string for QString, int64 for integers, enumerations
// and flag sets (opA|opC reads as 1 + 4 = 5), bool, TAlphaColor, and QObject* for both objects and
// lists.
TEST(ReflectionValues, ReadGivesTheKindsAlternative) {
    tReflAll object;
    object.m_name = "n";
    object.m_options = tReflAll::Options(tReflAll::opA) | tReflAll::opC;
    object.m_mode = tReflAll::mdSlow;
    object.m_tint = TAlphaColor(0xFF112233);
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(object);
    EXPECT_EQ(props.find("name")->read(object), Value(std::string("n")));
    // The redeclared PollMS reads through the derived getter, which returns the base member's
    // default of 500.
    EXPECT_EQ(props.find("PollMS")->read(object), Value(std::int64_t{500}));
    EXPECT_EQ(props.find("port")->read(object), Value(std::int64_t{4747}));
    EXPECT_EQ(props.find("Options")->read(object), Value(std::int64_t{5}));
    EXPECT_EQ(props.find("Mode")->read(object), Value(std::int64_t{1}));
    EXPECT_EQ(props.find("EnablePolling")->read(object), Value(true));
    EXPECT_EQ(props.find("Tint")->read(object), Value(TAlphaColor(0xFF112233)));
    EXPECT_EQ(props.find("Items")->read(object), Value(static_cast<QObject*>(&object.m_items)));
    EXPECT_EQ(props.find("Child")->read(object), Value(static_cast<QObject*>(nullptr)));
    // The QPoint kind reads as an empty Value, matching its NotSupported write row.
    EXPECT_EQ(props.find("Size")->read(object), Value());
}

// Texts read as held: a QString (QStringList) as it is, a std::string as UTF-8, the same values
// readText and readLines give; nothing for another kind or another class's object.
TEST(ReflectionValues, TextsReadAsHeld) {
    using Form = kq::refl::Property::TextForm;
    tReflAll object;
    object.m_name = QString::fromUtf8("n\xC3\xA9");
    object.m_host = "h";
    object.m_lines = {"a", QString::fromUtf8("\xE2\x82\xAC")};
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(object);
    QString utf16;
    std::string utf8;
    // readTextAsHeld fills only the output that matches how the member is stored and reports which
    // one it filled: QString gives Utf16, std::string gives Utf8, and other kinds give None.
    EXPECT_EQ(props.find("name")->readTextAsHeld(object, utf16, utf8), Form::Utf16);
    EXPECT_EQ(utf16, object.m_name);
    EXPECT_EQ(props.find("host")->readTextAsHeld(object, utf16, utf8), Form::Utf8);
    EXPECT_EQ(utf8, "h");
    EXPECT_EQ(props.find("port")->readTextAsHeld(object, utf16, utf8), Form::None);
    QStringList lines16;
    std::vector<std::string> lines8;
    // Line lists follow the same rule; a plain string property is not a list, so host gives None.
    EXPECT_EQ(props.find("Lines")->readLinesAsHeld(object, lines16, lines8), Form::Utf16);
    EXPECT_EQ(lines16, object.m_lines);
    EXPECT_EQ(props.find("host")->readLinesAsHeld(object, lines16, lines8), Form::None);
    // Told that the object is of the list's class, the reads give the same.
    constexpr kq::refl::Property::OwnClass own;
    // For every published property except events, the OwnClass overloads must match the plain
    // reads, including the outputs and the None cases.
    for (const kq::refl::Property* p : props.publishedSorted()) {
        if (p->isEvent()) continue;
        SCOPED_TRACE(p->name());
        EXPECT_EQ(p->read(object, own), p->read(object));
        QString own16;
        std::string own8;
        QString all16;
        std::string all8;
        const Form text = p->readTextAsHeld(object, all16, all8);
        EXPECT_EQ(p->readTextAsHeld(object, own, own16, own8), text);
        EXPECT_EQ(own16, all16);
        EXPECT_EQ(own8, all8);
        QStringList ownLines16;
        std::vector<std::string> ownLines8;
        QStringList allLines16;
        std::vector<std::string> allLines8;
        const Form lines = p->readLinesAsHeld(object, allLines16, allLines8);
        EXPECT_EQ(p->readLinesAsHeld(object, own, ownLines16, ownLines8), lines);
        EXPECT_EQ(ownLines16, allLines16);
        EXPECT_EQ(ownLines8, allLines8);
    }
    tReflItem item;
    // tReflItem does not derive from tReflBase, so even name, which tReflBase declares, gives None
    // for it.
    EXPECT_EQ(props.find("name")->readTextAsHeld(item, utf16, utf8), Form::None);
    EXPECT_EQ(props.find("Lines")->readLinesAsHeld(item, lines16, lines8), Form::None);
}

// A property from tReflAll's list reads as an empty Value and writes as Failed on a tReflItem, so
// the check goes by the object's class, not by the property's name.
TEST(ReflectionValues, PropertyOfAnotherClassIsNeitherReadNorWritten) {
    tReflItem item;
    const kq::refl::Property* port =
        kq::refl::propertiesOf(tReflAll::staticMetaObject).find("port");
    EXPECT_EQ(port->read(item), Value());
    EXPECT_EQ(port->write(item, std::int64_t{1}), SetStatus::Failed);
    // A base class's list serves its subclasses.
    tReflAll all;
    // PollMS from tReflBase's list still writes to a tReflAll, even though tReflAll declares its
    // own PollMS with a setter; both paths end in m_pollMS.
    const kq::refl::Property* poll =
        kq::refl::propertiesOf(tReflBase::staticMetaObject).find("PollMS");
    EXPECT_EQ(poll->write(all, std::int64_t{250}), SetStatus::Ok);
    EXPECT_EQ(all.m_pollMS, 250);
}

// TDateTime counts days from 1899-12-30 at midnight, with the fraction as the time of day: 1.5 is
// one day later at noon. For -1.25 the whole part gives day -1, 29 Dec, and the fraction still
// adds 6 hours, so it is 06:00 rather than 18:00 on the 28th.
TEST(ReflectionValues, DateTimeCountsDaysFrom1899) {
    struct Case {
        double days;
        QDateTime wallClock;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {1.5, QDateTime(QDate(1899, 12, 31), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {45000.25, QDateTime(QDate(2023, 3, 15), QTime(6, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDateTime(c.days).toQDateTime(), c.wallClock) << c.days;
        EXPECT_DOUBLE_EQ(TDateTime::fromQDateTime(c.wallClock).days, c.days) << c.days;
    }
    // 1e-12 days is far below a millisecond, so this shows that the conversion rounds up to
    // midnight of the 31st rather than cutting down to the last millisecond of the 30th.
    EXPECT_EQ(TDateTime(1.0 - 1e-12).toQDateTime(), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
}

TEST(ReflectionValues, AlphaColorChannels) {
    constexpr TAlphaColor c(0x80FF8001);
    // Alpha is the top byte, then red, green and blue: 0x80FF8001 splits into 0x80, 0xFF, 0x80 and
    // 0x01. The static_assert shows the accessors are constexpr.
    static_assert(c.alpha() == 0x80 && c.red() == 0xFF && c.green() == 0x80 && c.blue() == 0x01);
    // Both value types must be known to the metatype system under their plain class names.
    EXPECT_STREQ(QMetaType::fromType<TAlphaColor>().name(), "TAlphaColor");
    EXPECT_STREQ(QMetaType::fromType<TDateTime>().name(), "TDateTime");
}

}  // namespace
