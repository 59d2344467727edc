// The real program ended while work runs beside its window: the search's
// indexes an older database lacks being built (in a file in parts on a
// connection of its own, on a server concurrently) and the opening searches
// reading a large database. Ended by a signal (logout) or closed as a user
// closes it (Alt+F4 through the window manager, or 文書ﾌｧｲﾙ > 終了 on a
// server's database), the program ends with status
// 0 without waiting for the work, stops it (a file's build goes on at the next
// opening, the file whole) and leaves no server process of its own behind. A
// server whose build process stops answering holds the end only until the
// end's deadline, when the build's connection is cut off.
#include "DbFixture.h"
#include "RealProgram.h"
#include "StoppedProcess.h"
#include "TestSupport.h"
#include "tests/core/PgTestServer.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

namespace {
enum class End { Signal, Close, Menu };
using TestSupport::RealProgram;
using TestSupport::StoppedProcess;

// The late indexes of an older file, with pages 1..n of random letters: a
// whole build of them takes seconds.
void olderFile(const QString& path, int n)
{
    QVERIFY(zDbSchema::CreateFile(path));
    zSvr db;
    QVERIFY(db.D_StDcDb(path));
    for (const char* sq : {"Drop Trigger msDocFtsI", "Drop Trigger msDocFtsD", "Drop Trigger msDocFtsU",
                           "Drop Table msDocFtsV", "Drop Table msDocFts", "Drop Index ixDocSz", "Drop Index ixDocEnd1",
                           "Drop Index ixDocEnd2", "Drop Index ixDocNoSz"})
        QVERIFY2(db.D_ExeSq(sq), sq);
    QVERIFY2(TestSupport::plantPages(db,
                                     QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                             "WHERE i < %1) INSERT INTO msDoc (noDoc, szDoc, txDoc) SELECT i, "
                                             "'p' || i, 'page ' || i || ' ' || lower(hex(randomblob(150))) FROM n")
                                         .arg(n)),
             qPrintable(db.sErr()));
}

// Whether the file's schema holds name, read as another program reads it.
bool fileHas(const QString& path, const QString& name)
{
    bool has = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "look");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
        QSqlQuery q(db);
        has = db.open() && q.exec("Select Count(*) From sqlite_master Where lower(name) = '" + name + "'") && q.next()
            && q.value(0).toInt() > 0;
    }
    QSqlDatabase::removeDatabase("look");
    return has;
}
} // namespace

