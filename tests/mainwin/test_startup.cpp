// Mivory's start-up: command line, work area, folders and settings, shutdown.
#include "DbFixture.h"
#include "MainFixture.h"
#include "RealProgram.h"
#include "TestSupport.h"
#include "tests/core/PgTestServer.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "editor/uFky.h"
#include "core/sbPwd.h"
#include "platform/base/Codec.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "core/shared/Globals.h"
#include "core/shared/Usr.h"
#include "core/shared/sbWait.h"
#include "core/shared/yIni.h"
#include "mainwin/LateIndexBuild.h"
#include "mainwin/UsrMain.h"
#include "mainwin/fmDoc.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    static uFky* keyBar() { return gFm->findChild<uFky*>(); }

    // Each statement that builds a search index, as the window stood when it
    // ran: on the window's thread "shown: " and the key bar's progress, or "in
    // the open" before the window shows (that statement fails: held by another
    // program's transaction it would hold the test too); "beside the window"
    // on another thread.
    class BuildWatch {
    public:
        BuildWatch()
        {
            FailStep::failAt = [this](const QString& s) {
                if (!s.startsWith("CREATE INDEX", Qt::CaseInsensitive)
                    && !s.startsWith("CREATE VIRTUAL TABLE", Qt::CaseInsensitive))
                    return false;
                QString how = "beside the window";
                bool inOpen = false;
                if (QThread::currentThread() == qApp->thread()) {
                    const QWindow* w = gFm ? gFm->windowHandle() : nullptr;
                    inOpen = !w || !w->isExposed();
                    const QProgressBar* bar = gFm ? keyBar()->progressBar() : nullptr;
                    how = inOpen                  ? "in the open"
                        : bar && bar->isVisible() ? "shown: " + bar->text()
                                                  : "shown without progress";
                }
                QMutexLocker l(&m_lock);
                m_seen << how;
                return inOpen;
            };
        }
        ~BuildWatch() { FailStep::failAt = nullptr; }
        QStringList take()
        {
            QMutexLocker l(&m_lock);
            return std::exchange(m_seen, {});
        }

    private:
        QMutex m_lock;
        QStringList m_seen;
    };

    // The build the window started has ended, and the key bar says so.
    static void waitForTheBuild()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->findChild<LateIndexBuild*>(), TestSupport::kEventBoundMs);
        QCOMPARE(keyBar()->panel()->text().trimmed(), QString("検索用の索引を作成しました"));
        QVERIFY(!keyBar()->progressBar()->isVisible());
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        QCoreApplication::setApplicationName("Mivory");
        yIni::release();
        yIni::setProgramFolder(home->filePath("prog"));
        QDir().mkpath(home->filePath("prog"));
    }
    void cleanup() { yIni::setProgramFolder(QString()); }

    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page");
        QTest::newRow("none") << ""
                              << ""
                              << "";
        QTest::newRow("quoted path with blank and page") << "\"/My Data/a.txdb\" 1205"
                                                         << "/My Data/a.txdb"
                                                         << "1205";
        QTest::newRow("same path unquoted") << "/My Data/a.txdb 1205"
                                            << "/My"
                                            << "Data/a.txdb 1205";
        QTest::newRow("page with letters") << "/a.txdb 12abc"
                                           << "/a.txdb"
                                           << "12abc";
        QTest::newRow("quoted path alone") << "\"/x y.txdb\""
                                           << "/x y.txdb"
                                           << "";
        QTest::newRow("path alone") << "/a.txdb"
                                    << "/a.txdb"
                                    << "";
    }
    void splitCommandLine()
    {
        QFETCH(QString, cmd);
        QFETCH(QString, path);
        QFETCH(QString, page);
        QString p, n;
        Usr::SplitCmd(cmd, p, n);
        QCOMPARE(p, path);
        QCOMPARE(n, page);
    }

    void pageNumbers()
    {
        QCOMPARE(Usr::PageNo("1205"), 1205);
        QCOMPARE(Usr::PageNo("12abc"), 12);
        QCOMPARE(Usr::PageNo("Data/a.txdb 1205"), 0);
        QCOMPARE(Usr::PageNo("1204.5"), 1204);
        QCOMPARE(Usr::PageNo(""), 0);
    }

    void commandText()
    {
        QCOMPARE(Usr::CmdText({}), QString());
        QCOMPARE(Usr::CmdText({"/My Data/a.txdb", "1205"}), QString("\"/My Data/a.txdb\" 1205"));
        QCOMPARE(Usr::CmdText({"\"/My Data/a.txdb\" 1205"}), QString("\"/My Data/a.txdb\" 1205"));
        QCOMPARE(Usr::ExeName("/opt/x/mivory_DV"), QString("Mivory"));
        QCOMPARE(Usr::ExeName("/opt/x/mivory"), QString("Mivory"));
        QCOMPARE(Usr::ExeName("/opt/x/other"), QString("other"));
    }

    void fitWorkArea_data()
    {
        QTest::addColumn<QList<int>>("area"); // left, top, width, height
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<QList<int>>("out");
        QTest::newRow("too wide") << QList<int>{0, 0, 10000, 8000} << QList<int>{3000, 0, 12000, 5000}
                                  << QList<int>{0, 0, 10000, 5000};
        QTest::newRow("fits") << QList<int>{0, 0, 10000, 8000} << QList<int>{1000, 1000, 5000, 5000}
                              << QList<int>{1000, 1000, 5000, 5000};
        QTest::newRow("above and left") << QList<int>{0, 300, 10000, 8000} << QList<int>{-50, 0, 5000, 5000}
                                        << QList<int>{0, 300, 5000, 5000};
        // A panel on the left: a window that fits inside the right edge stays.
        QTest::newRow("left panel, fits")
            << QList<int>{1000, 0, 10000, 8000} << QList<int>{6000, 0, 4500, 5000} << QList<int>{6000, 0, 4500, 5000};
        QTest::newRow("left panel, too far right")
            << QList<int>{1000, 0, 10000, 8000} << QList<int>{8000, 0, 4500, 5000} << QList<int>{1000, 0, 4500, 5000};
        QTest::newRow("too tall") << QList<int>{0, 0, 10000, 8000} << QList<int>{0, 5000, 1000, 9000}
                                  << QList<int>{0, 0, 1000, 8000};
    }
    void fitWorkArea()
    {
        QFETCH(QList<int>, area);
        QFETCH(QList<int>, in);
        QFETCH(QList<int>, out);
        gWkLf = area[0];
        gWkTp = area[1];
        gWkWd = area[2];
        gWkHi = area[3];
        qint32 l = in[0], t = in[1], w = in[2], h = in[3];
        Usr::FitWkArea(l, t, w, h);
        QCOMPARE((QList<int>{l, t, w, h}), out);
    }

    void workAreaInTwips()
    {
        Usr::GtWkArea();
        QVERIFY(gWkWd > 0 && gWkHi > 0);
        QCOMPARE(Usr::TwipsPerPixelX() > 0, true);
    }

    void startAndShutDown()
    {
        // A real document database: a file refused at the open is not remembered.
        const QString db = home->filePath("My Data/a.txdb");
        QVERIFY(fixture::copyDemo(db));
        Usr::Main({db, "1205"});
        QVERIFY(gFm);
        QCOMPARE(gFm->dbPath(), db);
        QCOMPARE(gFm->startPage(), QString("1205"));
        QVERIFY(gRun);
        QVERIFY(!gBusy);
        QVERIFY(!sbWait::window());
        QCOMPARE(gUsrFd, home->path() + "/.local/share/" + gExeNm + "/");
        QCOMPARE(gWkFd, gUsrFd + "Wrk/");
        for (const char* sub : {"Wrk", "Site", "Dbs"})
            QVERIFY(QFileInfo(gUsrFd + sub).isDir());
        QVERIFY(QFileInfo::exists(gUsrFd + "User.xml"));
        QVERIFY(!gPcNm.isEmpty());

        yIni::inst().GetGtx("T");
        yIni::inst().SetVal("k", QString::fromUtf8("値"));
        yIni::inst().SetGtx();
        gFm->close();
        QVERIFY(Codec::fromSjis(TestSupport::readFile(gUsrFd + "User.xml")).contains(QString::fromUtf8("<k>値</k>")));
        delete gFm;
        gFm = nullptr;

        // A second start reads it back; a path that names no file reaches the
        // window empty, and the window takes the last database from the settings.
        yIni::release();
        Usr::Main({home->filePath("nothing.txdb")});
        QCOMPARE(gFm->dbPath(), db);
        QCOMPARE(gFm->startPage(), QString("0"));
        yIni::inst().GetGtx("T");
        QCOMPARE(yIni::inst().vGtVal("k", QString()), QString::fromUtf8("値"));
        delete gFm;
        gFm = nullptr;
    }

    // The program's main holds its main window through Usr::MainWindow: the
    // window goes with what it owns when main leaves after its loop, whether
    // the user closed it or the end of the session did (which only hides it).
    void mainWindowGoesWhenMainLeaves_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::newRow("closed") << false;
        QTest::newRow("session ended") << true;
    }
    void mainWindowGoesWhenMainLeaves()
    {
        QFETCH(bool, ended);
        const QString db = home->filePath("a.txdb");
        QVERIFY(fixture::copyDemo(db));
        QPointer<fmDoc> window;
        {
            const Usr::MainWindow owner({db});
            QVERIFY(owner.started());
            window = gFm;
            QVERIFY(window && window->isVisible());
            if (ended)
                window->EndSession();
            else
                window->close();
            QVERIFY(window && !window->isVisible());
        }
        QVERIFY(window.isNull());
        QVERIFY(!gFm);
    }

    // The program as the desktop runs it, with a fresh user-data folder, ended
    // by SIGTERM (logout, shutdown): a whole "User.xml" with the window's place.
    void sigtermWritesTheSettings_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void sigtermWritesTheSettings()
    {
        QFETCH(int, sig);
        if (const QString why = TestSupport::RealProgram::toolsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestSupport::RealProgram p;
        QVERIFY2(p.start("mivory", {}, {.home = home->path()}), qPrintable(p.why()));
        const QString xml = home->path() + "/.local/share/Mivory/User.xml";
        // The settings file exists whole from the first moment.
        // (A loaded machine may take long to start a program with a fresh home.)
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(xml).size() > 0, TestSupport::kToolBoundMs);
        // Once a window of the program shows, the start has taken the signal's handlers.
        QVERIFY2(p.shown(), "no window of the program showed");
        QVERIFY2(p.endBy(sig, TestSupport::kToolBoundMs), "the program did not end");
        QCOMPARE(p.endFault(), QString());
        const QString text = Codec::fromSjis(TestSupport::readFile(xml));
        QVERIFY2(text.startsWith("<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<運用>\r\n"), qPrintable(text));
        QVERIFY(text.endsWith("</運用>"));
        for (const char* k : {"<位置>", "<Left>", "<Top>", "<Width>", "<Height>"})
            QVERIFY2(text.contains(QString::fromUtf8(k)), k);
    }

    // The program as the desktop runs it, with real message boxes, its settings
    // file damaged: a signal while the message about it is on the screen ends
    // the program (status 0); the shutdown reads the same settings and writes
    // what it cannot read to standard error instead of showing it again.
    void signalWhileTheDamagedSettingsMessageShows_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalWhileTheDamagedSettingsMessageShows()
    {
        QFETCH(int, sig);
        if (const QString why = TestSupport::RealProgram::toolsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString xml = home->path() + "/.local/share/Mivory/User.xml";
        const QString text = QString::fromUtf8("<?xml version='1.0' encoding='Shift-JIS' ?>\r\n<運用>\r\n"
                                               "   <位置>\r\n      <Left>300</Left>\r\n</運用>");
        TestSupport::writeFile(xml, Codec::toSjis(text));
        TestSupport::RealProgram p;
        QVERIFY2(p.start("mivory", {}, {.home = home->path(), .prompts = true, .errors = true}), qPrintable(p.why()));
        // Once a window of the program shows, its handlers are in place and the
        // message is on the screen or comes next.
        QVERIFY2(p.shown(), "no window of the program showed");
        QVERIFY2(p.endBy(sig), "the program did not end");
        QCOMPARE(p.endFault(), QString());
        const QString err = p.errors();
        QVERIFY2(err.contains(QString::fromUtf8("<位置> の設定が読み込めません")), qPrintable(err));
    }

    // A question asked while the program starts (the server's password) is
    // not covered by the wait window, which stays on top, and has the keyboard.
    void startQuestionIsAboveTheWaitWindow()
    {
        QString text = QStringLiteral("Mivory 起動中です・・・");
        sbWait::cMsg(text);
        QWidget* wait = sbWait::window();
        QVERIFY(wait && QTest::qWaitForWindowExposed(wait));
        // The main window is made but not shown yet; the prompt centres on it.
        QWidget main;
        main.setGeometry(wait->frameGeometry().adjusted(-100, -100, 100, 100));
        gFmWnd = &main;
        bool covered = true, active = false, typing = false;
        QTimer poll;
        int ticks = 0;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<sbPwd*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            active = QApplication::activeWindow() == d;
            // Until the window manager hands it the keyboard, or a bound.
            if (!active && ++ticks < 3000)
                return;
            covered = wait && wait->isVisible() && wait->frameGeometry().intersects(d->frameGeometry());
            typing = d->focusWidget() == d->txPwd;
            poll.stop();
            d->reject();
        });
        poll.start(10);
        Prompt::Script::Enable(false);
        QString pwd;
        sbPwd::Act("server.udl", pwd);
        Prompt::Script::Enable(true);
        gFmWnd = nullptr;
        sbWait::cEnd();
        QVERIFY(!covered);
        QVERIFY(active);
        QVERIFY(typing);
    }

    // A server database made before the search's letter index opens at once:
    // the window shows while the index is built beside it (held back here by
    // another program's open transaction, as a build waits for writers before
    // it), the key bar tells what is being built, and a third program's write
    // meanwhile is not held. A window closed during the build leaves the index
    // cut off; the next opening drops it and builds it again.
    void olderServerDatabaseOpensAtOnce()
    {
        PgTestServer pg;
        pg.start();
        QVERIFY2(pg.state() != PgTestServer::Failed, qPrintable(pg.log()));
        if (!pg.up())
            QSKIP("PostgreSQL is not installed");
        QVERIFY2(pg.admin("CREATE DATABASE mvlate"), qPrintable(pg.log()));
        const QString udl = pg.writeUdl(home->filePath("late.udl"), "mvlate");
        const QString valid = "Select Coalesce((Select indisvalid::int From pg_index "
                              "Where indexrelid = to_regclass('ixdocgrams')), -1)";
        const QString building = "Select Count(*) From pg_stat_progress_create_index";
        zSvr other, third;
        const auto closeAll = qScopeGuard([&] {
            delete gFm;
            gFm = nullptr;
            zSvr::inst().D_Close();
            other.D_Close();
            third.D_Close();
        });
        QVERIFY2(other.D_StDcDb(udl), qPrintable(other.sErr()));
        QVERIFY2(third.D_StDcDb(udl), qPrintable(third.sErr()));
        // a write held by the build fails instead of holding the test
        QVERIFY(third.D_ExeSq(QString("Set lock_timeout = %1").arg(TestSupport::kEventBoundMs)));
        for (int i = 1; i <= 50; ++i)
            QVERIFY(TestSupport::plantPages(other, "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {i, QString("頁%1").arg(i), "東京の夜景"}));
        QVERIFY(other.D_ExeSq("Drop Index ixDocGrams"));
        QVERIFY(other.D_Tran(0));
        QVERIFY(TestSupport::plantPages(other, "Update msDoc Set szDoc = szDoc Where noDoc = 1"));
        BuildWatch watch;
        Usr::Main({udl});
        QVERIFY(gFm && QTest::qWaitForWindowExposed(gFm, TestSupport::kEventBoundMs));
        QTRY_VERIFY_WITH_TIMEOUT(
            keyBar()->progressBar()->isVisible()
                && keyBar()->progressBar()->text().startsWith("検索用の文字の索引を作成しています"),
            TestSupport::kEventBoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(third.R_Val(building, 0).toInt(), 1, TestSupport::kEventBoundMs);
        QVERIFY2(TestSupport::plantPages(third, "Update msDoc Set txDoc = ? Where noDoc = ?", {"雪の朝", 2}),
                 qPrintable(third.sErr()));
        QCOMPARE(third.R_Val(building, 0).toInt(), 1);
        QCOMPARE(watch.take(), QStringList{"beside the window"});
        gFm->close();
        delete gFm;
        gFm = nullptr;
        // the build's server process ends with the window
        QTRY_COMPARE_WITH_TIMEOUT(third.R_Val(building, -1).toInt(), 0, TestSupport::kEventBoundMs);
        QCOMPARE(third.R_Val(valid, -2).toInt(), 0);
        QVERIFY(other.D_Tran(1));
        Usr::Main({udl});
        QVERIFY(gFm && gFm->isVisible());
        waitForTheBuild();
        QCOMPARE(third.R_Val(valid, -2).toInt(), 1);
        QCOMPARE(watch.take(), QStringList{"beside the window"});
        gFm->close();
    }

    // A file made before the search's indexes opens before they are built:
    // they follow beside the window once it shows, the key bar telling which
    // is built.
    void olderFileGainsItsIndexesAfterTheWindowShows()
    {
        const QString path = home->filePath("old.txdb");
        QVERIFY(zDbSchema::CreateFile(path));
        {
            zSvr db;
            QVERIFY(db.D_StDcDb(path));
            for (const char* sq : {"Drop Table msDocFtsV", "Drop Index ixDocEnd1", "Drop Index ixDocNoSz"})
                QVERIFY2(db.D_ExeSq(sq), sq);
        }
        const auto closeAll = qScopeGuard([] {
            delete gFm;
            gFm = nullptr;
            zSvr::inst().D_Close();
        });
        BuildWatch watch;
        Usr::Main({path});
        QVERIFY(gFm && gFm->isVisible());
        waitForTheBuild();
        QCOMPARE(watch.take(), QStringList({"beside the window", "beside the window", "beside the window"}));
        QVERIFY(zDbSchema::LateIndexes(zSvr::inst()).isEmpty());
        gFm->close();
    }

    void busyWindowIgnoresClose()
    {
        Usr::Main({});
        gBusy = true;
        gFm->close();
        QVERIFY(gFm->isVisible());
        gBusy = false;
        gFm->close();
        QVERIFY(!gFm->isVisible());
        delete gFm;
        gFm = nullptr;
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
