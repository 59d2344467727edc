#pragma once
// Another program placing pages under one parent at the same time as the test:
// a connection of its own on a thread of its own; each placement in its own
// transaction that reads the next order number under the lock its engine needs
// (as the program does), and holds the transaction a moment before it commits.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

class OtherWriter {
public:
    using Open = std::function<bool(QSqlDatabase&)>;
    // driver: "QSQLITE" or "QPSQL"; open sets the connection's database and opens it.
    OtherWriter(const QString& driver, Open open, qint32 parent, qint32 firstPage)
    {
        m_thread.reset(
            QThread::create([this, driver, open, parent, firstPage] { run(driver, open, parent, firstPage); }));
        m_thread->start();
    }
    ~OtherWriter() { stop(); }
    // Stops the writer; the number of placements it made.
    int stop()
    {
        m_stop = true;
        m_thread->wait();
        return m_done;
    }
    bool opened() const { return m_opened; }
    int done() const { return m_done; }

private:
    void run(const QString& driver, const Open& open, qint32 parent, qint32 firstPage)
    {
        const QString name = QStringLiteral("other-writer");
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(driver, name);
            m_opened = open(c);
            QSqlQuery q(c);
            const bool lite = driver == QLatin1String("QSQLITE");
            for (qint32 page = firstPage; m_opened && !m_stop; ++page) {
                bool ok = q.exec(lite ? "Begin Immediate" : "Begin")
                    && (lite || q.exec("Lock Table tbTree In Share Row Exclusive Mode"))
                    && q.exec(QString("Select Max(inSrt) From tbTree Where noLfP = %1").arg(parent)) && q.next();
                const int n = q.value(0).toInt() + 1;
                QThread::msleep(1);
                ok = ok
                    && q.exec(QString("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo)"
                                      " Values (%1, %2, %3, 'other', 0, 0, 0)")
                                  .arg(parent)
                                  .arg(page)
                                  .arg(n))
                    && q.exec("Commit");
                if (ok)
                    ++m_done;
                else
                    q.exec("Rollback");
                QThread::msleep(2);
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_opened = false;
    std::atomic<int> m_done = 0;
};
