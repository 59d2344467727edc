// Exchange of pages between document databases through the main window's
// menu: a sub-tree exported into a new database, and a database merged into
// the open one, with the prompts answered by the tests.
#include "DbFixture.h"
#include "MainFixture.h"
#include "tests/core/PgTestServer.h"
#include "TestSupport.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"
#include "mainwin/DbExport.h"
#include "mainwin/DbFiles.h"
#include "mainwin/DbImport.h"
#include "mainwin/DemoDb.h"
#include "mainwin/UsrMain.h"
#include "mainwin/fmDoc.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"
#include "tree/uTrX.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// Every row of the pages and placements of a database, in a fixed order; the
// documents by their hash.
QStringList dump(zSvr& db)
{
    QStringList out;
    for (const QVariantList& r :
         db.R_Ary("Select noDoc, szDoc, txDoc, saTgs, dyUdt, wkRnd, boCod, boUse, obDoc From msDoc Order By noDoc")
             .rows) {
        QStringList f;
        for (int i = 0; i < 8; ++i)
            f << r.value(i).toString();
        f << QCryptographicHash::hash(r.value(8).toByteArray(), QCryptographicHash::Md5).toHex();
        out << "D " + f.join('|');
    }
    for (const QVariantList& r :
         db.R_Ary("Select noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo, dyUdt From tbTree Order By noLfP, noLfC")
             .rows) {
        QStringList f;
        for (const QVariant& v : r)
            f << v.toString();
        out << "T " + f.join('|');
    }
    return out;
}

// The placements of a database as "parent>child" (with "L" for a link).
QStringList placements(zSvr& db)
{
    QStringList out;
    for (const QVariantList& r : db.R_Ary("Select noLfP, noLfC, boLnk From tbTree Order By noLfP, noLfC").rows)
        out << r.value(0).toString() + '>' + r.value(1).toString() + (r.value(2).toInt() ? "L" : "");
    return out;
}

QList<int> pageNumbers(zSvr& db)
{
    QList<int> out;
    for (const QVariantList& r : db.R_Ary("Select noDoc From msDoc Order By noDoc").rows)
        out << r.value(0).toInt();
    return out;
}

// Answers the export options: scope 1 or 2, OK.
void answerScope(int iTr)
{
    Prompt::Script::Dialog([iTr](QDialog* d) {
        const QString scope = iTr == 1 ? "現在のﾉｰﾄﾞ" : "現在のﾉｰﾄﾞ以降全て";
        for (QRadioButton* r : d->findChildren<QRadioButton*>())
            if (r->text() == scope)
                r->setChecked(true);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "&OK")
                b->click();
        return d->result();
    });
}
} // namespace

