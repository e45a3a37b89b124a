/*
 * Drives each JSON write or read of a QObject's published properties. The path list in slp is
 * normalised by checklist and MakeArray into props. runOptions snapshots the global switches, and
 * detail::writeProperties or readProperties does the work while the process-wide
 * XPersistence::RunMutex is held. Every object touched gets one tXJItem, found by identity in
 * GetItem and filled in AddItem, which records its text, trace and identity. The file operations
 * go through Saver(), a txjFileSaver made on first use unless another back end was set.
 */
#include "xlib/settings/txjops.h"

#include <cstring>

#include "platform/reflection/class_properties.h"
#include "platform/text/ascii_text.h"
#include "xlib/json/properties/x_persistence.h"
#include "xlib/settings/persistence_run.h"
#include "xlib/settings/txj_file_saver.h"
#include "xlib/settings/txstr.h"
#include "xlib/settings/xj_globals.h"
#include "zorv/client/tlogtest.h"

namespace {

tlogtest& opsLog() {
    return zorvCFG("tXJOps");
}

// The class chain is compared by name, so a subclass of QWidget at any depth counts as a visual
// control.
bool isVisualControl(const QObject& object) {
    for (const QMetaObject* m = object.metaObject(); m; m = m->superClass()) {
        if (std::strcmp(m->className(), "QWidget") == 0) return true;
    }
    return false;
}

QStringList toQStringList(const std::vector<std::string>& lines) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) list.append(QString::fromStdString(line));
    return list;
}

QStringList toQStringList(const kq::json::XPropertyPaths& paths) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(paths.size()));
    for (std::string_view path : paths) {
        list.append(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    }
    return list;
}

// The switches of the JSON layer as they are at the start of a run.
kq::settings::detail::RunOptions runOptions(tXJMode mode, const std::vector<std::string>& props,
                                            bool noClassType) {
    // Each global switch is loaded once here, so a switch flipped during a run does not change
    // that run.
    kq::settings::detail::RunOptions options;
    options.mode = mode;
    options.props = props;
    options.log = xJsonLog.load();
    options.logOnlyExcluded = xJsonLogOnlyExcluded.load();
    options.logEvents = xJsonLogEvents.load();
    options.exComps = xJsonExComps.load();
    options.noClassType = noClassType;
    return options;
}

}  // namespace

std::string_view kq::settings::modeName(tXJMode mode) {
    switch (mode) {
        case xjDef:
            return "xjDef";
        case xjEx:
            return "xjEx";
        case xjInc:
            return "xjInc";
    }
    // A value outside the enum is named like the default mode.
    return "xjEx";
}

tXJOps::tXJOps(QObject* aaObject) : aObject(aaObject) {
    // slpFinal's delimiter is the one checklist hands to txStr::Spider when it builds parent
    // paths.
    slpFinal.setDelimiter(kq::settings::kPathDelimiter);
}

tXJOps::tXJOps(const QMetaObject& aaClass) : tXJOps(static_cast<QObject*>(nullptr)) {
    // The cast picks the QObject* constructor, so the delegation does not recurse.
    aClass = &aaClass;
}

tXJOps::~tXJOps() = default;

tXJItem* tXJOps::json(QObject* aaObject, std::string_view aname) {
    // A QPointer whose object was freed yields null, and the call then answers null.
    QObject* object = aaObject ? aaObject : aObject.data();
    if (!object) return nullptr;

    // One write or read at a time in the process, this bookkeeping included.
    std::lock_guard lock(XPersistence::RunMutex());
    // MakeArray runs first, so props matches the current slp.
    MakeArray();
    LogBefore("json");
    const kq::settings::detail::RunOptions options = runOptions(mode, props, NoClassType);
    kq::settings::detail::WriteOutcome out =
        kq::settings::detail::writeProperties(*object, options);
    if (options.log) opsLog().Send("XJWRITERlog", out.trace);

    // PropList is built before propList is moved into the item below; swapping these two steps
    // would leave PropList empty.
    PropList = toQStringList(out.propList);
    fJson = out.json;
    // The default name is the item count before the call; with two items recorded it is "2". An
    // object written again keeps its item and gets the count as its new name.
    const std::string name = aname.empty() ? std::to_string(Items_.size()) : std::string(aname);
    tXJItem* item = AddItem(out.json, object, name);
    item->proplist = std::move(out.propList);
    item->ParseLog = toQStringList(out.trace);
    LogAfter("json");
    return item;
}

