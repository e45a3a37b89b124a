/*
 * Answers the executable's folder, preferring an override that is read and written only under one
 * mutex. When no override is set, the real folder is looked up again, outside the lock, on every
 * call.
 */
#include "xlib/settings/exe_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "platform/text/no_destructor.h"

namespace kq::settings {
namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

QString& folderOverride() {
    static kq::NoDestructor<QString> folder;
    return *folder;
}

// Without an application object Qt cannot name the executable; Linux still can.
QString realExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // /proc/self/exe links to the running binary, so the folder of its target is the answer; the
    // current folder is the last resort.
    if (self.exists()) return QFileInfo(self.symLinkTarget()).absolutePath();
    return QDir::currentPath();
}

}  // namespace

QString executableFolder() {
    {
        std::lock_guard lock(folderMutex());
        if (!folderOverride().isEmpty()) return folderOverride();
    }
    return realExecutableFolder();
}

void setExecutableFolder(const QString& folder) {
    std::lock_guard lock(folderMutex());
    folderOverride() = QDir::cleanPath(folder);
    if (folder.isEmpty()) folderOverride().clear();
}

}  // namespace kq::settings
