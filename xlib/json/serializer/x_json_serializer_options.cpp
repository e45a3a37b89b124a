/*
 * Keeps the serializer's name lists and its log. NameList holds names sorted without case, folding
 * letters to upper case, and never keeps two names that compare equal, which lets contains use a
 * binary search. tSerializeroptions fills its class, property and field exclusion lists with
 * defaults. It can widen ExProps from an object's property names and narrow it again one name at a
 * time.
 */
#include "xlib/json/serializer/x_json_serializer_options.h"

#include <algorithm>

#include "platform/text/ascii_text.h"
#include "xlib/core/tartti.h"
#include "zorv/client/tlogtest.h"

namespace kq::json {
namespace {

// Letters fold to upper case: the order the names have always been kept and listed in.
int CompareNoCase(std::string_view a, std::string_view b) {
    return kq::text::compareNoCase(a, b, kq::text::Fold::Upper);
}

}  // namespace

NameList::NameList(std::initializer_list<const char*> names) {
    for (const char* n : names) add(n);
}

void NameList::add(std::string_view name) {
    const auto at = std::lower_bound(
        names_.begin(), names_.end(), name,
        [](const std::string& a, std::string_view b) { return CompareNoCase(a, b) < 0; });
    // A name equal without case to one already kept is dropped, so adding "Canvas" after "canvas"
    // keeps the first spelling.
    if (at != names_.end() && CompareNoCase(*at, name) == 0) return;
    names_.insert(at, std::string(name));
}

void NameList::remove(std::string_view name) {
    const auto at = std::find_if(names_.begin(), names_.end(),
                                 [&](const std::string& n) { return CompareNoCase(n, name) == 0; });
    if (at != names_.end()) names_.erase(at);
}

bool NameList::contains(std::string_view name) const {
    // binary_search relies on the order add keeps and uses the same comparison.
    return std::binary_search(
        names_.begin(), names_.end(), name,
        [](std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; });
}

QStringList NameList::toQStringList() const {
    QStringList out;
    for (const auto& n : names_) out << QString::fromStdString(n);
    return out;
}

void NameList::assign(const QStringList& names) {
    names_.clear();
    for (const auto& n : names) add(n.toStdString());
}

}  // namespace kq::json

tSerializeroptions::tSerializeroptions()
    : ExClasses{"tapplication", "tobservers", "tcanvas", "tcanvasd2d"},
      ExProps{"beginscenescount", "canvas"},
      ExFields{"m", "v"} {}

void tSerializeroptions::d(const std::string& s) {
    Log.push_back(s);
}

// Does nothing without aObject; names pass through add, so repeats collapse, and IncP afterwards
// lets single names through again.
void tSerializeroptions::ExAll() {
    if (!aObject) return;
    if (const auto names = aRTTI().GetProps(aObject))
        for (const auto& n : *names) ExProps.add(n);
}

void tSerializeroptions::ExAllR() {
    if (!aObject) return;
    for (const auto& n : aRTTI().GetPropsR(aObject)) ExProps.add(n);
}

void tSerializeroptions::IncP(const std::string& name) {
    ExProps.remove(name);
}

bool tSerializeroptions::isAlllowed(const std::string& name) {
    // An excluded name answers false without sending; only allowed names are reported.
    if (ExProps.contains(name)) return false;
    kq::log::zorvOf(*this).Send(" allowed", name, xNormal);
    return true;
}

QStringList tSerializeroptions::logList() const {
    QStringList out;
    for (const auto& line : Log) out << QString::fromStdString(line);
    return out;
}

void tSerializeroptions::setLogList(const QStringList& lines) {
    Log.clear();
    for (const auto& line : lines) Log.push_back(line.toStdString());
}
