// The database layer on both engines: an SQLite file (".txdb") and a PostgreSQL
// server named by a data-link file (".udl"), started once for this program.
#include "DbFixture.h"
#include "PgTestServer.h"
#include "TestSupport.h"

#include "core/UserTextFormat.h"
#include "core/sbPwd.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/zSvrCheck.h"
#include "core/shared/Globals.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
const QString kRoMsg = QString::fromUtf8("現在の文書ﾃﾞｰﾀｰﾍﾞｰｽは読み込み専用です");
const QString kOdd = QString::fromUtf8("O'Neil ? 100% _x_ 日本語「何?」");
} // namespace

// Overwrites three pages in the middle of an SQLite file and bumps the change
// counter, so an open connection drops its cache and meets the damage.
static bool damagePages(const QString& path)
{
    if (!TestSupport::overwriteSqlitePages(path, TestSupport::PagesAt::Middle))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    f.seek(24);
    f.write(QByteArray::fromHex("7fffff01"));
    return true;
}

// Folds the write-ahead log of an open file into the file through a connection
// of its own, whose checkpoint also tells the open one to drop its cache: the
// pages written last then lie in the file, where damagePages meets them.
static void foldLog(const QString& path)
{
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "fold");
        d.setDatabaseName(path);
        if (d.open())
            QSqlQuery(d).exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QSqlDatabase::removeDatabase("fold");
}

class TestZSvr : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    PgTestServer m_pg;
    QString m_tpl; // an empty SQLite document database to copy
    int m_files = 0;

    zSvr& db() { return zSvr::inst(); }

    // Opens a fresh, empty document database of the engine; false to skip.
    bool openFresh(const QString& engine)
    {
        if (engine == "sqlite") {
            const QString f = m_home->filePath(QString("db%1.txdb").arg(++m_files));
            QFile::copy(m_tpl, f);
            return db().D_StDcDb(f);
        }
        if (!m_pg.up())
            return false;
        if (!db().D_StDcDb(m_pg.writeUdl(m_home->filePath("main.udl"), "mvt")))
            return false;
        for (const char* t : {"msDoc", "tbTree", "tbHtm", "msDic", "kaUsr"})
            TestSupport::plantPages(db(), QString("DELETE FROM ") + t);
        return db().D_ExeSqB("INSERT INTO kaUsr (DmFmt) VALUES (?)", {Frmt::DefDmFmt()});
    }

    void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres") << "pg";
    }

