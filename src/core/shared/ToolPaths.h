#pragma once
// Where the programs of the family find each other: one INI file under the XDG
// config home, section "Path", one value per program named by its base name.
#include <QString>

namespace ToolPaths {
QString filePath(); // the INI file
QString get(const QString& name); // empty when unknown
void set(const QString& name, const QString& exePath);
} // namespace ToolPaths
