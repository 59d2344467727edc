#pragma once
// Start-up of the tests that drive whole windows: a fresh home whose program
// folder holds the settings, and copies of the demo database.
#include "TestSupport.h"
#include "core/shared/yIni.h"
#include "core/shared/Globals.h"
#include "core/zSvr.h"
#include "mainwin/DemoDb.h"
#include "mainwin/UsrMain.h"
#include "mainwin/fmDoc.h"
#include "platform/base/Prompt.h"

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

// Closes the main window a test left open, declining the save question, and
// closes the database and the settings store.
inline void closeMain()
{
    if (gFm) {
        gBusy = false;
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        gFm->close();
        delete gFm;
        gFm = nullptr;
    }
    yIni::release();
    zSvr::inst().D_Close();
    yIni::setProgramFolder(QString());
}

} // namespace fixture