class TestDbTools : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db;
    PgTestServer m_pg;

    void start(const QString& path, const QString& page)
    {
        Usr::Main({path, page});
        QVERIFY(gFm);
    }
    // Exports page nNo (scope iTr) into sFile through the menu, answering every prompt.
    void exportPage(qint32 nNo, int iTr, const QString& sFile, bool bReplace = false)
    {
        gFm->tree()->SetLeaf(QString::number(nNo));
        QCOMPARE(gFm->curNo(), nNo);
        answerScope(iTr);
        Prompt::Script::Answer(Prompt::Ok);
        Prompt::Script::Text(sFile);
        if (bReplace)
            Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnRet", 5);
    }
    static QString lastMessage() { return Prompt::Script::Last().text; }
    // Imports sFile at page nAt (0: the selection as it is) through the menu;
    // answers holds the answers to the questions in order.
    void importAt(qint32 nAt, const QString& sFile, const QList<int>& answers)
    {
        if (nAt != 0) {
            gFm->tree()->SetLeaf(QString::number(nAt));
            QCOMPARE(gFm->curNo(), nAt);
        }
        Prompt::Script::Clear();
        Prompt::Script::Text(sFile);
        for (int a : answers)
            Prompt::Script::Answer(a);
        gFm->trigger("mnRet", 6);
    }
    // The sub-tree of page 1002 exported into a file of its own.
    QString exported()
    {
        const QString out = home->filePath("data/part.txdb");
        exportPage(1002, 2, out);
        return out;
    }
    static QByteArray fileHash(const QString& path)
    {
        return QCryptographicHash::hash(TestSupport::readFile(path), QCryptographicHash::Md5);
    }
    static QStringList tagsOf(zSvr& d, qint32 n)
    {
        ptext::TxEngine e;
        e.load(d.R_Val("Select obDoc From msDoc Where noDoc=?", QVariant(), {n}).toByteArray(), ptext::FmtDoc);
        QStringList out;
        for (int id = e.nextField(0); id; id = e.nextField(id))
            if (e.fieldData(id).startsWith("TG_"))
                out << e.fieldData(id);
        return out;
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Mivory"); }
    void init()
    {
        home = fixture::programHome();
        db = home->filePath("data/demo.txdb");
        QVERIFY(fixture::copyDemo(db));
        FailStep::failAt = nullptr;
        start(db, "1001");
        Prompt::Script::Clear();
    }
    void cleanup()
    {
        FailStep::failAt = nullptr;
        fixture::closeMain();
    }
    void cleanupTestCase() { m_pg.stop(); }

    // The import compares page 1002 here with the source's copy, then another
    // program saves it while the user answers: the import's write finds
    // another version than the one it compared, and the save stays.
    void importKeepsASaveMadeMeanwhile_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres") << "postgres";
    }
    void importKeepsASaveMadeMeanwhile()
    {
        QFETCH(QString, engine);
        fixture::closeMain();
        zSvr& here = zSvr::inst();
        if (engine == "postgres") {
            QVERIFY2(m_pg.startWith("mvimport") != PgTestServer::Failed, qPrintable(m_pg.log()));
            if (!m_pg.up())
                QSKIP("PostgreSQL is not installed");
            QVERIFY(here.D_StDcDb(m_pg.writeUdl(home->filePath("import.udl"), "mvimport")));
        } else {
            QVERIFY(here.D_StDcDb(db));
        }
        const auto page = [](zSvr& d, int no, const QString& text, const char* date) {
            ptext::TxEngine e;
            e.setSelText(text);
            QVERIFY(TestSupport::plantPages(
                d,
                "Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, saTgs, dyUdt, wkRnd) "
                "Values (?, ?, ?, ?, '.', ?, ?)",
                {no, text, text, e.save(ptext::FmtDoc), QString(date), no == 1 ? 111.0 : 777.0}));
        };
        QVERIFY(here.D_ExeSq("Delete From tbTree") && TestSupport::plantPages(here, "Delete From msDoc"));
        page(here, 1002, "ここの版", "2010-01-01 00:00:00");
        QVERIFY(here.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (0, 1002, 1, 'x')"));
        // The source: a top page and, under it, page 1002's older-than-now copy.
        const QString src = home->filePath("data/src.txdb");
        QVERIFY(zDbSchema::CreateFile(src));
        {
            zSvr s;
            QVERIFY(s.D_StDcDb(src));
            page(s, 1, "元の上", "2020-01-01 00:00:00");
            page(s, 2, "元の版", "2020-01-01 00:00:00");
            QVERIFY(s.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (0, 1, 1, 'a')"));
            QVERIFY(s.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (1, 2, 1, 'b')"));
        }
        FailStep::failAt = [&](const QString& step) {
            if (step != "begin")
                return false;
            FailStep::failAt = nullptr;
            zSvr program;
            if (!program.D_StDcDb(here.sPath())
                || !TestSupport::plantPages(program,
                                            "Update msDoc Set txDoc='その間の保存', dyUdt='2026-03-01 10:00:00', "
                                            "inRev=Coalesce(inRev, 0)+1 Where noDoc=1002"))
                qWarning() << "the other program could not save:" << program.sErr();
            return false;
        };
        DbImport imp;
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Yes); // overwrite the pages that are the same
        QVERIFY2(imp.Run(src), qPrintable(imp.sMsg));
        QVERIFY(!FailStep::failAt);
        QCOMPARE(here.R_Val("Select txDoc From msDoc Where noDoc=1002").toString(), QString("その間の保存"));
        // The rest of the import is written.
        QCOMPARE(here.R_Val("Select Count(*) From msDoc Where txDoc='元の上'").toInt(), 1);
        here.D_Close();
    }

    // The whole tree exported from the top page: the new file holds every page
    // with its number, identity, date and text, every placement (a page under
    // two parents keeps both), and the open database is untouched.
    void exportWholeTree()
    {
        const QStringList before = dump(zSvr::inst());
        const QString out = home->filePath("data/all.txdb");
        exportPage(1001, 2, out);
        QCOMPARE(lastMessage(), out + "へｴｸｽﾎﾟｰﾄしました");
        QCOMPARE(dump(zSvr::inst()), before);
        QCOMPARE(gFm->curNo(), 1001);
        QVERIFY(!gFm->editor()->engine()->plainText().isEmpty());
        QCOMPARE(gPrtNds, QString());

        zSvr x;
        QVERIFY(x.D_StDcDb(out));
        QCOMPARE(pageNumbers(x), pageNumbers(zSvr::inst()));
        QCOMPARE(placements(x), placements(zSvr::inst()));
        const char* cols = "Select noDoc, szDoc, txDoc, dyUdt, wkRnd, boCod From msDoc Order By noDoc";
        QCOMPARE(x.R_Ary(cols).rows, zSvr::inst().R_Ary(cols).rows);
        // Tags between exported pages stay tags.
        QCOMPARE(x.R_Val("Select saTgs From msDoc Where noDoc=1005").toString(), QString(".1001.1004."));
        QCOMPARE(x.R_Val("Select Count(*) From msDic").toInt(),
                 zSvr::inst().R_Val("Select Count(*) From msDic").toInt());
        x.D_Close();
        QVERIFY(QDir(home->filePath("data")).entryList({"*.tmp"}).isEmpty());

        // The new file opens in the program as a database of its own.
        gFm->OpenDb(out);
        QCOMPARE(gFm->dbPath(), out);
        gFm->tree()->SetLeaf("1010");
        QCOMPARE(gFm->curNo(), 1010);
    }

    // A part below a page: only its pages and placements; a tag to a page
    // outside loses its link (no alternate address) and leaves the tag list;
    // a page whose original lies outside arrives with its link placement only.
    void exportPart_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("page and below") << 2 << QList<int>{1002, 1003, 1004, 1005, 1010}
                                        << QStringList{"0>1002", "1002>1003", "1002>1004", "1002>1005", "1003>1010L"};
        QTest::newRow("page and children")
            << 1 << QList<int>{1002, 1003, 1004, 1005} << QStringList{"0>1002", "1002>1003", "1002>1004", "1002>1005"};
    }
    void exportPart()
    {
        QFETCH(int, scope);
        QFETCH(QList<int>, pages);
        QFETCH(QStringList, tree);
        const QString out = home->filePath("data/part.txdb");
        exportPage(1002, scope, out);
        QCOMPARE(gFm->iSiteMd, qint16(scope));
        zSvr x;
        QVERIFY(x.D_StDcDb(out));
        QCOMPARE(pageNumbers(x), pages);
        QCOMPARE(placements(x), tree);
        QCOMPARE(x.R_Val("Select szDoc From tbTree Where noLfP=0").toString(),
                 zSvr::inst().R_Val("Select szDoc From tbTree Where noLfC=1002").toString());
        QCOMPARE(x.R_Val("Select saTgs From msDoc Where noDoc=1005").toString(), QString(".1004."));
        ptext::TxEngine e;
        QVERIFY(e.load(x.R_Val("Select obDoc From msDoc Where noDoc=1005").toByteArray(), ptext::FmtDoc));
        QStringList targets;
        for (int id = e.nextField(0); id; id = e.nextField(id))
            targets << e.fieldData(id);
        QVERIFY(targets.contains("TG_1004"));
        QVERIFY(!targets.contains("TG_1001"));
        QVERIFY(e.plainText().contains("ようこそ"));
    }

    // The subtree walk lists each page once (a cycle through a link ends the
    // walk) and tells 1002 from 11002.
    void subTreeWalk()
    {
        zSvr& d = zSvr::inst();
        QVERIFY(d.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, boLnk) Values (1005, 1002, 9, 1)"));
        QList<qint32> pages{1002};
        DbExport::Pairs pairs;
        DbExport::GetSubTree(1002, 2, pages, pairs);
        QCOMPARE(pages, (QList<qint32>{1002, 1003, 1004, 1005, 1010}));
        QVERIFY(pairs.contains(qMakePair(1005, 1002)));
        QList<qint32> other{11002};
        DbExport::Pairs none;
        DbExport::GetSubTree(1001, 1, other, none);
        QVERIFY(other.contains(1002));
        QCOMPARE(DbExport::FileNameOf("a/b:c*?", 5), QString("a_b_c__"));
        QCOMPARE(DbExport::FileNameOf("..", 1005), QString("1005"));
        QCOMPARE(DbExport::FileNameOf("  ", 1005), QString("1005"));
    }

    // The open database and the template are refused as targets; a failure in
    // the middle leaves no file and an existing target as it was.
    void exportRefusedOrFailed()
    {
        const QStringList before = dump(zSvr::inst());
        exportPage(1002, 2, db);
        QCOMPARE(lastMessage(), QString("複写先と現在のﾌｧｲﾙが同一です"));
        QCOMPARE(dump(zSvr::inst()), before);
        exportPage(1002, 2, DbFiles::MotoDb());
        QVERIFY(lastMessage().contains("作成できません"));

        const QString out = home->filePath("data/old.txdb");
        TestSupport::writeFile(out, "old contents");
        for (const QString step : {"export-page", "export-rename"}) {
            FailStep::failAt = [step](const QString& s) { return s == step; };
            Prompt::Script::Clear();
            exportPage(1002, 2, out, true);
            QCOMPARE(lastMessage(), out + "へｴｸｽﾎﾟｰﾄできませんでした");
            QCOMPARE(TestSupport::readFile(out), QByteArray("old contents"));
            QVERIFY(QDir(home->filePath("data")).entryList({"*.tmp*"}).isEmpty());
            QCOMPARE(gFm->curNo(), 1002);
            QCOMPARE(gPrtNds, QString());
        }
        QCOMPARE(dump(zSvr::inst()), before);
    }
    // A killed export leaves its temporary database and its journal or log
    // files; the next export removes them, but not one a running program still
    // holds, nor a file of another kind.
    void exportRemovesLeftoversOfAKilledRun()
    {
        const QString data = home->filePath("data/");
        for (const QString n :
             {"part.txdb.1a2b3c4d.tmp", "part.txdb.1a2b3c4d.tmp-journal", "log.txdb.2b3c4d5e.tmp",
              "log.txdb.2b3c4d5e.tmp-wal", "log.txdb.2b3c4d5e.tmp-shm", "held.txdb.0f0f0f0f.tmp", "notes.12345678.tmp"})
            TestSupport::writeFile(data + n, "left over");
        // Another program holds a lock on its temporary database, as SQLite does.
        QProcess holder;
        holder.start("python3",
                     {"-c",
                      "import fcntl,sys\nf=open(sys.argv[1],'r+')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                      "print('locked',flush=True)\nsys.stdin.read()",
                      data + "held.txdb.0f0f0f0f.tmp"});
        if (!holder.waitForStarted(TestSupport::kToolBoundMs))
            QSKIP("python3 could not start: the lock of a running program cannot be shown");
        QVERIFY(holder.waitForReadyRead(TestSupport::kToolBoundMs));
        exportPage(1002, 2, data + "part.txdb");
        QCOMPARE(lastMessage(), data + "part.txdbへｴｸｽﾎﾟｰﾄしました");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(TestSupport::kToolBoundMs));
        QDir d(data);
        d.setSorting(QDir::Name);
        QCOMPARE(d.entryList({"*.tmp*"}, QDir::Files), QStringList({"held.txdb.0f0f0f0f.tmp", "notes.12345678.tmp"}));
    }

    // The export merged back where it came from: every page and placement
    // exists with the same date, so nothing changes, the second time neither;
    // the source file is only read.
    void importBackUnchanged()
    {
        const QString part = exported();
        const QByteArray hash = fileHash(part);
        const QStringList before = dump(zSvr::inst());
        for (int round = 0; round < 2; ++round) {
            importAt(1002, part, {Prompt::Yes});
            QVERIFY2(lastMessage().endsWith("ｲﾝﾎﾟｰﾄを実行しました"), qPrintable(lastMessage()));
            QVERIFY(Prompt::Script::AskedAll()[1].text.contains("同一のﾘｿｰｽの文書があります"));
            QCOMPARE(dump(zSvr::inst()), before);
        }
        QCOMPARE(fileHash(part), hash);
        QCOMPARE(gFm->curNo(), 1002);
        QVERIFY(!gBusy);

        // A page changed in the source since: with Yes it overwrites without a
        // further question; a page changed here asks before it is overwritten.
        {
            zSvr x;
            QVERIFY(x.D_StDcDb(part));
            QVERIFY(TestSupport::plantPages(
                x, "Update msDoc Set txDoc='source newer', dyUdt='2099-01-01 00:00:00' Where noDoc=1004"));
        }
        QVERIFY(TestSupport::plantPages(
            zSvr::inst(), "Update msDoc Set txDoc='here newer', dyUdt='2099-01-02 00:00:00' Where noDoc=1005"));
        importAt(1002, part, {Prompt::Yes, Prompt::No});
        QCOMPARE(Prompt::Script::AskedAll().size(), 4);
        QVERIFY(Prompt::Script::AskedAll()[2].text.endsWith("は、ｲﾝﾎﾟｰﾄ先の日付が新しいですが、上書して良いですか"));
        QCOMPARE(zSvr::inst().R_Val("Select txDoc From msDoc Where noDoc=1004").toString(), QString("source newer"));
        QCOMPARE(zSvr::inst().R_Val("Select txDoc From msDoc Where noDoc=1005").toString(), QString("here newer"));
    }

    // Into an empty database: the pages get new numbers from 1001 in the
    // source's order, placements and tags follow them, the page placed only
    // as a link becomes an original.
    void importIntoEmptyDb()
    {
        const QString part = exported();
        const QString fresh = home->filePath("data/fresh.txdb");
        QVERIFY(QFile::copy(DbFiles::MotoDb(), fresh));
        QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner);
        gFm->OpenDb(fresh);
        QCOMPARE(gFm->dbPath(), fresh);
        QVERIFY(gFm->act("mnDcDb", 2)->isEnabled());
        QVERIFY(gFm->act("mnRet", 6)->isEnabled());
        QVERIFY(!gFm->act("mnRet", 5)->isEnabled());
        importAt(0, part, {Prompt::Ok});
        QVERIFY2(lastMessage().endsWith("ｲﾝﾎﾟｰﾄを実行しました"), qPrintable(lastMessage()));
        zSvr& d = zSvr::inst();
        QCOMPARE(pageNumbers(d), (QList<int>{1001, 1002, 1003, 1004, 1005}));
        QCOMPARE(placements(d), (QStringList{"0>1001", "1001>1002", "1001>1003", "1001>1004", "1002>1005"}));
        zSvr x;
        QVERIFY(x.D_StDcDb(part));
        QCOMPARE(d.R_Val("Select szDoc From msDoc Where noDoc=1004").toString(),
                 x.R_Val("Select szDoc From msDoc Where noDoc=1005").toString());
        QCOMPARE(tagsOf(d, 1004), QStringList{"TG_1003"});
        QCOMPARE(d.R_Val("Select saTgs From msDoc Where noDoc=1004").toString(), QString(".1003."));
        QCOMPARE(gFm->curNo(), 1001);
    }

    // A database whose numbers clash with ours but whose pages are others:
    // the root replaces the target's contents, the other pages get numbers
    // above ours, and our own pages of those numbers stay as they were.
    // A failure half-way leaves the open database exactly as it was.
    void importClashingNumbers_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::newRow("whole") << QString();
        QTest::newRow("fails writing placements") << QString("import-tree");
        QTest::newRow("fails at commit") << QString("import-commit");
    }
    void importClashingNumbers()
    {
        QFETCH(QString, failAt);
        const QString part = exported();
        {
            zSvr x;
            QVERIFY(x.D_StDcDb(part));
            QVERIFY(TestSupport::plantPages(x, "Update msDoc Set wkRnd=wkRnd+1"));
        }
        zSvr& d = zSvr::inst();
        const QStringList before = dump(d);
        const QVariant rnd1006 = d.R_Val("Select wkRnd From msDoc Where noDoc=1006");
        const QString text1002 = d.R_Val("Select txDoc From msDoc Where noDoc=1002").toString();
        if (!failAt.isEmpty())
            FailStep::failAt = [failAt](const QString& s) { return s == failAt; };
        importAt(1006, part, {Prompt::Ok});
        QVERIFY(Prompt::Script::AskedAll()[1].text.startsWith("現在のﾍﾟｰｼﾞが、ｲﾝﾎﾟｰﾄ元の"));
        if (!failAt.isEmpty()) {
            QVERIFY2(lastMessage().endsWith("ｲﾝﾎﾟｰﾄを実行しませんでした"), qPrintable(lastMessage()));
            QCOMPARE(dump(d), before);
            QVERIFY(!gBusy);
            return;
        }
        QVERIFY2(lastMessage().endsWith("ｲﾝﾎﾟｰﾄを実行しました"), qPrintable(lastMessage()));
        QCOMPARE(pageNumbers(d),
                 (QList<int>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015,
                             1016}));
        QCOMPARE(d.R_Val("Select txDoc From msDoc Where noDoc=1006").toString(), text1002);
        QCOMPARE(d.R_Val("Select wkRnd From msDoc Where noDoc=1006"), rnd1006);
        for (const QString& row : before)
            if (row.startsWith("D 1002|") || row.startsWith("D 1003|") || row.startsWith("D 1005|"))
                QVERIFY(dump(d).contains(row));
        const QStringList tree = placements(d);
        for (const char* p : {"1001>1006", "1006>1007", "1006>1013", "1006>1014", "1006>1015", "1013>1016"})
            QVERIFY2(tree.contains(p), p);
        QCOMPARE(tagsOf(d, 1015), QStringList{"TG_1014"});
        QCOMPARE(d.R_Val("Select saTgs From msDoc Where noDoc=1015").toString(), QString(".1014."));
        QCOMPARE(gFm->curNo(), 1006);
    }

    // The source's root is ours but stands under another parent: the user is
    // told where it is and nothing is written; a page without an identity is
    // never taken for one of ours without one.
    void importRootElsewhereAndZeroIdentity()
    {
        const QString part = exported();
        zSvr& d = zSvr::inst();
        const QStringList before = dump(d);
        importAt(1007, part, {});
        QCOMPARE(Prompt::Script::AskedAll().size(), 2);
        QVERIFY(lastMessage().startsWith("ｲﾝﾎﾟｰﾄ対象の文書は ようこそ ⇒ "));
        QCOMPARE(dump(d), before);

        {
            zSvr x;
            QVERIFY(x.D_StDcDb(part));
            QVERIFY(TestSupport::plantPages(x, "Update msDoc Set wkRnd=0 Where noDoc=1004"));
        }
        QVERIFY(TestSupport::plantPages(d, "Update msDoc Set wkRnd=0 Where noDoc=1004"));
        importAt(1002, part, {Prompt::Yes});
        QVERIFY2(lastMessage().endsWith("ｲﾝﾎﾟｰﾄを実行しました"), qPrintable(lastMessage()));
        QCOMPARE(d.R_Val("Select Max(noDoc) From msDoc").toInt(), 1013);
        QVERIFY(placements(d).contains("1002>1013"));
        QCOMPARE(d.R_Val("Select Count(*) From msDoc Where wkRnd=0").toInt(), 1);
    }

    // Several top pages in the source go below the target, which keeps its
    // contents; a source without a top page is refused with one message.
    void importSeveralTopsOrNone()
    {
        const QString part = exported();
        {
            zSvr x;
            QVERIFY(x.D_StDcDb(part));
            QVERIFY(TestSupport::plantPages(x, "Update msDoc Set wkRnd=wkRnd+1"));
            QVERIFY(x.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt) Values (0, 1004, 1)"));
        }
        zSvr& d = zSvr::inst();
        const QString text1006 = d.R_Val("Select txDoc From msDoc Where noDoc=1006").toString();
        importAt(1006, part, {Prompt::Ok});
        QVERIFY2(lastMessage().endsWith("ｲﾝﾎﾟｰﾄを実行しました"), qPrintable(lastMessage()));
        QCOMPARE(d.R_Val("Select txDoc From msDoc Where noDoc=1006").toString(), text1006);
        QVERIFY(placements(d).contains("1006>1013")); // the source's 1002
        QVERIFY(placements(d).contains("1006>1015")); // the source's 1004, also a top page there

        {
            zSvr x;
            QVERIFY(x.D_StDcDb(part));
            QVERIFY(x.D_ExeSq("Delete From tbTree Where noLfP=0"));
        }
        const QStringList before = dump(d);
        importAt(1006, part, {});
        QCOMPARE(lastMessage(),
                 QString("ｲﾝﾎﾟｰﾄ元の文書ﾃﾞｰﾀｰﾍﾞｰｽにﾙｰﾄの文書が存在していません\nｲﾝﾎﾟｰﾄを実行しませんでした"));
        QCOMPARE(dump(d), before);
    }
};

QTEST_MAIN(TestDbTools)
#include "test_dbtools.moc"
