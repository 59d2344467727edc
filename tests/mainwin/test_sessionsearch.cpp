// A search the user started in the tree's search tab over a large database,
// the program ended while the hits are read beside the window: by a signal
// (logout) or by the window's close. The end stops the search without waiting
// for its hits, leaves no thread of it and, on a server, no server process of
// the program, and the database is whole and opens again. A server whose
// search process stops answering holds the end only until the end's deadline,
// when the search's connection is cut off.
#include "DbFixture.h"
#include "LogCapture.h"
#include "MainFixture.h"
#include "StoppedProcess.h"
#include "TestSupport.h"
#include "tests/core/PgTestServer.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "mainwin/UsrMain.h"
#include "mainwin/fmDoc.h"
#include "platform/sys/SessionEnd.h"
#include "tree/uTrX.h"
#include "tree/uTrXViews.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QtTest>

#include <csignal>
#include <list>

namespace {
enum class Engine { File, Server };
enum class End { Signal, Close };

// Pages a search reads for seconds: every page holds the word searched for.
constexpr int kPages = 60000;

// The threads of this process that run as plain QThreads: the searches' and
// their kept reader's (the pools' and Qt's own are named apart).
int plainThreads()
{
    int n = 0;
    for (const QString& t : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (TestSupport::readFile("/proc/self/task/" + t + "/comm").trimmed() == "QThread")
            ++n;
    return n;
}
} // namespace

class TestSessionSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // A large file of the current form, every page holding "page".
    QString largeFile()
    {
        const QString path = home->filePath("data/large.txdb");
        QDir().mkpath(QFileInfo(path).path());
        if (!zDbSchema::CreateFile(path))
            return {};
        zSvr db;
        const bool ok = db.D_StDcDb(path)
            && TestSupport::plantPages(db,
                                       QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                               "WHERE i < %1) INSERT INTO msDoc (noDoc, szDoc, txDoc) SELECT i, "
                                               "'p' || i, 'page ' || i || ' ' || lower(hex(randomblob(150))) "
                                               "FROM n")
                                           .arg(kPages));
        db.D_Close();
        return ok ? path : QString();
    }

