/*
 * Implements the settings base object. settingsFile resolves the path: `fn` when set, else
 * CFG/(<name>).json beside the executable. Load reads the bounded bytes, converts them to UTF-8
 * and fills the properties through xjtoObject. Save serialises through xj and hands the text to
 * saveFileContents. Both log their failures on the object's own logger.
 */
#include "xlib/settings/tao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "xlib/core/file_replace.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/settings/settings_text.h"
#include "xlib/settings/xj.h"
#include "zorv/client/tlogtest.h"

TAO::TAO(QObject* parent) : QObject(parent) {}

TAO::~TAO() = default;

void TAO::AfterCreate() {}

// AfterCreate is virtual and is called only once construction has finished, so the descendant's
// override runs.
void TAO::AfterConstruction() {
    AfterCreate();
}

// The property getter has no way to report, so the folder-creation error is dropped here.
QString TAO::getfn() const {
    std::string error;
    return settingsFile(error);
}

QString TAO::settingsFile(std::string& error) const {
    if (!Ffn.isEmpty()) return Ffn;
    const QString folder = kq::settings::executableFolder() + QStringLiteral("/CFG");
    // A failed mkpath still returns a path; Load and Save check `error` before using it.
    if (!QDir().mkpath(folder)) error = "cannot create the folder " + folder.toStdString();
    return folder + QLatin1Char('/') + GetAOName() + QStringLiteral(".json");
}

QString TAO::GetInfo() const {
    return Finfo.isEmpty() ? QStringLiteral("()") : Finfo;
}

QString TAO::GetAOName() const {
    if (!fAOName.isEmpty()) return fAOName;
    // With no name set, a class TNetCfg yields "(TNetCfg)", and so the file CFG/(TNetCfg).json.
    return QLatin1Char('(') + QString::fromLatin1(metaObject()->className()) + QLatin1Char(')');
}

bool TAO::Load() {
    tlogtest& log = kq::log::zorvOf(*this);
    std::string error;
    const QString file = settingsFile(error);
    // Only a missing file is logged at normal level; a folder error skips this check and is logged
    // as an error below.
    if (error.empty() && !QFileInfo::exists(file)) {
        log.Send("AO.Load - file does not exist", file, xNormal);
        return false;
    }
    std::string bytes;
    // The chain short-circuits: each step runs only when the previous one succeeded, and the
    // failing step leaves its reason in `error`.
    if (error.empty() &&
        kq::settings::readFileBytes(file, kq::settings::kMaxSettingsFileBytes, bytes, error) &&
        xjtoObject(kq::settings::settingsTextToUtf8(bytes), this, true, &error)) {
        return true;
    }
    log.error("AO.Load", error);
    return false;
}

bool TAO::Save() {
    std::string error;
    return Save(error);
}

bool TAO::Save(std::string& error) {
    error.clear();
    // Exceptions from settingsFile, xj or saving become the error text and take the same logging
    // path as a false result.
    try {
        const QString file = settingsFile(error);
        if (error.empty() && kq::core::saveFileContents(QFile::encodeName(file).toStdString(),
                                                        xj(this, true), error)) {
            return true;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    kq::log::zorvOf(*this).error("AO.Save", error);
    return false;
}
