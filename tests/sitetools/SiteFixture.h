#pragma once
// A fresh user-data folder with a copy of the template database opened, and
// short ways to fill its tables.
#include "TestSupport.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"

#include <QFile>
#include <QtTest>

struct SiteFixture {
    std::unique_ptr<QTemporaryDir> home;
    QString db;

    bool open(const QString& name = "site")
    {
        home = TestSupport::freshHome();
        gUsrFd = home->path() + "/";
        db = home->filePath(name + ".txdb");
        if (!zDbSchema::ChkMoto() || !QFile::copy(zDbSchema::MotoPath(), db))
            return false;
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        return zSvr::inst().D_StDcDb(db);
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
    static bool exec(const QString& sq, const zBinds& b = {}) { return zSvr::inst().D_ExeSqB(sq, b); }
    static QVariantList row(const QString& sq, const zBinds& b = {}) { return zSvr::inst().R_Row(sq, b); }
    // Empties the pages, their placements and their output settings.
    static void clearPages()
    {
        for (const char* t : {"tbTree", "msDoc", "tbHtm"})
            QVERIFY(exec(QString("Delete From ") + t));
    }
    // A placement of page c under p (the publish mark boUse as given).
    static void place(qint64 p, qint64 c, int srt, int lnk = 0, int hide = 0, int use = 1)
    {
        QVERIFY(exec("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boUse) Values (?, ?, ?, ?, ?, ?, ?)",
                     {p, c, srt, QString::number(c), lnk, hide, use}));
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
