#pragma once
// What a user has: a fresh user-data folder without "Site/Moto", a database
// opened there (not made by the program, so nothing seeded its site), and
// short ways to fill its tables the way the tree writes them.
#include "DbFixture.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"
#include "publish/site/SiteBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

struct SiteFixture {
    std::unique_ptr<QTemporaryDir> home;
    QString db;
    // The database closes before its folder goes: the test leaves no connection open.
    ~SiteFixture() { zSvr::inst().D_Close(); }

    bool open(const QString& name = "site")
    {
        home = TestSupport::freshHome();
        gUsrFd = home->path() + "/";
        db = home->filePath(name + ".txdb");
        return TestSupport::openTemplateCopy(db) && !QFileInfo::exists(gUsrFd + "Site/Moto");
    }
    // The demo database, built as the demo program builds it, then opened.
    bool openDemo()
    {
        home = TestSupport::freshHome();
        gUsrFd = home->path() + "/";
        db = gUsrFd + "Dbs/demo.txdb";
        QString err;
        if (!QDir().mkpath(gUsrFd + "Dbs") || !DemoDb::Build(db, QString(), err)) {
            qWarning() << err;
            return false;
        }
        return zSvr::inst().D_StDcDb(db) && !QFileInfo::exists(gUsrFd + "Site/Moto");
    }
    // Reopens the database read-only, through a data link that asks for it.
    bool reopenReadOnly()
    {
        const QString udl = home->filePath("ro.udl");
        QFile f(udl);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(("Provider=SQLite\nMode=Read\nDatabase=" + db + "\n").toUtf8());
        f.close();
        return zSvr::inst().D_StDcDb(udl) && zSvr::inst().bReadOnly();
    }
    bool reopenWritable() { return zSvr::inst().D_StDcDb(db); }
    QString site() const { return gUsrFd + "Site/" + gDbNm; }
    // The fixture's own rows, page rows among them.
    static bool exec(const QString& sq, const zBinds& b = {}) { return TestSupport::plantPages(zSvr::inst(), sq, b); }
    static QVariantList row(const QString& sq, const zBinds& b = {}) { return zSvr::inst().R_Row(sq, b); }
    // Empties the pages, their placements and their output settings.
    static void clearPages()
    {
        for (const char* t : {"tbTree", "msDoc", "tbHtm"})
            QVERIFY(exec(QString("Delete From ") + t));
    }
    // A placement of page c under p, as the tree writes it: the work mark boUse
    // stays Null.
    static void place(qint64 p, qint64 c, int srt, int lnk = 0, int hide = 0)
    {
        QVERIFY(exec("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide) Values (?, ?, ?, ?, ?, ?)",
                     {p, c, srt, QString::number(c), lnk, hide}));
    }
    // Document data with a line of text and the fields (visible text, target).
    static QByteArray doc(const QList<QPair<QString, QString>>& fields)
    {
        ptext::TxEngine e;
        e.setSelText("page\n");
        for (const auto& [text, target] : fields) {
            const int id = e.insertField(text);
            e.setFieldData(id, target);
            e.setSelText(" ");
        }
        return e.save(9);
    }
    // Runs the site build in mode iMd as the main window does, the pages
    // converted by the editor ed; cur is the main window's current page.
    static bool buildSite(uTxm& ed, int iMd, qint32& cur)
    {
        SiteBuild::Host h;
        h.GetHtm = [&ed](const QByteArray& d, const QString& f, QString& hd, QString& bd) {
            bool ok = false;
            ed.GetHtm(d, f, hd, bd, ok);
            return ok;
        };
        h.CurNo = [&cur] { return cur; };
        h.SetCurNo = [&cur](qint32 n) { cur = n; };
        SiteBuild b(h);
        b.iSiteMd = iMd;
        return b.SiteUdt(iMd == -3);
    }
    // Messages shown since the last Clear, texts only.
    static QStringList messages()
    {
        QStringList out;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            if (a.kind == "msg")
                out << a.text;
        return out;
    }
};
