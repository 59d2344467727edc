#include "core/zSvrCheck.h"
#include "core/zSvrJournal.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

zSvrCheck::zSvrCheck(const QString& file, std::function<void()> done)
    : m_result(std::async(std::launch::async, [file, done] {
          QString verdict = check(file);
          done();
          return verdict;
      }))
{
}

zSvrCheck::~zSvrCheck()
{
    if (m_result.valid())
        m_result.wait();
}

QString zSvrCheck::verdict()
{
    if (!m_have) {
        m_verdict = m_result.get();
        m_have = true;
    }
    return m_verdict;
}

// SQLite's quick check reads every page: a file with damaged pages would read
// as empty tables and take new pages into its broken structure.
QString zSvrCheck::check(const QString& file)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("mv_check_%1").arg(++counter);
    QString verdict;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(zSvrJournal::Options(file, true));
        if (!db.open()) {
            verdict = db.lastError().text();
        } else {
            QSqlQuery q(db);
            const bool ran = q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next();
            // A file on a share that another PC switched to its log meanwhile
            // cannot be read from here; that is no damage (the window's
            // connection tells it).
            const bool taken = !ran && (q.lastError().nativeErrorCode().toInt() & 0xff) == 14;
            if (!taken && (!ran || q.value(0).toString() != QLatin1String("ok")))
                verdict = QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽﾌｧｲﾙが破損しています (") + (ran ? q.value(0).toString() : QString())
                    + q.lastError().text() + ')';
        }
    }
    QSqlDatabase::removeDatabase(name);
    return verdict;
}
