#pragma once
// A throwaway PostgreSQL server for one test program, on 127.0.0.1 and a free
// port: start() once in initTestCase, stop() in cleanupTestCase. It runs
// scripts/pg-test-server.sh, which also stops the server when the test
// process dies. Tests skip (QSKIP) only when the PostgreSQL programs are missing.
// Its stop fails the test program (EndCheck) when a client backend is left.
#include "EndCheck.h"
#include "TestSupport.h"
#include "core/zDataLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

class PgTestServer {
public:
    enum State { Down, Up, Missing, Failed };

    // folder, when given, holds the server's data and is kept: a later start
    // there finds its databases again (a benchmark's large ones).
    explicit PgTestServer(const QString& folder = {}) : m_folder(folder.isEmpty() ? m_dir.path() : folder) { }
    ~PgTestServer() { stop(); }

    State start()
    {
        // The port is free when probed but another program may take it before
        // the server binds it: a busy machine gets a new port, a few times.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce() != Failed || !m_log.contains(QLatin1String("Address already in use")))
                break;
        }
        return m_state;
    }

    void stop()
    {
        if (m_state != Up)
            return;
        if (const QStringList left = leftBackends(); !left.isEmpty())
            EndCheck::Fail(QStringLiteral("the test leaves backends on its PostgreSQL server: ")
                           + left.join(QStringLiteral("; ")));
        QSqlDatabase::removeDatabase(QStringLiteral("pg_test_admin"));
        QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_folder});
        m_state = Down;
    }

    // Stops the server as an administrator's restart does, cutting every
    // connection, runs whileDown, and starts it again on the same port: a
    // client meets the loss at its next statement. False when it did not
    // come up again.
    bool restart(const std::function<void()>& whileDown = {})
    {
        if (m_state != Up)
            return false;
        QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_folder});
        if (whileDown)
            whileDown();
        return startOnce(m_port) == Up;
    }

    State state() const { return m_state; }
    bool up() const { return m_state == Up; }
    int port() const { return m_port; }
    QString log() const { return m_log; }
    QString folder() const { return m_folder; }

    // Runs one statement as the superuser (CREATE DATABASE, CREATE ROLE ...).
    bool admin(const QString& sql, const QString& dbName = QStringLiteral("postgres"))
    {
        bool ok = false;
        {
            QSqlDatabase db = adminDb(dbName);
            if (db.isOpen()) {
                QSqlQuery q(db);
                ok = q.exec(sql);
                m_log = q.lastError().text();
            }
            db.close();
        }
        return ok;
    }

    // Starts the server at a test's first need of it, with an empty database
    // dbName; Failed also when the database could not be made.
    State startWith(const QString& dbName)
    {
        if (m_state == Down && start() == Up && !admin(QStringLiteral("CREATE DATABASE ") + dbName))
            m_state = Failed;
        return m_state;
    }

    // Writes a data-link file naming database dbName on this server.
    QString writeUdl(const QString& path, const QString& dbName, const QString& user = QStringLiteral("postgres"),
                     bool readOnly = false)
    {
        zDataLink lk;
        lk.host = QStringLiteral("127.0.0.1");
        lk.port = m_port;
        lk.database = dbName;
        lk.user = user;
        lk.sslmode = QStringLiteral("disable");
        lk.bReadOnly = readOnly;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(lk.text().toUtf8());
        return path;
    }

    // The client backends other than the asking one, once those that are
    // ending have gone (a closed connection's backend leaves a moment later).
    QStringList leftBackends()
    {
        QStringList left;
        {
            QSqlDatabase db = adminDb(QStringLiteral("postgres"));
            QSqlQuery q(db);
            const QDeadlineTimer bound(TestSupport::kEventBoundMs);
            do {
                if (!left.isEmpty())
                    QThread::msleep(50);
                left.clear();
                if (!db.isOpen()
                    || !q.exec(
                        QStringLiteral("SELECT pid, datname, application_name, state, query FROM pg_stat_activity "
                                       "WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()")))
                    break;
                while (q.next())
                    left << QStringLiteral("%1 on %2 (%3, %4): %5")
                                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                     q.value(3).toString(), q.value(4).toString());
            } while (!left.isEmpty() && !bound.hasExpired());
            q.finish();
            db.close();
        }
        return left;
    }

private:
    // The superuser's connection to dbName, opened (the log says why not).
    QSqlDatabase adminDb(const QString& dbName)
    {
        QSqlDatabase db = QSqlDatabase::contains(QStringLiteral("pg_test_admin"))
            ? QSqlDatabase::database(QStringLiteral("pg_test_admin"), false)
            : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg_test_admin"));
        db.close();
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(dbName);
        if (!db.open())
            m_log = db.lastError().text();
        return db;
    }

    // port 0: a free one
    State startOnce(int port = 0)
    {
        if (port == 0) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return m_state = Failed;
            port = probe.serverPort();
        }
        m_port = port;
        QProcess p;
        p.start(QStringLiteral("bash"),
                {script(), QStringLiteral("start"), m_folder, QString::number(m_port),
                 QString::number(QCoreApplication::applicationPid())});
        if (!p.waitForFinished(TestSupport::kToolBoundMs)) {
            p.kill();
            return m_state = Failed;
        }
        m_log = QString::fromLocal8Bit(p.readAllStandardError());
        if (p.exitCode() == 3)
            return m_state = Missing;
        return m_state = p.exitCode() == 0 ? Up : Failed;
    }

    static QString script()
    {
        QString src = qEnvironmentVariable("MIVORY_SOURCE_DIR");
        if (src.isEmpty()) // run by hand: the source tree this header sits in
            src = QStringLiteral(__FILE__).section('/', 0, -4);
        return src + QStringLiteral("/scripts/pg-test-server.sh");
    }

    QTemporaryDir m_dir;
    QString m_folder;
    State m_state = Down;
    int m_port = 0;
    QString m_log;
};
