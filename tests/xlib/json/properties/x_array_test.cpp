// WriteArray / ReadArray, reading a new object by class, and the file forms of a mode-0 run.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/reflection/class_registry.h"
#include "x_test_classes.h"
#include "xlib/json/properties/x_reader.h"
#include "xlib/json/properties/x_writer.h"

namespace {

class XArrayTest : public ::testing::Test {
protected:
    // The three test classes are registered once per suite, so readers can create them by name.
    static void SetUpTestSuite() {
        kq::refl::classRegistry().add<tXPart>();
        kq::refl::classRegistry().add<tXPartEx>();
        kq::refl::classRegistry().add<tXNested>();
    }
};

// The helper writes one named array member through XWriter. An empty classType writes no type
// member in the items, and "$type" adds one to each item.
std::string WriteArray(const std::string& name, const XObjectArray& objects,
                       const std::string& classType) {
    std::string text;
    XWriter writer(text);
    writer.ClassTypeVariable = classType;
    writer.WriteArray(name, objects);
    return text;
}

// An empty list gives []. A null entry is written as {}. With "$type", each present item carries
// its class name as its first member, while a null entry stays {}.
TEST_F(XArrayTest, WriteArrayTable) {
    tXPart part;
    tXNested nested;
    struct Case {
        XObjectArray objects;
        std::string classType;
        std::string json;
    };
    const std::vector<Case> cases = {
        {{}, "", R"({"Items":[]})"},
        {{&part, nullptr, &nested},
         "",
         R"({"Items":[{"name":"part","Value":7},{},{"host":"localhost","port":4747}]})"},
        // The outer object stands for no object: it holds the array member only.
        {{&part, nullptr}, "$type", R"({"Items":[{"$type":"tXPart","name":"part","Value":7},{}]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteArray("Items", c.objects, c.classType), c.json);
    }
}

// The helper answers the runtime class name of each object that was made, so a case can check the
// class each item was created as.
std::vector<std::string> ClassNames(const std::vector<std::unique_ptr<QObject>>& objects) {
    std::vector<std::string> names;
    for (const auto& o : objects) names.push_back(o->metaObject()->className());
    return names;
}

TEST_F(XArrayTest, ReadArrayTable) {
    struct Case {
        const char* what;
        std::string json;
        std::string classType;
        const QMetaObject* itemClass;
        std::vector<std::string> classes;
    };
    // The first case makes two objects from three entries because the null entry is skipped, and
    // the members x and y are passed over. Without a type member, every item is made as the given
    // item class. A missing member gives no objects. When a member appears twice, the later one
    // wins, so the case that ends with an empty array gives none.
    const std::vector<Case> cases = {
        {"items by the class-type member; other members skipped",
         R"({"x":[1],"Items":[{"$type":"tXPartEx"},null,{"$type":"tXNested"}],"y":{}})",
         "$type",
         &QObject::staticMetaObject,
         {"tXPartEx", "tXNested"}},
        {"without it, of the item class; the name in any letter case",
         R"({"ITEMS":[{"Value":1},{}]})",
         "",
         &tXPart::staticMetaObject,
         {"tXPart", "tXPart"}},
        {"plain objects by default",
         R"({"Items":[{}]})",
         "",
         &QObject::staticMetaObject,
         {"QObject"}},
        {"no such member: none", R"({"Other":[{}]})", "", &tXPart::staticMetaObject, {}},
        {"the later of two members",
         R"({"Items":[{}],"Items":[]})",
         "",
         &tXPart::staticMetaObject,
         {}},
    };
    for (const Case& c : cases) {
        XReader reader(c.json);
        reader.ClassTypeVariable = c.classType;
        // ReadArray answers owning pointers, so the objects it made are freed when the vector
        // goes.
        EXPECT_EQ(ClassNames(reader.ReadArray("Items", *c.itemClass)), c.classes) << c.what;
    }
    // What WriteArray wrote comes back.
    tXPart part;
    part.m_value = 3;
    // A reader made from a temporary keeps the text.
    XReader back(WriteArray("Items", {&part}, ""));
    // The text was written without type members, and by default a reader asks for "$type", as the
    // third failure below shows, so the setting is cleared first.
    back.ClassTypeVariable.clear();
    const auto read = back.ReadArray("Items", tXPart::staticMetaObject);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(static_cast<tXPart*>(read[0].get())->m_value, 3);
}

// Read makes the class that "$type" names, provided it derives from the class passed in. So
// tXPartEx is accepted for tXPart and also reads its own member Extra. With the type member
// cleared, it makes the given class itself.
TEST_F(XArrayTest, ReadMakesANewObjectOfTheNamedClass) {
    XReader typed(R"({"$type":"tXPartEx","Value":2,"Extra":true})");
    std::unique_ptr<QObject> made = typed.Read(tXPart::staticMetaObject);
    ASSERT_STREQ(made->metaObject()->className(), "tXPartEx");
    EXPECT_EQ(static_cast<tXPartEx*>(made.get())->m_value, 2);
    EXPECT_TRUE(static_cast<tXPartEx*>(made.get())->m_extra);

    XReader plain(R"({"name":"n"})");
    plain.ClassTypeVariable.clear();
    made = plain.Read(tXPart::staticMetaObject);
    EXPECT_EQ(static_cast<tXPart*>(made.get())->m_name, "n");

    const std::vector<std::pair<std::string, std::string>> failures = {
        {R"({"$type":"tXNope"})", R"(Type "tXNope" not found)"},
        {R"({"$type":"tXNested"})", R"(Type "tXNested" does not inherit from tXPart)"},
        {R"({"Value":1})", R"("$type" property not found in Object descriptor.)"},
    };
    // Each failure throws ETMSFNCReaderException, with one case each for an unknown name, a class
    // that does not derive from the given one, and a missing type member.
    for (const auto& [json, message] : failures) {
        XReader reader(json);
        try {
            reader.Read(tXPart::staticMetaObject);
            ADD_FAILURE() << json;
        } catch (const ETMSFNCReaderException& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Truncate replaces whatever an earlier case left in the file.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST_F(XArrayTest, SettingsFilesTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("net.json");

    tXNested net;
    net.m_port = 1;
    XPersistence run;
    run.ClassTypeVariable.clear();
    // With ClassTypeVariable cleared, the saved file is the compact text with no type member.
    run.SaveSettingsToFile(&net, file);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), R"({"host":"localhost","port":1})");

    struct Case {
        const char* what;
        QByteArray bytes;  // written to the file first; empty: the file saved above
        int port;          // afterwards; 0: the load fails
    };
    const std::vector<Case> cases = {
        {"what was saved", {}, 1},
        {"a byte-order mark is dropped", "\xEF\xBB\xBF{\"port\":2}", 2},
        {"malformed text fails as the stream form does", "{\"port\":", 0},
    };
    for (const Case& c : cases) {
        if (!c.bytes.isEmpty()) WriteFile(file, c.bytes);
        tXNested back;
        // A port of 0 marks the case that must throw XJSONError instead of loading.
        if (c.port == 0) {
            EXPECT_THROW(run.LoadSettingsFromFile(&back, file), kq::json::XJSONError) << c.what;
        } else {
            run.LoadSettingsFromFile(&back, file);
            EXPECT_EQ(back.m_port, c.port) << c.what;
        }
    }

    // Files that cannot be read or written are named in the error.
    auto message = [](auto&& call) {
        // The lambda answers the XJSONError text, or "no error" when the call does not throw.
        try {
            call();
        } catch (const kq::json::XJSONError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const QString missing = dir.filePath("missing.json");
    // rfind with position 0 returns 0 only when the message begins with the prefix. The text after
    // the prefix is not fixed here.
    EXPECT_EQ(message([&] {
                  run.LoadSettingsFromFile(&net, missing);
              }).rfind("Cannot read " + missing.toStdString() + ": ", 0),
              0u);
    const QString noFolder = dir.filePath("no/such/folder.json");
    EXPECT_EQ(message([&] {
                  run.SaveSettingsToFile(&net, noFolder);
              }).rfind("Cannot write " + noFolder.toStdString() + ": ", 0),
              0u);
    const QString big = dir.filePath("big.json");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize sets the file one byte past kMaxSettingsFileBytes without writing any content.
        ASSERT_TRUE(f.resize(XPersistence::kMaxSettingsFileBytes + 1));
    }
    EXPECT_EQ(message([&] { run.LoadSettingsFromFile(&net, big); }),
              "Cannot read " + big.toStdString() + ": larger than 16777216 bytes");
}

}  // namespace
