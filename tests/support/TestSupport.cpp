#include "TestSupport.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace TestSupport {

std::unique_ptr<QTemporaryDir> freshHome()
{
    auto dir = std::make_unique<QTemporaryDir>();
    const QString p = dir->path();
    qputenv("HOME", p.toUtf8());
    qputenv("XDG_DATA_HOME", (p + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (p + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (p + "/.cache").toUtf8());
    QDir().mkpath(p + "/.local/share");
    QDir().mkpath(p + "/.config");
    QStandardPaths::setTestModeEnabled(false);
    Globals::reset();
    Prompt::Script::Enable(true);
    Prompt::Script::Clear();
    return dir;
}

QString sourceDir() { return qEnvironmentVariable("MIVORY_SOURCE_DIR"); }

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace TestSupport