class TestSessionOwner : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // The real program on the database, as the desktop starts it.
    void startProgram(RealProgram& p, const QString& db)
    {
        QVERIFY2(p.start("mivory", {db}, {.home = home->path()}), qPrintable(p.why()));
    }

    // Ends the program by end, and waits for it: status 0. Its main window's
    // title is the database's path.
    static void endProgram(RealProgram& p, End end, const QString& db)
    {
        if (end == End::Signal) {
            QVERIFY2(p.endBy(SIGTERM), "the program did not end");
        } else {
            // Alt+F4 or 文書ﾌｧｲﾙ > 終了 on the program's main window, through the window manager
            const QString main = p.window(QFileInfo(db).fileName());
            QVERIFY2(!main.isEmpty(), "the program shows no main window");
            if (end == End::Close)
                p.close(main);
            else
                p.askEnd(main, {"alt+f", "x"});
            QVERIFY2(p.waitEnd(), "the program did not end");
        }
        QCOMPARE(p.endFault(), QString());
    }

    // Why a row cannot run here: the window's close and its menu need the X tools.
    static QString toolsMissing(End end) { return end != End::Signal ? RealProgram::toolsMissing() : QString(); }

    static void endings()
    {
        QTest::addColumn<End>("end");
        QTest::newRow("SIGTERM") << End::Signal;
        QTest::newRow("Alt+F4") << End::Close;
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        QCoreApplication::setApplicationName("Mivory");
    }

    // An older file of 100,000 pages: the window shows and the indexes are
    // built beside it (the title index first, then the page text's in parts);
    // the end, while the page text's is built, reaches the window and stops
    // the build. The file is whole, and the next build goes on and ends.
    void endDuringAFileBuild_data() { endings(); }
    void endDuringAFileBuild()
    {
        QFETCH(End, end);
        if (const QString why = toolsMissing(end); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString path = home->filePath("old.txdb");
        olderFile(path, 100000);
        RealProgram p;
        startProgram(p, path);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(fileHas(path, "ixdocsz") || !p.running(), TestSupport::kEventBoundMs);
        endProgram(p, end, path);
        if (QTest::currentTestFailed())
            return;
        zSvr db;
        db.bLateIndexes = true;
        QVERIFY(db.D_StDcDb(path));
        QCOMPARE(db.R_Val("Pragma quick_check").toString(), QString("ok"));
        const QList<zDbSchema::LateIndex> left = zDbSchema::LateIndexes(db);
        QVERIFY2(!left.isEmpty(), "the end waited for the whole build");
        for (const zDbSchema::LateIndex& ix : left)
            QVERIFY2(zDbSchema::BuildLate(db, ix, true), qPrintable(ix.name));
        QVERIFY(zDbSchema::LateIndexes(db).isEmpty());
        QVERIFY2(db.D_ExeSq("Insert Into msDocFts (msDocFts, rank) Values ('integrity-check', 1)"),
                 qPrintable(db.sErr()));
    }

    // An older server database whose letter index is built beside the window
    // (held by another program's open transaction, as a concurrent build waits
    // for the writers before it): the end stops the build, and no server
    // process of the program is left, however it ended.
    void endDuringAServerBuild_data()
    {
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("serverStops");
        QTest::newRow("SIGTERM") << End::Signal << false;
        QTest::newRow("Alt+F4") << End::Close << false;
        QTest::newRow("終了") << End::Menu << false;
        // The build's server process answers no more (a hung host): the end
        // cuts the build off at its deadline instead of waiting for the server.
        QTest::newRow("SIGTERM, the build's server process stopped") << End::Signal << true;
        QTest::newRow("終了, the build's server process stopped") << End::Menu << true;
    }
    void endDuringAServerBuild()
    {
        QFETCH(End, end);
        QFETCH(bool, serverStops);
        if (const QString why = toolsMissing(end); !why.isEmpty())
            QSKIP(qPrintable(why));
        PgTestServer pg;
        pg.start();
        QVERIFY2(pg.state() != PgTestServer::Failed, qPrintable(pg.log()));
        if (!pg.up())
            QSKIP("PostgreSQL is not installed");
        QVERIFY2(pg.admin("CREATE DATABASE mvend"), qPrintable(pg.log()));
        const QString udl = pg.writeUdl(home->filePath("late.udl"), "mvend");
        zSvr other, third;
        QVERIFY2(other.D_StDcDb(udl), qPrintable(other.sErr()));
        QVERIFY2(third.D_StDcDb(udl), qPrintable(third.sErr()));
        QVERIFY(TestSupport::plantPages(other,
                                        "Insert Into msDoc (noDoc, szDoc, txDoc) Select i, 'p' || i, "
                                        "md5(i::text) From generate_series(1, 20000) i"));
        QVERIFY(other.D_ExeSq("Drop Index ixDocGrams"));
        QVERIFY(other.D_Tran(0));
        QVERIFY(TestSupport::plantPages(other, "Update msDoc Set szDoc = szDoc Where noDoc = 1"));
        const QString programs = QString("Select Count(*) From pg_stat_activity Where datname = 'mvend' "
                                         "And pid Not In (%1, %2)")
                                     .arg(other.R_Val("Select pg_backend_pid()").toInt())
                                     .arg(third.R_Val("Select pg_backend_pid()").toInt());
        RealProgram p;
        startProgram(p, udl);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(third.R_Val("Select Count(*) From pg_stat_progress_create_index", 0).toInt(), 1,
                                  TestSupport::kEventBoundMs);
        const StoppedProcess held(serverStops ? third.R_Val("Select pid From pg_stat_progress_create_index").toInt()
                                              : 0);
        if (serverStops && !held.stopped())
            QSKIP("the test may not stop the server's processes (another user's)");
        endProgram(p, end, udl);
        if (QTest::currentTestFailed())
            return;
        held.resume();
        QTRY_COMPARE_WITH_TIMEOUT(third.R_Val(programs, -1).toInt(), 0, TestSupport::kEventBoundMs);
        QCOMPARE(third.R_Val("Select Count(*) From pg_stat_progress_create_index", -1).toInt(), 0);
        QVERIFY(other.D_Tran(2));
        other.D_Close();
        third.D_Close();
    }
};

QTEST_MAIN(TestSessionOwner)
#include "test_sessionowner.moc"
