#pragma once

#include <QString>
#include <QStringList>

namespace kq::ui {

// A font family this machine has for the one asked for: the family itself when it is installed,
// else the first installed family of its known stand-ins (the Windows UI families are rarely
// installed here: "Microsoft YaHei UI" becomes a CJK sans family such as "Noto Sans CJK SC", or
// "DejaVu Sans"), else the system's general UI family. The stand-ins are also registered with
// Qt as substitutions, so text that names the missing family is drawn in the stand-in. Without
// an application object (no font database) the family comes back as asked. UI thread.
QString installedFamily(const QString& family);

// The stand-ins tried for a family, in order; empty for a family without known stand-ins.
QStringList familyStandIns(const QString& family);

}  // namespace kq::ui