#define OPEN_ENGINE()                                                                                                  \
    QFETCH(QString, engine);                                                                                           \
    if (engine == "pg" && m_pg.state() == PgTestServer::Missing)                                                       \
        QSKIP("PostgreSQL is not installed");                                                                          \
    QVERIFY2(openFresh(engine), qPrintable(db().sErr() + " " + m_pg.log()))

    // Nothing is left open on the connection, and another connection (another
    // program) writes without waiting for a lock.
    void nothingLeftOpen()
    {
        QVERIFY(!db().bInTran());
        zSvr other;
        QVERIFY(other.D_StDcDb(db().sPath()));
        if (other.engine() == zSvr::Postgres)
            QCOMPARE(other
                         .R_Val("Select Count(*) From pg_stat_activity Where datname = current_database() "
                                "And state Like 'idle in transaction%'",
                                -1)
                         .toInt(),
                     0);
        QVERIFY2(other.D_ExeSq("Update kaUsr Set HsPub = HsPub"), qPrintable(other.sErr()));
    }

    void addPage(int no, const QString& title, int parent, int srt)
    {
        QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                        {no, title, title}));
        QVERIFY(db().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (?, ?, ?, ?)",
                              {parent, no, srt, title}));
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
        m_tpl = m_home->filePath("tpl.txdb");
        QVERIFY(zDbSchema::CreateFile(m_tpl));
        m_pg.start();
        QVERIFY2(m_pg.state() != PgTestServer::Failed, qPrintable(m_pg.log()));
        if (m_pg.up())
            QVERIFY2(m_pg.admin("CREATE DATABASE mvt"), qPrintable(m_pg.log()));
    }
    void cleanupTestCase()
    {
        FailStep::failAt = nullptr;
        db().D_Close();
        m_pg.stop();
    }
    void init() { Prompt::Script::Clear(); }

    void readsAndWrites_data() { engines(); }
    void readsAndWrites()
    {
        OPEN_ENGINE();
        addPage(1001, kOdd, 0, 1);
        addPage(1002, "b", 1001, 1);
        addPage(1003, "c", 1001, 2);
        // Text built with the filler: the apostrophe arrives doubled, numbers bare.
        QString sq = "Update tbTree Set szDoc='?' Where noLfP=? And noLfC=?";
        zSvr::T_CnvSq(sq, kOdd + "!", 1001, 1002);
        bool ok = false;
        qint64 n = -1;
        db().D_ExeSq(sq, ok, n);
        QVERIFY(ok);
        QCOMPARE(n, qint64(1));
        db().D_ExeSqB("Update tbTree Set boHide=? Where noLfP=?", {1, 1001}, ok, n);
        QVERIFY(ok);
        QCOMPARE(n, qint64(2));

        zAry a;
        db().R_Ary("Select noLfC, szDoc From tbTree Order By noLfC", a, n);
        QCOMPARE(n, qint64(3));
        QCOMPARE(a(1, 0).toString(), kOdd);
        QCOMPARE(a(1, 1).toString(), kOdd + "!");
        QCOMPARE(a(0, 2).toInt(), 1003);
        QCOMPARE(a.val(2, "SZDOC").toString(), QString("c"));
        db().R_Ary("Select noLfC From tbTree Where noLfP=?", a, n, {-5});
        QVERIFY(a.isEmpty());
        QCOMPARE(n, qint64(0));

        // Single values: Null and no row give the default; the default's type rules.
        QString s;
        db().R_GtVaL("Select szDoc From msDoc Where noDoc=?", s, "none", {1001});
        QCOMPARE(s, kOdd);
        QCOMPARE(db().R_Val("Select obDoc From msDoc Where noDoc=1001", "def").toString(), QString("def"));
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc=9", 1000).toInt(), 1000);
        QCOMPARE(db().R_Val("Select Bad Syntax", "***").toString(), QString("***"));
        qint32 cnt = 0;
        db().R_GtVaL("Select Count(*) From tbTree Where noLfP=?", cnt, 0, {1001});
        QCOMPARE(cnt, 2);

        // Rows into variables; without a row every variable becomes empty.
        QString title = "x";
        qint32 parent = 7;
        QVERIFY(db().R_PAryB("Select szDoc, noLfP From tbTree Where noLfC=?", {1002}, title, parent));
        QCOMPARE(title, kOdd + "!");
        QCOMPARE(parent, 1001);
        QVERIFY(db().R_PAry("Select szDoc, noLfP From tbTree Where noLfC=5", title, parent));
        QVERIFY(title.isEmpty());
        QCOMPARE(parent, 0);
        QVERIFY(!db().R_PAry("Select Nothing From Nowhere", title));

        // A search word with wildcards matches only itself, case ignored.
        QVERIFY(TestSupport::plantPages(db(), "Update msDoc Set txDoc=? Where noDoc=?", {"Rate 50% OFF", 1002}));
        QVERIFY(TestSupport::plantPages(db(), "Update msDoc Set txDoc=? Where noDoc=?", {"rate 500 off", 1003}));
        const zAry hits = db().R_Ary("Select noDoc From msDoc Where txDoc Like ? Escape '\\'",
                                     {"%" + zSvr::T_LikeEsc("50% off") + "%"});
        QCOMPARE(hits.count(), 1);
        QCOMPARE(hits(0, 0).toInt(), 1002);

        QVariant v;
        QCOMPARE(zSvr::DvNz(v).toInt(), 0);
        QCOMPARE(v, QVariant(0));
        QVERIFY(!db().D_ExeSq("Update NoSuchTable Set x=1"));
        QVERIFY(!db().sErr().isEmpty());
    }

    void blobsAndDates_data() { engines(); }
    void blobsAndDates()
    {
        OPEN_ENGINE();
        QByteArray doc("PK\x03\x04\0\x01\xff\xfe'?", 10);
        doc += QByteArray(200000, '\x7f');
        const QDateTime when(QDate(2031, 12, 24), QTime(23, 59, 58));
        QVERIFY(TestSupport::plantPages(
            db(), "Insert Into msDoc (noDoc, obDoc, dyUdt, wkRnd) Values (:no, :doc, :dy, :rnd)",
            QVariantMap{{"no", 1001}, {"doc", doc}, {"dy", when}, {"rnd", 9007199254740991.0}}));
        QVERIFY(
            TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, dyUdt) Values (?, ?)", {1002, QDate(2020, 1, 2)}));
        QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, dyUdt) Values (1003, #02/03/09 14:05:09#)"));
        QVERIFY(TestSupport::plantPages(
            db(), "Insert Into msDoc (noDoc, dyUdt) Values (1004, convert(datetime,'2009/02/03 14:05:10'))"));

        QCOMPARE(db().R_Val("Select obDoc From msDoc Where noDoc=?", {}, {1001}).toByteArray(), doc);
        QCOMPARE(db().R_Val("Select dyUdt From msDoc Where noDoc=1001"), QVariant(when));
        QCOMPARE(db().R_Val("Select Max(dyUdt) From msDoc").toDateTime(), when);
        QCOMPARE(db().R_Val("Select dyUdt From msDoc Where noDoc=1002").toDateTime(),
                 QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
        QCOMPARE(db().R_Val("Select dyHtm From msDoc Where noDoc=1001"), QVariant());
        QCOMPARE(db().R_Val("Select wkRnd From msDoc Where wkRnd=?", {}, {9007199254740991.0}).toDouble(),
                 9007199254740991.0);
        // Date literals of both classic forms compare as dates.
        const zAry a = db().R_Ary(
            "Select noDoc From msDoc Where dyUdt > #02/03/09 14:05:09# And dyUdt < ? Order By noDoc", {when});
        QCOMPARE(a.count(), 2);
        QCOMPARE(a(0, 0).toInt(), 1002);
        QCOMPARE(a(0, 1).toInt(), 1004);
    }

    void dialect_data() { engines(); }
    void dialect()
    {
        OPEN_ENGINE();
        addPage(1001, "Alpha", 0, 2);
        addPage(1002, "beta", 0, 1);
        QCOMPARE(db().R_Val("Select Top 1 noLfC From tbTree Where noLfP = 0 Order By inSrt").toInt(), 1002);
        QCOMPARE(db().R_Ary("Select szDoc From msDoc Where szDoc Like '%ALP%'").count(), 1);
        QCOMPARE(
            db().R_Val("Select Count(*) From msDoc Where noDoc in (Select Top 1 noLfC From tbTree Order By inSrt Desc)")
                .toInt(),
            1);
        // Several columns in one Alter Table, added and dropped again.
        QVERIFY(db().D_ExeSq("Alter Table msDoc Add nDcS Long, iCmp integer"));
        QVERIFY(TestSupport::plantPages(db(), "Update msDoc Set nDcS=5, iCmp=1"));
        QCOMPARE(db().R_Val("Select Sum(nDcS) From msDoc").toInt(), 10);
        QVERIFY(!db().D_ExeSq("Alter Table msDoc Add saTgs memo"));
        QVERIFY(db().D_ExeSq("Alter Table msDoc Drop Column nDcS, iCmp"));
        QVERIFY(!db().DbColumns("msDoc").join(',').contains("iCmp", Qt::CaseInsensitive));
    }

    void transactions_data() { engines(); }
    void transactions()
    {
        OPEN_ENGINE();
        QVERIFY(db().D_Tran(0));
        addPage(1001, "a", 0, 1);
        QVERIFY(db().D_Tran(2));
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 0);
        // A failed statement inside a transaction does not spoil the others.
        QVERIFY(db().D_Tran(0));
        addPage(1001, "a", 0, 1);
        QVERIFY(!TestSupport::plantPages(db(), "Insert Into msDoc (noDoc) Values (1001)"));
        QVERIFY(!db().D_ExeSq("Alter Table msDoc Add saTgs memo"));
        QCOMPARE(db().R_Val("Select Count(*) From NoTable", -1).toInt(), -1);
        addPage(1002, "b", 0, 2);
        QVERIFY(db().bInTran());
        QVERIFY(db().D_Tran(1));
        QVERIFY(!db().bInTran());
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 2);
        QVERIFY(!db().D_Tran(3));
        QVERIFY(!db().D_Tran(1)); // a commit without a transaction is an error
    }

    void putRow_data() { engines(); }
    void putRow()
    {
        OPEN_ENGINE();
        QVERIFY(db().D_ExeSq("Delete From kaUsr"));
        bool inserted = false;
        QVERIFY(db().D_PutRow("kaUsr", {}, {{"HsHome2", kOdd}, {"HiHome", 2}}, &inserted));
        QVERIFY(inserted);
        QVERIFY(db().D_PutRow("kaUsr", {}, {{"HiHome", 1}}, &inserted));
        QVERIFY(!inserted);
        QCOMPARE(db().R_Ary("Select HsHome2, HiHome From kaUsr").rows, (QList<QVariantList>{{kOdd, 1}}));
        QVERIFY(db().D_PutRow("tbHtm", {{"noDoc", 1001}}, {{"saFnm", "a.htm"}}));
        QVERIFY(db().D_PutRow("tbHtm", {{"noDoc", 1002}}, {{"saFnm", "b.htm"}}));
        QVERIFY(db().D_PutRow("tbHtm", {{"noDoc", 1001}}, {{"saFnm", "c.htm"}}));
        QCOMPARE(db().R_Ary("Select noDoc, saFnm From tbHtm Order By noDoc").rows,
                 (QList<QVariantList>{{1001, "c.htm"}, {1002, "b.htm"}}));
        QVERIFY(!db().D_PutRow("tbHtm; Drop Table msDoc", {{"noDoc", 1}}, {{"saFnm", "x"}}));
        QVERIFY(!db().D_PutRow("tbHtm", {{"noDoc", 1}}, {{"saFnm=1 --", "x"}}));
    }

    // One step of a multi-step operation of the layer fails: the operation
    // says so, nothing of it is left open (a transaction, a lock another
    // connection waits for, a temporary file, half a schema) and the next
    // operation works.
    void aFailedStepLeavesNothingOpen_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("step");
        for (const char* e : {"sqlite", "pg"}) {
            QTest::addRow("%s: upgrade, a column", e) << e << "upgrade"
                                                      << "ALTER TABLE msDoc ADD COLUMN inRev";
            QTest::addRow("%s: upgrade, the version", e) << e << "upgrade"
                                                         << "INSERT INTO kaVer";
            QTest::addRow("%s: row put, the insert", e) << e << "put row"
                                                        << "INSERT INTO msDic";
            QTest::addRow("%s: transaction, the commit", e) << e << "transaction"
                                                            << "commit";
        }
        QTest::newRow("sqlite: new file, an index") << "sqlite"
                                                    << "new file"
                                                    << "CREATE INDEX ixDocSz";
        QTest::newRow("sqlite: search index, its fill") << "sqlite"
                                                        << "search index"
                                                        << "INSERT INTO msDocFtsPart (rowid";
    }
    void aFailedStepLeavesNothingOpen()
    {
        QFETCH(QString, operation);
        QFETCH(QString, step);
        OPEN_ENGINE();
        const QString path = db().sPath();
        const auto failHere = [step] {
            FailStep::failAt = [step](const QString& s) { return s.contains(step, Qt::CaseInsensitive); };
        };
        auto columns = [this] { return db().DbColumns("msDoc").join(',').toLower(); };
        if (operation == "upgrade") {
            addPage(1001, "kept", 0, 1);
            QVERIFY(db().D_ExeSq("Alter Table msDoc Drop Column inRev"));
            QVERIFY(db().D_ExeSq("Update kaVer Set noVer = 1"));
            failHere();
            QVERIFY(db().D_StDcDb(path));
            FailStep::failAt = nullptr;
            QVERIFY(!columns().contains("inrev"));
            QCOMPARE(db().R_Val("Select noVer From kaVer").toInt(), 1);
            nothingLeftOpen();
            QVERIFY(db().D_StDcDb(path));
            QVERIFY(columns().contains("inrev"));
            QCOMPARE(db().R_Val("Select noVer From kaVer").toInt(), zDbSchema::nVersion);
            QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc = 1001").toString(), QString("kept"));
        } else if (operation == "put row") {
            failHere();
            QVERIFY(!db().D_PutRow("msDic", {{"skDic", "k"}}, {{"szDic", "v"}}));
            FailStep::failAt = nullptr;
            QCOMPARE(db().R_Val("Select Count(*) From msDic").toInt(), 0);
            nothingLeftOpen();
            QVERIFY(db().D_PutRow("msDic", {{"skDic", "k"}}, {{"szDic", "v"}}));
            QCOMPARE(db().R_Val("Select szDic From msDic Where skDic = 'k'").toString(), QString("v"));
        } else if (operation == "transaction") {
            QVERIFY(db().D_Tran(0));
            addPage(1001, "a", 0, 1);
            failHere();
            QVERIFY(!db().D_Tran(1));
            FailStep::failAt = nullptr;
            nothingLeftOpen();
            QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 0);
            QVERIFY(db().D_Tran(0));
            addPage(1002, "b", 0, 1);
            QVERIFY(db().D_Tran(1));
            QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 1);
        } else if (operation == "new file") {
            const QString made = m_home->filePath("made.txdb");
            failHere();
            QVERIFY(!zDbSchema::CreateFile(made));
            FailStep::failAt = nullptr;
            for (const QString& f : {made, made + ".part", made + ".part-journal", made + ".part-wal"})
                QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
            QVERIFY(zDbSchema::CreateFile(made));
            zSvr file;
            QVERIFY(file.D_StDcDb(made));
            QVERIFY(file.DbTables().contains("msDoc"));
        } else if (operation == "search index") {
            for (const char* sq :
                 {"Drop Trigger msDocFtsI", "Drop Trigger msDocFtsD", "Drop Trigger msDocFtsU", "Drop Table msDocFts"})
                QVERIFY2(db().D_ExeSq(sq), sq);
            failHere();
            QVERIFY(db().D_StDcDb(path));
            FailStep::failAt = nullptr;
            // a fill cut off serves no search until the next opening ends it
            QVariant bind;
            QVERIFY(zDbSchema::SearchCondition(db(), "tower", bind).isEmpty());
            nothingLeftOpen();
            addPage(1001, "Tokyo tower", 0, 1);
            QVERIFY(db().D_StDcDb(path));
            QCOMPARE(db().R_Val("Select Count(*) From msDocFts Where msDocFts Match '\"tower\"'").toInt(), 1);
        }
        nothingLeftOpen();
    }

    // Statements run again are kept prepared by their text. Each case gives
    // what a statement prepared afresh gives: the same text read while a walk
    // of it is open, a run after a failed one, a table changed by this or by
    // another connection, the database opened again; and no kept statement
    // holds the file against another connection's write.
    void keptStatements_data() { engines(); }
    void keptStatements()
    {
        OPEN_ENGINE();
        for (int i = 1; i <= 5; ++i)
            addPage(1000 + i, QString("p%1").arg(i), 0, i);
        const QString above = "Select noDoc From msDoc Where noDoc > ? Order By noDoc";
        QSqlQuery walk;
        bool ok = false;
        db().R_Rset(above, walk, ok, 0, {1001});
        QVERIFY(ok);
        QList<int> walked, inner;
        while (walk.next()) {
            walked << walk.value(0).toInt();
            inner << db().R_Ary(above, {walked.last()}).count();
        }
        walk.finish();
        QCOMPARE(walked, (QList<int>{1002, 1003, 1004, 1005}));
        QCOMPARE(inner, (QList<int>{3, 2, 1, 0}));

        const QString put = "Insert Into msDoc (noDoc, szDoc) Values (?, ?)";
        QVERIFY(!TestSupport::plantPages(db(), put, {1001, "twice"}));
        QVERIFY2(TestSupport::plantPages(db(), put, {1006, "after a failure"}), qPrintable(db().sErr()));
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc=?", {}, {1006}).toString(),
                 QString("after a failure"));

        // Another connection writes while this one's reads are kept.
        zSvr other;
        QVERIFY(other.D_StDcDb(db().sPath()));
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc > ? Order By noDoc", {}, {0}).toString(),
                 QString("p1"));
        QVERIFY2(TestSupport::plantPages(other, "Update msDoc Set szDoc=? Where noDoc=?", {"other", 1001}),
                 qPrintable(other.sErr()));
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc > ? Order By noDoc", {}, {0}).toString(),
                 QString("other"));

        // Columns added by this connection and by another one.
        db().D_ExeSq("Drop Table tbKept");
        QVERIFY(db().D_ExeSq("Create Table tbKept (a integer)"));
        const QString all = "Select * From tbKept Where a > ?";
        for (int i = 0; i < 3; ++i)
            QCOMPARE(db().R_Ary(all, {0}).cols.size(), 1);
        QVERIFY(db().D_ExeSq("Alter Table tbKept Add b integer"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(db().R_Ary(all, {0}).cols.size(), 2);
            QVERIFY(db().R_Ary("Select a, b From tbKept Where a > ?", {0}).isEmpty());
        }
        QVERIFY(other.D_ExeSq("Alter Table tbKept Add c integer"));
        QVERIFY(other.D_ExeSqB("Insert Into tbKept (a, b, c) Values (?, ?, ?)", {1, 2, 3}));
        QCOMPARE(db().R_Ary("Select a, b From tbKept Where a > ?", {0}).rows, (QList<QVariantList>{{1, 2}}));
        QCOMPARE(db().R_Ary(all, {0}).rows, (QList<QVariantList>{{1, 2, 3}}));
        other.D_Close();
        QVERIFY(db().D_ExeSq("Drop Table tbKept"));

        // The database opened again (on SQLite another file put in its place).
        const QString path = db().sPath();
        db().D_Close();
        if (engine == "sqlite") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::copy(m_tpl, path));
        } else {
            QVERIFY(db().D_StDcDb(path));
            QVERIFY(TestSupport::plantPages(db(), "Delete From msDoc"));
        }
        QVERIFY(db().D_StDcDb(path));
        QCOMPARE(db().R_Ary(above, {0}).count(), 0);
        addPage(2001, "new", 0, 1);
        QCOMPARE(db().R_Val(above, {}, {0}).toInt(), 2001);
    }

    void readOnly_data() { engines(); }
    void readOnly()
    {
        QFETCH(QString, engine);
        if (engine == "pg" && m_pg.state() == PgTestServer::Missing)
            QSKIP("PostgreSQL is not installed");
        QVERIFY(openFresh(engine));
        addPage(1001, "a", 0, 1);
        QString udl = m_home->filePath("ro.udl");
        if (engine == "pg") {
            m_pg.writeUdl(udl, "mvt", "postgres", true);
        } else {
            QFile f(udl);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(("Provider=SQLite\nMode=Read\nDatabase=" + db().sSvr + "\n").toUtf8());
        }
        QVERIFY(db().D_StDcDb(udl));
        QVERIFY(db().bReadOnly());
        Prompt::Script::Clear();
        bool ok = true;
        qint64 n = 0;
        {
            const zDocRow::Scope planted(db());
            db().D_ExeSq("Delete From msDoc", ok, n);
        }
        QVERIFY(!ok);
        QCOMPARE(Prompt::Script::Last().text, kRoMsg);
        QCOMPARE(Prompt::Script::Last().style, int(Prompt::OkOnly));
        QVERIFY(!TestSupport::plantPages(db(), "Delete From msDoc Where noDoc=?", {1001}));
        QVERIFY(!db().D_PutRow("kaUsr", {}, {{"HsPub", "x"}}));
        QCOMPARE(Prompt::Script::AskedAll().size(), 3);
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), 1);
        // The engine itself refuses too, should a write get past the layer.
        QVERIFY(db().DbRead());
        // A connection asked to read only (the source of an import) writes
        // nothing either, whatever the file allows.
        if (engine == "sqlite") {
            zSvr src;
            src.bOpenReadOnly = true;
            QVERIFY(src.D_StDcDb(db().sSvr));
            QVERIFY(src.bReadOnly());
            QCOMPARE(src.R_Val("Select Count(*) From msDoc").toInt(), 1);
            QVERIFY(!TestSupport::plantPages(src, "Delete From msDoc Where noDoc=?", {1001}));
        }
    }

    void openRules()
    {
        QSignalSpy spy(&db(), &zSvr::eMnSaveAs);
        const QString f = m_home->filePath("My.Site.txdb");
        QVERIFY(QFile::copy(m_tpl, f));
        QVERIFY(db().D_StDcDb(f));
        QVERIFY(IsJet && db().bMnSaveAs);
        QCOMPARE(gDbNm, QString("My.Site"));
        QCOMPARE(db().sSvr, f);
        QCOMPARE(spy.last().value(0).toBool(), true);

        // A data link, even one that names an SQLite file, disables save-as.
        const QString link = m_home->filePath("Link.UDL");
        TestSupport::writeFile(link, ("Provider=SQLite\nDatabase=My.Site.txdb\n"));
        QVERIFY(db().D_StDcDb(link));
        QVERIFY(IsJet && !db().bMnSaveAs);
        QCOMPARE(gDbNm, QString("Link"));
        QCOMPARE(spy.last().value(0).toBool(), false);

        // Failures: no file is created, nothing is asked, nothing stays open.
        Prompt::Script::Clear();
        QVERIFY(!db().D_StDcDb(m_home->filePath("none.txdb")));
        QVERIFY(!QFile::exists(m_home->filePath("none.txdb")));
        QVERIFY(!db().bOpen() && db().sSvr.isEmpty());
        const QString text = TestSupport::writeFile(m_home->filePath("text.txdb"), QByteArray(2000, 'x'));
        QVERIFY(!db().D_StDcDb(text));
        TestSupport::writeFile(m_home->filePath("bad.udl"), "Database=x\nHost=127.0.0.1\nPort=1\n");
        QVERIFY(!db().D_StDcDb(m_home->filePath("bad.udl")));
        QVERIFY(!db().bMnSaveAs);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        // A file whose pages are damaged opens at once (its check runs beside
        // the window, in the log's mode) but is never written into: a write
        // waits for the check, which tells the damage once and refuses it, and
        // the file is back in its rollback journal, as it was.
        const QString dmg = m_home->filePath("damaged.txdb");
        QVERIFY(QFile::copy(m_tpl, dmg));
        QVERIFY(db().D_StDcDb(dmg));
        for (int i = 0; i < 200; ++i)
            addPage(5000 + i, QString(300, QChar(0x3042 + i % 50)), 0, i);
        db().D_Close();
        QVERIFY(damagePages(dmg));
        const QByteArray damaged = TestSupport::sqliteContent(dmg);
        QVERIFY(db().D_StDcDb(dmg));
        QVERIFY(!TestSupport::plantPages(db(), "Delete From msDoc"));
        QVERIFY(!db().D_PutRow("msDoc", {{"noDoc", 9999}}, {{"szDoc", "new"}}));
        QVERIFY(db().bDamaged());
        QVERIFY2(db().sErr().startsWith("ﾃﾞｰﾀｰﾍﾞｰｽﾌｧｲﾙが破損しています"), qPrintable(db().sErr()));
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY(Prompt::Script::Last().text.startsWith("ﾃﾞｰﾀｰﾍﾞｰｽﾌｧｲﾙを読み書きできません"));
        db().D_Close();
        QCOMPARE(TestSupport::sqliteContent(dmg), damaged);
        for (const char* beside : {"-wal", "-shm", "-journal"})
            QVERIFY2(!QFileInfo::exists(dmg + beside), beside);
        // Without a write, the damage is told as soon as the check finds it.
        Prompt::Script::Clear();
        QVERIFY(db().D_StDcDb(dmg));
        QTRY_VERIFY_WITH_TIMEOUT(db().bDamaged(), TestSupport::kEventBoundMs);
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        db().D_Close();
        QCOMPARE(TestSupport::sqliteContent(dmg), damaged);
        // Reads and writes on a closed database fail quietly.
        QCOMPARE(db().R_Val("Select 1", 5).toInt(), 5);
        QVERIFY(!TestSupport::plantPages(db(), "Delete From msDoc"));
        QVERIFY(!db().D_Tran(0));
    }

    // Damage that shows while the file is open is told once, not read as empty
    // tables, and nothing more is written into the file until another one opens.
    void damageWhileWorkingIsToldAndStopsWrites()
    {
        const QString file = m_home->filePath("working.txdb");
        QVERIFY(QFile::copy(m_tpl, file));
        QVERIFY(db().D_StDcDb(file));
        for (int i = 0; i < 200; ++i)
            addPage(5000 + i, QString(300, QChar(0x3042 + i % 50)), 0, i);
        foldLog(file);
        QVERIFY(damagePages(file));
        Prompt::Script::Clear();
        zAry rows = db().R_Ary("Select noDoc, txDoc From msDoc");
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY(Prompt::Script::Last().text.startsWith("ﾃﾞｰﾀｰﾍﾞｰｽﾌｧｲﾙを読み書きできません"));
        QCOMPARE(Prompt::Script::Last().style, int(Prompt::Critical));
        QVERIFY(db().bDamaged());
        QVERIFY(!TestSupport::plantPages(db(), "Delete From msDoc"));
        QVERIFY(!db().D_PutRow("msDoc", {{"noDoc", 9999}}, {{"szDoc", "new"}}));
        rows = db().R_Ary("Select noDoc, txDoc From msDoc");
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        // An ordinary failed statement (a probe for a missing column) stays quiet.
        QVERIFY(QFile::copy(m_tpl, m_home->filePath("fresh.txdb")));
        QVERIFY(db().D_StDcDb(m_home->filePath("fresh.txdb")));
        QVERIFY(!db().bDamaged());
        QCOMPARE(db().R_Val("Select NoSuchColumn From msDoc", 7).toInt(), 7);
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY(TestSupport::plantPages(db(), "Delete From msDoc Where noDoc = 1"));
    }

    // Reopening (or closing) a file while its damage check still reads stops
    // the check at once instead of waiting for it; a stopped check tells no
    // damage, and the next opening checks and writes as usual.
    void closingStopsTheCheck()
    {
        const QString file = m_home->filePath("checked.txdb");
        QVERIFY(QFile::copy(m_tpl, file));
        QVERIFY(db().D_StDcDb(file));
        for (int i = 0; i < 200; ++i)
            addPage(5000 + i, QString(300, QChar(0x3042 + i % 50)), 0, i);
        db().D_Close();
        std::atomic<bool> running{false}, stopped{false};
        // The hook goes before what it uses, also when a check below fails.
        struct Unhook {
            ~Unhook()
            {
                zSvr::inst().D_Close();
                zSvrCheck::whileChecking = nullptr;
            }
        } unhook;
        zSvrCheck::whileChecking = [&](const std::atomic<bool>& stop) {
            if (running.exchange(true))
                return;
            // The first check is held until it is stopped; bounded, so a check
            // that is waited for ends and the test fails instead of hanging.
            for (int i = 0; i < 6000 && !stop.load(); ++i)
                QThread::msleep(10);
            stopped = stop.load();
        };
        Prompt::Script::Clear();
        QVERIFY(db().D_StDcDb(file));
        QTRY_VERIFY(running.load());
        QVERIFY(db().D_StDcDb(file));
        QVERIFY(stopped.load());
        QVERIFY(TestSupport::plantPages(db(), "Delete From msDoc Where noDoc = 5000"));
        QVERIFY(!db().bDamaged());
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    void sameResultsOnBothEngines()
    {
        if (!m_pg.up())
            QSKIP("PostgreSQL is not installed");
        const QStringList script = {
            "Insert Into msDoc (noDoc, szDoc, boCod) Values (1001, 'Top', 1)",
            "Insert Into msDoc (noDoc, szDoc) Values (1002, 'Child ''quoted''')",
            "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, dyUdt) Values (0, 1001, 1, 'Top', #01/03/24 14:05:09#)",
            "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (1001, 1002, 100, 'Child')",
            "Update tbTree Set boLnk=1 Where noLfC=1002",
        };
        const QStringList reads = {
            "Select T.noLfC, T.szDoc, T.boLnk, D.boCod From tbTree T, msDoc D Where T.noLfC = D.noDoc Order By T.inSrt",
            "Select Top 1 noLfC, szDoc From tbTree Where noLfP = 0 And boHide =0 Order By inSrt",
            "Select Count(*), Max(inSrt) From tbTree",
            "Select dyUdt From tbTree Where noLfP=0",
            "Select noDoc From msDoc Where szDoc like '%QUOTED%'",
        };
        QStringList dumps[2];
        for (int e = 0; e < 2; ++e) {
            QVERIFY(openFresh(e == 0 ? "sqlite" : "pg"));
            for (const QString& s : script)
                QVERIFY2(TestSupport::plantPages(db(), s), qPrintable(s + ": " + db().sErr()));
            for (const QString& r : reads)
                for (const QVariantList& row : db().R_Ary(r).rows) {
                    QStringList cells;
                    for (const QVariant& v : row)
                        cells << (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate)
                                                                     : v.toString());
                    dumps[e] << cells.join('|');
                }
        }
        QCOMPARE(dumps[1], dumps[0]);
        QCOMPARE(dumps[0].size(), 6);
    }

    void serverSchema()
    {
        if (!m_pg.up())
            QSKIP("PostgreSQL is not installed");
        // An empty server database gets the whole schema on its first open.
        QVERIFY2(m_pg.admin("CREATE DATABASE fresh"), qPrintable(m_pg.log()));
        QVERIFY(db().D_StDcDb(m_pg.writeUdl(m_home->filePath("fresh.udl"), "fresh")));
        QVERIFY(!IsJet);
        QCOMPARE(db().sSvr, QString("127.0.0.1:%1/fresh").arg(m_pg.port()));
        QCOMPARE(gDbNm, QString("fresh"));
        zDbSchema::CreateFile(m_home->filePath("cmp.txdb"));
        zSvr file;
        QVERIFY(file.D_StDcDb(m_home->filePath("cmp.txdb")));
        for (const char* t : {"msDoc", "tbTree", "tbHtm", "kaUsr", "msDic", "kaVer"}) {
            QStringList a = db().DbColumns(t), b = file.DbColumns(t);
            for (QString& c : b)
                c = c.toLower();
            QCOMPARE(a, b);
        }
        QCOMPARE(db().R_Val("Select DmFmt From kaUsr", "***").toString(), Frmt::DefDmFmt());
        QCOMPARE(gUsFmt[0], Frmt::DefFmt(0));
        QVERIFY(!db().D_ExeSq("Insert Into tbTree (noLfP, noLfC) Values (0, 5), (0, 5)"));
        // A server database of an older schema gets what it lacks.
        QVERIFY(db().D_ExeSq("Alter Table msDoc Drop Column saTgs, dyHtm"));
        QVERIFY(db().D_ExeSq("Drop Table msDic"));
        QVERIFY(db().D_ExeSq("Delete From kaVer"));
        QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc) Values (1001)"));
        QVERIFY(db().D_StDcDb(db().sPath()));
        QCOMPARE(db().R_Row("Select noDoc, saTgs, dyHtm From msDoc"), (QVariantList{1001, "", QVariant()}));
        QVERIFY(db().D_ExeSq("Insert Into msDic (skDic, szDic) Values ('a', 'b')"));
        // the key, the identity index, the title index, the trigram index of the
        // page text and the letter index, whatever letters the trigram index
        // takes (only ASCII ones under LC_CTYPE C, the test server's)
        QCOMPARE(db().R_Val("Select Count(*) From pg_indexes Where tablename='msdoc'").toInt(), 5);
        for (const char* ix : {"ixdocsz", "ixdoctrgm", "ixdocgrams"})
            QCOMPARE(db().R_Val("Select Count(*) From pg_indexes Where indexname=?", 0, {ix}).toInt(), 1);
        QVERIFY2(m_pg.admin("CREATE DATABASE freshutf TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'"),
                 qPrintable(m_pg.log()));
        QVERIFY(db().D_StDcDb(m_pg.writeUdl(m_home->filePath("freshutf.udl"), "freshutf")));
        QCOMPARE(db().R_Val("Select Count(*) From pg_indexes Where tablename='msdoc'").toInt(), 5);
        QCOMPARE(db().R_Val("Select Count(*) From pg_indexes Where indexname='ixdocgrams'").toInt(), 1);
    }

    void password()
    {
        if (!m_pg.up())
            QSKIP("PostgreSQL is not installed");
        const QString pwd = "  s3cret pass ";
        QVERIFY2(m_pg.admin("CREATE ROLE mvpw LOGIN PASSWORD '" + pwd + "'"), qPrintable(m_pg.log()));
        QVERIFY(m_pg.admin("CREATE DATABASE pwdb OWNER mvpw"));
        const QString udl = m_pg.writeUdl(m_home->filePath("Secure.udl"), "pwdb", "mvpw");
        auto answer = [](const QString& text, int button) {
            Prompt::Script::Dialog([text, button](QDialog* d) {
                auto* p = qobject_cast<sbPwd*>(d);
                if (!p)
                    return int(QDialog::Rejected);
                p->txPwd->setText(text);
                p->cmOk[button]->click();
                return p->result();
            });
        };
        // Cancel, then a wrong password: false, one prompt each, no message.
        answer(pwd, 1);
        QVERIFY(!db().D_StDcDb(udl));
        answer("wrong", 0);
        QVERIFY(!db().D_StDcDb(udl));
        const auto asked = Prompt::Script::AskedAll();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].kind, QString("dialog"));
        QCOMPARE(asked[0].title, QString("Secure.udl"));
        QCOMPARE(asked[1].kind, QString("dialog"));
        // The password is taken as typed, blanks and all.
        answer(pwd, 0);
        QVERIFY2(db().D_StDcDb(udl), qPrintable(db().sErr()));
        QVERIFY(db().D_ExeSqB("Insert Into msDic (skDic, szDic) Values (?, ?)", {"a", "b"}));
        QVERIFY(!db().sErr().contains(pwd.trimmed()));
        // A second connection (a search's, on its own thread) is not given the
        // password: it fails without asking, and the search stays on this one.
        Prompt::Script::Clear();
        bool opened = true;
        QThread* t = QThread::create([&opened, src = db().readerSource()] {
            zSvr r;
            opened = r.D_OpenReader(src);
        });
        t->start();
        QVERIFY(t->wait(30000));
        delete t;
        QVERIFY(!opened);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        db().D_Close();
        // Nowhere in the user's files or the data link.
        QDirIterator it(m_home->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.startsWith(m_pg.folder()))
                QVERIFY2(!TestSupport::readFile(f).contains(pwd.trimmed().toUtf8()), qPrintable(f));
        }
    }

    // The server restarts under an open database, down for a while. The
    // statement that meets the loss fails and the loss is told once; the rest
    // of that command fails at once, and a command while the server is down
    // fails without telling again. The command after the server is back
    // connects again. A transaction the loss cut is ended, its writes gone.
    void lostConnectionIsMadeAgain_data()
    {
        QTest::addColumn<bool>("tran");
        QTest::newRow("outside a transaction") << false;
        QTest::newRow("inside a transaction") << true;
    }
    void lostConnectionIsMadeAgain()
    {
        QFETCH(bool, tran);
        if (!m_pg.up())
            QSKIP("PostgreSQL is not installed");
        QVERIFY2(openFresh("pg"), qPrintable(db().sErr()));
        const QString insert = "Insert Into msDic (skDic, szDic) Values (?, 'x')";
        QVERIFY(db().D_ExeSqB(insert, {"before"}));
        if (tran) {
            QVERIFY(db().D_Tran(0));
            QVERIFY(db().D_ExeSqB(insert, {"cut"}));
        }
        const QString count = "Select Count(*) From msDic";
        const auto told = [] {
            int n = 0;
            for (const Prompt::Asked& a : Prompt::Script::AskedAll())
                n += a.text.startsWith("ﾃﾞｰﾀｰﾍﾞｰｽｻｰﾊﾞｰとの接続でｴﾗｰが発生しました。");
            return n;
        };
        Prompt::Script::Clear();
        QVERIFY(m_pg.restart([&] {
            zAry a;
            qint64 n = 0;
            QVERIFY(!db().R_Ary(count, a, n));
            QCOMPARE(told(), 1);
            QVERIFY(db().bLost());
            QVERIFY(!db().D_ExeSqB(insert, {"during"}));
            if (tran)
                QVERIFY(db().D_Tran(2));
            QCoreApplication::processEvents(); // the next command, the server still down
            QVERIFY(!db().R_Ary(count, a, n));
            QVERIFY(db().bLost());
            QCOMPARE(told(), 1);
        }));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(db().bLost());
        QCoreApplication::processEvents();
        QVERIFY(db().D_ExeSqB(insert, {"after"}));
        QVERIFY(!db().bLost());
        QCOMPARE(db().R_Ary("Select skDic From msDic Order By skDic").rows,
                 (QList<QVariantList>{{"after"}, {"before"}}));
        QCOMPARE(told(), 1);
        QVERIFY(!db().bInTran());
        db().D_Close();
    }

    void passwordPrompt()
    {
        QWidget main;
        main.setGeometry(200, 200, 60, 300);
        gFmWnd = &main;
        QPoint at;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* p = static_cast<sbPwd*>(d);
            at = p->pos();
            p->txPwd->setFocus();
            QTest::keyClicks(p->txPwd, " a ");
            QTest::keyClick(p->txPwd, Qt::Key_Return);
            [&] { QVERIFY(p->result() == 0 && p->answer().isEmpty()); }();
            [&] { QCOMPARE(p->focusWidget(), p->cmOk[0]); }();
            QTest::keyClick(p->cmOk[0], Qt::Key_Return);
            return p->result();
        });
        QString out;
        sbPwd::Act("x.udl", out);
        QCOMPARE(out, QString(" a "));
        QVERIFY(at.x() < main.frameGeometry().left());
        // Closed with the close box: nothing.
        Prompt::Script::Dialog([](QDialog* d) {
            static_cast<sbPwd*>(d)->txPwd->setText("typed");
            return int(QDialog::Rejected);
        });
        sbPwd::Act("x.udl", out);
        QVERIFY(out.isEmpty());
        gFmWnd = nullptr;
    }
};

QTEST_MAIN(TestZSvr)
#include "test_zsvr.moc"
