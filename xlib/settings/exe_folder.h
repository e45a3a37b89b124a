#pragma once

#include <QString>

// The folder of the running executable: settings ("CFG"), icon caches and updates live beside
// it. Tests point it at a temporary folder instead of writing next to the test binary.
namespace kq::settings {

// The override when one is set, else the folder of the running executable (no trailing "/").
QString executableFolder();

// Replaces the answer of executableFolder(); an empty text goes back to the real folder.
void setExecutableFolder(const QString& folder);

}  // namespace kq::settings
