/*
 * Reads and stores program paths in one INI file, through a settings object made for each call.
 */
#include "core/shared/ToolPaths.h"

#include <QSettings>
#include <QStandardPaths>

namespace ToolPaths {

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/AmbrooksoftTools.ini";
}

QString get(const QString& name)
{
    QSettings s(filePath(), QSettings::IniFormat);
    return s.value("Path/" + name).toString();
}

void set(const QString& name, const QString& exePath)
{
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue("Path/" + name, exePath);
    // Writes the change out and also takes in what other programs have stored meanwhile.
    s.sync();
}

} // namespace ToolPaths