private slots:
    void init()
    {
        home = fixture::programHome();
        QCoreApplication::setApplicationName("Mivory");
    }
    void cleanup()
    {
        fixture::closeMain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionEnd::Install({});
    }

    void endDuringASearch_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("serverStops");
        QTest::newRow("file, SIGTERM") << Engine::File << End::Signal << false;
        QTest::newRow("file, closed") << Engine::File << End::Close << false;
        QTest::newRow("server, SIGTERM") << Engine::Server << End::Signal << false;
        QTest::newRow("server, closed") << Engine::Server << End::Close << false;
        // The search's server processes answer no more (a hung host): the end
        // cuts their connections off at its deadline instead of waiting.
        QTest::newRow("server, SIGTERM, the search's server process stopped") << Engine::Server << End::Signal << true;
        QTest::newRow("server, closed, the search's server process stopped") << Engine::Server << End::Close << true;
    }
    void endDuringASearch()
    {
        QFETCH(Engine, engine);
        QFETCH(End, end);
        QFETCH(bool, serverStops);
        TestSupport::LogCapture log;
        PgTestServer pg;
        zSvr look;
        QString target, others;
        if (engine == Engine::File) {
            target = largeFile();
            QVERIFY(!target.isEmpty());
        } else {
            pg.start();
            QVERIFY2(pg.state() != PgTestServer::Failed, qPrintable(pg.log()));
            if (!pg.up())
                QSKIP("PostgreSQL is not installed");
            QVERIFY2(pg.admin("CREATE DATABASE mvsearch"), qPrintable(pg.log()));
            target = pg.writeUdl(home->filePath("large.udl"), "mvsearch");
            QVERIFY2(look.D_StDcDb(target), qPrintable(look.sErr()));
            QVERIFY(TestSupport::plantPages(look,
                                            QString("Insert Into msDoc (noDoc, szDoc, txDoc) Select i, 'p' || i, "
                                                    "'page ' || i || ' ' || md5(i::text) || md5((-i)::text) "
                                                    "From generate_series(1, %1) i")
                                                .arg(kPages)));
            // the program's server processes: all but this look's
            others = QString("Select Count(*) From pg_stat_activity Where datname = 'mvsearch' And pid <> %1")
                         .arg(look.R_Val("Select pg_backend_pid()").toInt());
        }
        QVERIFY(Usr::Main({target}));
        QPointer<fmDoc> fm = gFm;
        QVERIFY(fm && fm->isVisible());
        uTrX* tree = fm->tree();
        // The search tab and the word, as the user gives them.
        QTest::mouseClick(tree->stTab, Qt::LeftButton, {}, tree->stTab->tabRect(1).center());
        QTRY_VERIFY_WITH_TIMEOUT(tree->cmbFind->isVisible(), TestSupport::kEventBoundMs);
        QStringList told;
        connect(tree, &uTrX::eFmMsg, this, [&told](const QString& m) { told << m; });
        // typed where the keyboard is, once a click has put it in the word's box
        QTest::mouseClick(tree->cmbFind->lineEdit(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget()
                                     && tree->cmbFind->isAncestorOf(QApplication::focusWidget()),
                                 TestSupport::kEventBoundMs);
        QTest::keyClicks(QApplication::focusWidget(), "page");
        // held by another program's lock, the search's statements wait at the server
        if (serverStops)
            QVERIFY(look.D_Tran(0) && look.D_ExeSq("Lock Table msDoc In Access Exclusive Mode"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(tree->bSearching(), qPrintable(told.join('\n')));
        QVERIFY(plainThreads() > 0);
        std::list<TestSupport::StoppedProcess> held;
        if (serverStops) {
            // every process of the program that waits for the lock then stops
            const QString waiting = QString("Select string_agg(pid::text, ',') From pg_stat_activity Where "
                                            "datname = 'mvsearch' And wait_event_type = 'Lock' And pid <> %1")
                                        .arg(look.R_Val("Select pg_backend_pid()").toInt());
            QTRY_VERIFY_WITH_TIMEOUT(!look.R_Val(waiting).toString().isEmpty(), TestSupport::kEventBoundMs);
            for (const QString& pid : look.R_Val(waiting).toString().split(',')) {
                held.emplace_back(pid.toInt());
                if (!held.back().stopped())
                    QSKIP("the test may not stop the server's processes (another user's)");
            }
            QVERIFY(look.D_Tran(2));
        }
        if (end == End::Signal)
            ::raise(SIGTERM);
        else
            fm->close();
        QTRY_VERIFY_WITH_TIMEOUT(!fm || (!fm->isVisible() && !zSvr::inst().bOpen()), TestSupport::kEventBoundMs);
        // Stopped, not waited for: far from every page is listed.
        QVERIFY2(tree->lsFind->count() < kPages, qPrintable(told.join('\n')));
        // The program, once its loop has returned, drops what was let go of
        // and deletes its main window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Usr::Release();
        QTRY_COMPARE_WITH_TIMEOUT(plainThreads(), 0, TestSupport::kEventBoundMs);
        QCOMPARE(log.has("The tree search did not stop by the end's deadline: cut off"), serverStops);
        held.clear(); // the server's processes go on, and find their connections gone
        if (engine == Engine::File) {
            zSvr db;
            QVERIFY(db.D_StDcDb(target));
            QCOMPARE(db.R_Val("Pragma quick_check").toString(), QString("ok"));
            QCOMPARE(db.R_Val("Select Count(*) From msDoc Where txDoc Like 'page %'").toInt(), kPages);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(look.R_Val(others, -1).toInt(), 0, TestSupport::kEventBoundMs);
            QCOMPARE(look.R_Val("Select Count(*) From msDoc Where txDoc Like 'page %'").toInt(), kPages);
            look.D_Close();
        }
    }
};

QTEST_MAIN(TestSessionSearch)
#include "test_sessionsearch.moc"