std::string tXJOps::LoadFromJson(QObject* aaObject, const std::string& json, std::string* error) {
    // The lambda logs the reason, copies it out when asked, and supplies the empty answer.
    auto fail = [&](const std::string& why) {
        opsLog().error(" tXJOps.LoadObject", why);
        if (error) *error = why;
        return std::string();
    };
    QObject* object = aaObject ? aaObject : aObject.data();
    // Empty text is checked before the object and logged with its own message.
    if (json.empty()) {
        opsLog().error(" tXJOps.LoadObject - no json");
        if (error) *error = "no json";
        return {};
    }
    if (!object) return fail("no object");

    std::lock_guard lock(XPersistence::RunMutex());
    // The text is recorded on the item before the read, so the item keeps it even when the read
    // fails.
    GetItem(object)->json = json;
    MakeArray();
    LogBefore("LoadFromJson");
    const kq::settings::detail::RunOptions options = runOptions(mode, props, NoClassType);
    const kq::settings::detail::ReadOutcome out =
        kq::settings::detail::readProperties(*object, json, options);
    if (options.log) opsLog().Send("xjREADERlog", out.trace);
    LogAfter("LoadFromJson");
    if (!out.ok) return fail(out.error);
    return json;
}

std::string tXJOps::checkProp(std::string_view path) {
    static constexpr std::string_view root = "root.";
    // The prefix test ignores case: "ROOT.x" stays as it is, while "Device.mac" becomes
    // "root.Device.mac".
    const bool rooted = kq::text::startsWithNoCase(path, root);
    return rooted ? std::string(path) : std::string(root) + std::string(path);
}

void tXJOps::ap(std::string_view aPropName) {
    slp.add(checkProp(aPropName));
}

void tXJOps::apo(std::string_view aPropName) {
    // In include mode a trailing "*" takes in everything below the path.
    ap(std::string(aPropName) + "*");
}

std::vector<std::string> tXJOps::ApFrom(std::string_view aPropname, const QObject* aobject) {
    std::vector<std::string> added;
    if (!aobject) return added;
    for (const kq::refl::Property& p : kq::refl::propertiesOf(*aobject).all()) {
        // ApFrom("Device", obj) with a property mac answers "Device.mac" and lists
        // "root.Device.mac".
        added.push_back(std::string(aPropname) + kq::settings::kPathDelimiter + p.name());
        ap(added.back());
    }
    return added;
}

int tXJOps::apd() {
    // Without a default object nothing is added and the count is 0.
    if (!aObject) return 0;
    int count = 0;
    for (const kq::refl::Property& p : kq::refl::propertiesOf(*aObject).all()) {
        ap(p.name());
        ++count;
    }
    return count;
}

void tXJOps::checklist() {
    slpFinal.clear();
    for (const std::string& entry : slp.items()) slpFinal.add(entry);
    // The writer and reader only reach an included path through the objects that hold it.
    if (mode == xjInc) {
        // In include mode the parents of each entry are added, so root.Device.mac also brings in
        // root.Device.
        for (const std::string& parent : txStr::Spider(slp.items(), slpFinal.delimiter())) {
            slpFinal.add(parent);
        }
    }
    // The removal comes after Spider, so a "root" that Spider produced is dropped as well.
    slpFinal.remove("root");  // the root object itself is never a path
}

void tXJOps::MakeArray() {
    checklist();
    // props is a copy; entries added to slp later reach the writer only after the next MakeArray.
    props = slpFinal.items();
}

void tXJOps::reset() {
    Items_.clear();
    slp.clear();
    props.clear();
}

void tXJOps::clear() {
    // Unlike reset, clear keeps the path lists.
    Items_.clear();
}

tXJItem* tXJOps::GetItem(QObject* object) {
    for (const auto& item : Items_) {
        if (item->aObject == object) return item.get();
    }
    // Items are owned by Items_; pointers to them stay valid until reset or clear.
    Items_.push_back(std::make_unique<tXJItem>());
    tXJItem* item = Items_.back().get();
    item->aObject = object;
    item->XJO = this;
    return item;
}

tXJItem* tXJOps::AddItem(const std::string& json, QObject* object, std::string_view name) {
    tXJItem* item = GetItem(object);
    item->json = json;
    if (!name.empty()) item->name = std::string(name);
    item->aObject = object;
    item->XJO = this;
    // A null object is never a control and gets an empty class name.
    item->IsComp = object && isVisualControl(*object);
    item->classname = object ? object->metaObject()->className() : "";
    if (item->IsComp) {
        // A control without a given name takes its objectName.
        if (item->name.empty()) item->name = object->objectName().toStdString();
        if (QObject* parent = object->parent()) {
            item->ParentName = parent->objectName().toStdString();
            // ownerName comes from the topmost ancestor: for a button in a panel in a window,
            // ParentName is the panel and ownerName is the window.
            QObject* window = parent;
            while (window->parent()) window = window->parent();
            item->ownerName = window->objectName().toStdString();
        }
    }
    // The hook runs on every update, including those for an object that already had an item.
    AfterAdd(item);
    return item;
}

