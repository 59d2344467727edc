#pragma once
// Start-up of the tests that drive whole windows: a fresh home whose program
// folder holds the settings, and copies of the demo database.
#include "TestSupport.h"
#include "core/shared/yIni.h"
#include "mainwin/DemoDb.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace fixture {

// A fresh home with the settings store reset onto its "prog" folder.
inline std::unique_ptr<QTemporaryDir> programHome()
{
    auto home = TestSupport::freshHome();
    yIni::release();
    yIni::setProgramFolder(home->filePath("prog"));
    QDir().mkpath(home->filePath("prog"));
    return home;
}

// Copies the demo database (built once per test program) to target, making
// its folder; false when it could not be built or copied.
inline bool copyDemo(const QString& target)
{
    static QTemporaryDir built;
    const QString master = built.filePath("demo.txdb");
    QString err;
    if (!QFile::exists(master) && !DemoDb::Build(master, QString(), err)) {
        qWarning() << err;
        return false;
    }
    QDir().mkpath(QFileInfo(target).path());
    return QFile::copy(master, target);
}

}
