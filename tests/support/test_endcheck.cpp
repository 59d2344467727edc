// The end check fails a test program that leaves a connection open, a thread
// or a pool's thread running, work its owner of background work never stopped,
// or a backend on its PostgreSQL server, and passes one that leaves nothing.
// Each row plants its leak in a child run of this program.
#include "EndCheck.h"
#include "TestSupport.h"
#include "platform/base/Background.h"
#include "tests/core/PgTestServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <unistd.h>

namespace {

constexpr int kServerMissing = 3;

// Runs in a thread that is never ended, once it says it runs.
void stayRunning(QSemaphore* running)
{
    running->release();
    for (;;)
        pause();
}

int plantServer(bool leaveOpen)
{
    PgTestServer pg;
    if (pg.start() == PgTestServer::Missing)
        return kServerMissing;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("onServer"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(pg.port());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            return 2;
        if (!leaveOpen)
            db.close();
        pg.stop();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("onServer"));
    return 0;
}

// Leaves what kind names at the end of this child run.
int plant(const QString& kind)
{
    static QSemaphore running;
    if (kind == "open connection" || kind == "closed connection") {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("left"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (kind == "open connection" && !db.open())
            return 2;
    } else if (kind == "running thread") {
        QThread::create(stayRunning, &running)->start();
        running.acquire();
    } else if (kind == "running pool") {
        (new QThreadPool)->start([] { stayRunning(&running); });
        running.acquire();
    } else if (kind == "owner never ended") {
        new Background::Owner;
        Background::Add(Background::Part::Searches, [] {});
    } else if (kind == "server backend left" || kind == "server connection closed") {
        return plantServer(kind == "server backend left");
    }
    return 0;
}

} // namespace

class TestEndCheck : public QObject {
    Q_OBJECT

private slots:
    void leftAtTheEnd_data()
    {
        QTest::addColumn<QString>("fault"); // part of the expected failure; empty: the run passes
        QTest::newRow("nothing") << QString();
        QTest::newRow("closed connection") << QString();
        QTest::newRow("open connection") << "the connection \"left\" open";
        QTest::newRow("running thread") << "leaves the thread QThread";
        QTest::newRow("running pool") << "leaves the thread Thread (pooled)";
        QTest::newRow("owner never ended") << "background work that the end never stopped";
        QTest::newRow("server connection closed") << QString();
        QTest::newRow("server backend left") << "leaves backends on its PostgreSQL server";
    }
    void leftAtTheEnd()
    {
        QFETCH(QString, fault);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MV_ENDCHECK_PLANT", QString::fromUtf8(QTest::currentDataTag()));
        env.insert("MV_ENDCHECK_BOUND_MS", "0"); // a planted thread never ends
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(child.waitForFinished(TestSupport::kToolBoundMs), "the child run did not end");
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        if (child.exitCode() == kServerMissing)
            QSKIP("the PostgreSQL programs are not installed");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == (fault.isEmpty() ? 0 : 1), qPrintable(err));
        QVERIFY2(fault.isEmpty() ? !err.contains("FAIL:") : err.contains(fault), qPrintable(err));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("MV_ENDCHECK_PLANT"))
        return plant(qEnvironmentVariable("MV_ENDCHECK_PLANT"));
    TestEndCheck tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_endcheck.moc"