txjSaver& tXJOps::Saver() {
    // The default back end is made lazily, on first use.
    if (!Saver_) Saver_ = std::make_unique<txjFileSaver>();
    return *Saver_;
}

void tXJOps::SetSaver(std::unique_ptr<txjSaver> saver) {
    // Setting a back end destroys the previous one together with its items.
    Saver_ = std::move(saver);
}

bool tXJOps::SaveObject(QObject* aaObject, const QString& afn, std::string_view aname) {
    // The lock spans both the write and the store.
    std::lock_guard lock(XPersistence::RunMutex());
    tXJItem* item = json(aaObject, aname);
    if (!item) return false;
    // An empty `aname` lets the file back end fall back to the item's class name.
    return Saver().SaveItemToFile(*item, afn, aname);
}

bool tXJOps::SaveAll(const QString& afn) {
    std::lock_guard lock(XPersistence::RunMutex());
    // Copies of the items, fresh from their objects, are what the saver stores.
    std::vector<std::pair<QObject*, std::string>> objects;
    for (const auto& item : Items_) {
        // Items whose object was freed are skipped and keep their old text.
        if (item->aObject) objects.emplace_back(item->aObject.data(), item->name);
    }
    for (const auto& [object, name] : objects) json(object, name);
    TObjectList<tXJItem>& stored = *Saver().items();
    // The saver's list is emptied and refilled with copies, so it never points into Items_.
    stored.clear();
    for (const auto& item : Items_) {
        tXJItem* copy = stored.add();
        copy->json = item->json;
        copy->ParseLog = item->ParseLog;
        copy->classname = item->classname;
        copy->name = item->name;
        copy->ownerName = item->ownerName;
        copy->ParentName = item->ParentName;
        copy->IsComp = item->IsComp;
        copy->aObject = item->aObject;
        copy->proplist = item->proplist;
        copy->UIName = item->UIName;
        copy->XJO = this;
    }
    // An empty `afn` stores each item in its own file.
    return afn.isEmpty() ? Saver().SaveAllToFiles() : Saver().SaveAllToSingleFile(afn);
}

std::string tXJOps::LoadObject(QObject* aaObject, const QString& afn, std::string_view aname) {
    QObject* object = aaObject ? aaObject : aObject.data();
    if (!object) {
        opsLog().error(" tXJOps.LoadObject", "no object");
        return {};
    }
    std::lock_guard lock(XPersistence::RunMutex());
    const std::string key =
        aname.empty() ? std::string(object->metaObject()->className()) : std::string(aname);
    const std::string text = Saver().LoadItemFromFile(afn, key);
    // An empty text covers a missing file, an unreadable file and an empty file alike.
    if (text.empty()) {
        opsLog().error(" tXJOps.LoadObject - no json");
        return {};
    }
    // The text is recorded on the item before the read, as in LoadFromJson.
    GetItem(object)->json = text;
    // Mode xjDef uses no path list, and no trace is logged for this read.
    kq::settings::detail::RunOptions options = runOptions(xjDef, {}, NoClassType);
    options.log = false;
    const kq::settings::detail::ReadOutcome out =
        kq::settings::detail::readProperties(*object, text, options);
    if (!out.ok) {
        opsLog().error(" tXJOps.LoadObject", out.error);
        return {};
    }
    return text;
}

bool tXJOps::LoadMeta(const QString& afn) {
    return Saver().LoadMeta(afn);
}

void tXJOps::LogBefore(std::string_view op) {
    tlogtest& log = opsLog();
    // The path list is only converted into log values when the logger is enabled.
    if (!log.Enabled()) return;
    log.Send("START OPERATION " + std::string(op), xNormal);
    log.Send("mode", std::string(kq::settings::modeName(mode)), xNormal);
    std::vector<kq::log::LogValue> paths(props.begin(), props.end());
    log.Send("Props", kq::log::LogValue::array(std::move(paths), kq::log::UString), xNormal);
}

void tXJOps::LogAfter(std::string_view op) {
    opsLog().Send("END OPERATION " + std::string(op), xNormal);
}

// Does nothing by default; subclasses override it to react to item updates.
void tXJOps::AfterAdd(tXJItem*) {}
