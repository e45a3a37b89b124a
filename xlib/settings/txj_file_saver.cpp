/*
 * Provides the file back end of txjSaver. It maps an explicit file name, or an item's name, to a
 * path in folder(). writeFile writes through folder creation and saveFileContents. readFile reads
 * with an existence check, a bounded read and encoding normalisation. The public Save and Load
 * methods only choose the path and the operation name used in the log. LoadMeta registers tXJItem
 * before reading, so the JSON reader can create the items by class name.
 */
#include "xlib/settings/txj_file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "platform/reflection/class_registry.h"
#include "xlib/core/file_replace.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/settings/settings_text.h"
#include "xlib/settings/xj.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

txjFileSaver::txjFileSaver() = default;

txjFileSaver::~txjFileSaver() = default;

QString txjFileSaver::folder() const {
    // The default folder is not created here; writeFile makes the folder of each file it writes.
    return folder_.isEmpty() ? kq::settings::executableFolder() + QStringLiteral("/CFG") : folder_;
}

QString txjFileSaver::fileFor(const QString& afn, std::string_view key) const {
    // QDir::filePath returns an absolute `afn` unchanged and joins a relative one to the folder.
    if (!afn.isEmpty()) return QDir(folder()).filePath(afn);
    // With neither a file name nor a key the path is empty, and writeFile and readFile refuse it
    // with "no file name".
    if (key.empty()) return {};
    // For example, the key "TCfg.main" gives <folder>/(TCfg.main).json.
    return folder() + QStringLiteral("/(") +
           QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) +
           QStringLiteral(").json");
}

bool txjFileSaver::writeFile(const QString& file, const std::string& text, std::string_view op) {
    std::string error;
    if (file.isEmpty()) {
        error = "no file name";
    } else if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        error = "cannot create the folder " + QFileInfo(file).absolutePath().toStdString();
    } else {
        if (kq::core::saveFileContents(QFile::encodeName(file).toStdString(), text, error))
            return true;
    }
    // `op` names the log entry, so each public method's failures can be told apart.
    zorvOf(*this).error(std::string(op), error);
    return false;
}

bool txjFileSaver::readFile(const QString& file, std::string& text, std::string_view op) {
    tlogtest& log = zorvOf(*this);
    if (file.isEmpty()) {
        log.error(std::string(op), "no file name");
        return false;
    }
    const QFileInfo info(file);
    // A missing file is logged at normal level, not as an error.
    if (!info.exists()) {
        log.Send(std::string(op) + " - file does not exist", file, xNormal);
        return false;
    }
    std::string error;
    std::string bytes;
    // The cap here is 16 MiB, larger than the 1 MiB cap for a TAO settings file.
    if (kq::settings::readFileBytes(file, static_cast<std::size_t>(kMaxFileBytes), bytes, error)) {
        text = kq::settings::settingsTextToUtf8(bytes);
        return true;
    }
    log.error(std::string(op), error);
    return false;
}

bool txjFileSaver::SaveItemToFile(tXJItem& aitem, const QString& afn, std::string_view aname) {
    // An empty `aname` falls back to the item's class name as the file key.
    const std::string key = aname.empty() ? aitem.classname : std::string(aname);
    return writeFile(fileFor(afn, key), aitem.json, "txjSaver.SaveItemToFile");
}

std::string txjFileSaver::LoadItemFromFile(const QString& afn, std::string_view aname) {
    std::string text;
    // The result is ignored: a failed read leaves `text` empty, and callers treat that as no text.
    readFile(fileFor(afn, aname), text, "txjSaver.LoadItemFromFile");
    return text;
}

bool txjFileSaver::SaveAllToFiles() {
    // Classes are counted first so that names are qualified only when needed. Two items of class
    // TDev named a and b go to (TDev.a).json and (TDev.b).json, while a lone TCfg item goes to
    // (TCfg).json.
    std::map<std::string, int> perClass;
    for (tXJItem* item : *items()) ++perClass[item->classname];
    bool all = true;
    for (tXJItem* item : *items()) {
        std::string key = item->classname;
        if (perClass[key] > 1) key += "." + item->name;
        // The save comes before `&& all`, so every item is still saved after an earlier failure.
        all = SaveItemToFile(*item, {}, key) && all;
    }
    return all;
}

bool txjFileSaver::SaveAllToSingleFile(const QString& afn) {
    // With an empty `afn` the key is empty too, so the path is empty and writeFile refuses it.
    return writeFile(fileFor(afn, {}), xj(this, true), "txjSaver.SaveAllToSingleFile");
}

bool txjFileSaver::LoadMeta(const QString& afn) {
    std::string text;
    if (!readFile(fileFor(afn, {}), text, "txjSaver.LoadMeta")) return false;
    // The items are made by class name.
    kq::refl::classRegistry().add<tXJItem>();
    std::string error;
    if (xjtoObject(text, this, true, &error)) return true;
    zorvOf(*this).error("txjSaver.LoadMeta", error);
    return false;
}
