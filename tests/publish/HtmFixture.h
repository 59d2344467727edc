#pragma once
// The converter's program-wide inputs as a freshly opened database gives them:
// the default user text formats and line spacing, no page-file list; and the
// golden files.
#include "core/HomeSettings.h"
#include "core/UserTextFormat.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "mainwin/DemoDb.h"

#include <QDir>

inline void defaultFormats()
{
    for (int i = 0; i < 8; ++i)
        gUsFmt[size_t(i)] = Frmt::DefFmt(i);
    gUsLsp = 1.2f;
    gHtmLst.clear();
    gHtmMap.clear();
}

// A golden file of these tests, as text.
inline QString golden(const QString& name)
{
    return QString::fromUtf8(TestSupport::readFile(TestSupport::sourceDir() + "/tests/publish/golden/" + name));
}

// The demo database in a fresh user-data folder below home, opened; false with
// the reason in err when it could not be built.
inline bool openDemoDb(const QString& home, QString& err)
{
    defaultFormats();
    gUsrFd = home + "/";
    gWkFd = gUsrFd + "Wrk/";
    QDir().mkpath(gWkFd);
    QDir().mkpath(gUsrFd + "Dbs");
    const QString db = gUsrFd + "Dbs/demo.txdb";
    if (!DemoDb::Build(db, QString(), err))
        return false;
    err = "the demo database does not open";
    return zSvr::inst().D_StDcDb(db);
}

// The body of a demo page source file (the text after its "---" line).
inline QString demoBody(const QString& sPage)
{
    const QString t = QString::fromUtf8(TestSupport::readFile(sPage));
    const int s = int(t.indexOf("\n---\n"));
    return s < 0 ? QString() : t.mid(s + 5);
}
