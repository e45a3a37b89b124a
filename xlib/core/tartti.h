#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Property names of an object through the reflection adapter: flat (GetProps) or dotted and
// recursive over the declared property classes (GetPropsR), and one property's value as text
// (GetPropVal). The process has one instance, aRTTI().
class TaRTTI : public QObject {
    Q_OBJECT

public:
    TaRTTI() = default;

    // Every property of the object's class and its ancestors, published or public-only, in
    // declaration order (base class first). Nothing for a null object or for this helper itself.
    std::optional<std::vector<std::string>> GetProps(const QObject* CheckObject) const;

    // The published, readable properties that are no events (own and inherited), each
    // class-typed one followed by the properties its class declares itself, as "name.member",
    // and so on down. The walk follows the declared types, never the objects held; a class met
    // again on the way down is listed but not walked again, so a class holding a property of its
    // own type ends. Each walked class is logged ("DoType " + prefix = class name). Empty for a
    // null object or this helper itself.
    std::vector<std::string> GetPropsR(const QObject* CheckObject) const;

    // The current value of the named property (name compared ignoring ASCII case) as text:
    // numbers in the fixed '.' form, Booleans "True" / "False", enumerations by name, sets as
    // "[a,b]", date-times in the log's fixed form, string lists comma-separated, objects as
    // "(ClassName)" or "(nil)". Empty for a null object, this helper, or a name that is not a
    // property of the object.
    std::string GetPropVal(const QObject* aobject, std::string_view aPropname) const;
};

// The process-wide helper, created on first use and never freed.
TaRTTI& aRTTI();
