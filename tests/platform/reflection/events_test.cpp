// Event properties (TMethod) and the published methods they name.
#include <gtest/gtest.h>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/methods.h"

namespace {

// A form-like root object: its published methods are what event values name.
class tReflForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(TMethod onClick MEMBER onClick)
    Q_PROPERTY(TMethod onLoad READ onLoad)

public:
    // The only accessor of onLoad returns an empty handler and there is no WRITE, so writeEvent on
    // it returns NotWritable.
    TMethod onLoad() const { return {}; }
    // As a MEMBER property, onClick is written straight into this field, which the test then
    // checks directly.
    TMethod onClick;
    int clicks = 0;
    QObject* lastSender = nullptr;
    int loads = 0;

public slots:
    // A public slot taking the sender as its one QObject* argument; callEvent passes in the sender
    // it is given.
    void ButtonClick(QObject* sender) {
        ++clicks;
        lastSender = sender;
    }
    // Q_INVOKABLE also counts as published, and a method with no parameters can still be called as
    // an event, ignoring the sender.
    Q_INVOKABLE void FormLoad() { ++loads; }
    // Public but takes an int, which callEvent has no value for, so calling it returns false.
    void Takes(int) {}

private slots:
    // Present in the meta-object but private, so it is not a published method.
    void Hidden() {}
};

// Another class with a method of the same name: not the same code.
class tReflOtherForm : public QObject {
    Q_OBJECT
public slots:
    void ButtonClick(QObject*) {}
};

// Inherits the form's methods.
class tReflSubForm : public tReflForm {
    Q_OBJECT
};

TEST(EventsTest, AnEventPropertyIsKindOtherAndReadAndWrittenAsAHandler) {
    tReflForm form;
    const auto& props = kq::refl::propertiesOf(form);
    const kq::refl::Property* click = props.find("onClick");
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(click->isEvent());
    EXPECT_EQ(click->kind(), kq::refl::PropertyKind::Other);
    // The generic read gives an empty Value for an event property; the handler is only seen
    // through readEvent.
    EXPECT_EQ(click->read(form), kq::refl::Value());
    EXPECT_EQ(click->readEvent(form), TMethod{});
    EXPECT_EQ(click->writeEvent(form, TMethod{&form, "ButtonClick"}), kq::refl::SetStatus::Ok);
    EXPECT_EQ(form.onClick, (TMethod{&form, "ButtonClick"}));
    EXPECT_EQ(click->readEvent(form), (TMethod{&form, "ButtonClick"}));
    EXPECT_EQ(props.find("onLoad")->writeEvent(form, {}), kq::refl::SetStatus::NotWritable);
    EXPECT_EQ(props.find("onLoad")->readEvent(form), TMethod{});
    tReflOtherForm other;
    EXPECT_EQ(click->readEvent(other), std::nullopt);  // not of the property's class
}

TEST(EventsTest, HandlersNameTheRootsPublishedMethods) {
    tReflForm root;
    tReflForm twin;
    tReflSubForm sub;
    tReflOtherForm other;
    struct Case {
        const char* what;
        TMethod handler;
        std::string name;
    };
    // A match returns the name as declared on the root. Matching ignores letter case and accepts
    // an object of the root's class or a subclass, but not another class, private slots, QObject's
    // own slots, unknown names or an empty handler, all of which give an empty string.
    const std::vector<Case> cases = {
        {"the root's own method", {&root, "ButtonClick"}, "ButtonClick"},
        {"an invokable method", {&root, "FormLoad"}, "FormLoad"},
        {"letter case of the handler ignored", {&root, "buttonclick"}, "ButtonClick"},
        {"the same method of another object of the class", {&twin, "ButtonClick"}, "ButtonClick"},
        {"the method as a subclass inherits it", {&sub, "ButtonClick"}, "ButtonClick"},
        {"a method of the same name of another class", {&other, "ButtonClick"}, ""},
        {"a private slot is not published", {&root, "Hidden"}, ""},
        {"Qt's own slots are not published", {&root, "deleteLater"}, ""},
        {"no such method", {&root, "Nope"}, ""},
        {"no handler", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kq::refl::publishedMethodName(root, c.handler), c.name) << c.what;
    }
}

TEST(EventsTest, BindingAndCalling) {
    tReflForm root;
    // Binding resolves the name as publishedMethodName does, ignoring case, and stores the
    // declared spelling with the root as the object.
    EXPECT_EQ(kq::refl::bindPublishedMethod(root, "buttonCLICK"), (TMethod{&root, "ButtonClick"}));
    EXPECT_FALSE(kq::refl::bindPublishedMethod(root, "Hidden").isAssigned());
    EXPECT_FALSE(kq::refl::bindPublishedMethod(root, "").isAssigned());

    QObject sender;
    // callEvent returns true only when the method was actually invoked, as the counters and
    // lastSender confirm.
    EXPECT_TRUE(kq::refl::callEvent({&root, "ButtonClick"}, &sender));
    EXPECT_EQ(root.clicks, 1);
    EXPECT_EQ(root.lastSender, &sender);
    EXPECT_TRUE(kq::refl::callEvent({&root, "FormLoad"}, &sender));
    EXPECT_EQ(root.loads, 1);
    EXPECT_FALSE(kq::refl::callEvent({&root, "Takes"}, &sender));  // needs an int
    EXPECT_FALSE(kq::refl::callEvent({&root, "Nope"}, &sender));
    EXPECT_FALSE(kq::refl::callEvent({}, &sender));
}

}  // namespace

#include "events_test.moc"
