#pragma once
// Fixtures of the main window's tests: a user-data folder with the demo
// database open, and a page host that stands in for a window's tree and editor.
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "mainwin/DemoDb.h"
#include "editordlg/TxCmd.h"
#include "mainwin/PageHost.h"
#include "mainwin/PageRoad.h"
#include "platform/text/TxEngine.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace fixture {

// A fresh home with the user-data folder set and the demo database built at
// <user data>/Dbs/<name>.txdb and opened.
inline std::unique_ptr<QTemporaryDir> demoHome(QString& dbPath, const QString& name = "demo")
{
    auto home = TestSupport::freshHome();
    gUsrFd = home->path() + "/ud/";
    gWkFd = gUsrFd + "Wrk/";
    for (const char* sub : {"Wrk", "Site", "Dbs"})
        QDir().mkpath(gUsrFd + sub);
    dbPath = gUsrFd + "Dbs/" + name + ".txdb";
    // Built once per test program, copied for each test.
    static QTemporaryDir built;
    const QString master = built.filePath("demo.txdb");
    QString err;
    if (!QFile::exists(master) && !DemoDb::Build(master, QString(), err))
        qWarning() << err;
    QFile::copy(master, dbPath);
    zSvr::inst().D_StDcDb(dbPath);
    return home;
}

// The page's document as plain text (from the database).
inline QString storedText(qint32 n)
{
    return zSvr::inst().R_Val("Select txDoc From msDoc Where noDoc=?", QString(), {n}).toString();
}

inline QString storedTitle(qint32 n)
{
    return zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=?", QString(), {n}).toString();
}

// A window's tree and editor as the page road sees them: the editor answers
// its save question as the real one does (through the prompt seam).
class FakeHost : public PageHost {
public:
    ptext::TxEngine eng;
    PageRoad* road = nullptr;
    QString title;
    bool changed = false;
    qint32 pageNo = 0;
    QString selKey = "N1-1001";
    QString nodeText;
    QStringList log; // tree and editor calls
    QStringList msgs; // status texts
    QList<QPair<QString, QString>> picks; // next page-picker answers (number, title)

    void edAct(int iJb, const QVariant& v) override
    {
        log << QString("act %1").arg(iJb);
        if (iJb == 2 || iJb == 20) {
            eng.clear();
            title.clear();
            changed = false;
        } else if (iJb == 4 && road->SaveDB()) {
            changed = false;
        }
    }
    void edChkUdt(bool& bCancel) override
    {
        bCancel = false;
        if (!changed)
            return;
        const int a = Prompt::MsgBox("現在の文書を保存しますか", Prompt::YesNoCancel);
        if (a == Prompt::Yes) {
            edAct(TxCmd::Save, {});
            bCancel = changed;
        } else if (a == Prompt::No) {
            changed = false;
        } else {
            bCancel = true;
        }
    }
    bool edSetData(const QByteArray& d) override
    {
        changed = false;
        return eng.load(d, ptext::FmtDoc);
    }
    QString edLoadError() const override { return eng.lastError(); }
    bool edSetFile(const QString& f) override
    {
        log << "file " + f;
        changed = false;
        return eng.loadFile(f, ptext::FmtDocx);
    }
    bool edInsData(const QByteArray& d) override { return eng.load(d, ptext::FmtDoc, true); }
    bool edSaveAs(const QString& f) override
    {
        QDir().mkpath(QFileInfo(f).path());
        return eng.saveFile(f, ptext::FmtDocx);
    }
    QString edTitle() const override { return title; }
    void edSetTitle(const QString& s) override { title = s; }
    bool edChanged() const override { return changed; }
    void edSetChanged(bool b) override { changed = b; }
    void edSetPageNo(qint32 n) override { pageNo = n; }
    ptext::TxEngine* edEngine() override { return &eng; }
    void edEndEngine() override { }
    void trSetTmpKy() override { log << "tmpky"; }
    void trSetRcnt(const QString& n, const QString& s) override { log << "rcnt " + n + " " + s; }
    void trFocus() override { }
    void trUdtNd(QString& s, const QString& b, qint32 n) override { log << QString("udtnd %1 %2 %3").arg(s, b).arg(n); }
    void trTagTree(const QString& s, const QString& n) override { log << "tag " + n + " " + s; }
    QString trSlctdKy() const override { return selKey; }
    QString trNodeText() const override { return nodeText; }
    void trNew(int p) override
    {
        log << QString("new %1").arg(p);
        selKey = "NewNode";
        nodeText = "新規ﾍﾟｰｼﾞ";
    }
    void trNdDL(const QString& m) override
    {
        log << "del " + m;
        if (Prompt::MsgBox(m + "\n現在のﾍﾟｰｼﾞを削除して良いですか", Prompt::OkCancel) == Prompt::Ok)
            selKey = "N2-1002";
    }
    void trRefresh() override { log << "refresh"; }
    void trCdNew() override { log << "cdnew"; }
    void trDropNew(qint32 = 0) override
    {
        log << "dropnew";
        if (selKey == "NewNode")
            selKey.clear();
    }
    void ShowMsg(const QString& s, int k) override { msgs << s; }
    bool PickPage(const QString& c, QString& n, QString& t) override
    {
        log << "pick " + c;
        if (picks.isEmpty())
            return false;
        n = picks.first().first;
        t = picks.takeFirst().second;
        return true;
    }

    // Types text at the end of the document, as a user would.
    void type(const QString& s)
    {
        eng.setSelection(eng.textLength(), 0);
        eng.setSelText(s);
        changed = true;
    }
};

} // namespace fixture
