#include "core/zSvrJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace zSvrJournal {

std::function<bool(const QString& file)> remoteFor;

namespace {

const QString kHeldElsewhere = QStringLiteral("他のPCがこの文書ﾃﾞｰﾀｰﾍﾞｰｽを使用中です。\n"
                                              "そのPCで閉じてから開いて下さい。");

// Disks of this PC, whose files' shared memory every program sees alike.
bool localKind(unsigned long kind)
{
    constexpr unsigned long kZfs = 0x2fc12fc1;
    switch (kind) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case kZfs:
    case OVERLAYFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

QString pragma(QSqlDatabase& db, const QString& sQ, bool* ran = nullptr)
{
    QSqlQuery q(db);
    const bool ok = q.exec(sQ) && q.next();
    if (ran)
        *ran = ok;
    return ok ? q.value(0).toString().toLower() : QString();
}

} // namespace

bool bLocal(const QString& file)
{
    if (remoteFor)
        return !remoteFor(file);
    struct statfs fs { };
    if (::statfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &fs) != 0)
        return false;
    return localKind(static_cast<unsigned long>(fs.f_type));
}

bool Enter(QSqlDatabase& db)
{
    if (pragma(db, QStringLiteral("PRAGMA journal_mode=WAL")) != QLatin1String("wal"))
        return false;
    // One sync of the log per commit.
    pragma(db, QStringLiteral("PRAGMA synchronous=FULL"));
    return true;
}

bool Leave(QSqlDatabase& db)
{
    pragma(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return pragma(db, QStringLiteral("PRAGMA journal_mode=DELETE")) == QLatin1String("delete");
}

bool OpenRemote(QSqlDatabase& db, QString& sErr)
{
    // Taken for this connection alone before the first read, a file in the
    // log's mode keeps its log index in this program's own memory.
    pragma(db, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const bool busy = q.lastError().nativeErrorCode().toInt() == 5;
        sErr = busy ? kHeldElsewhere : q.lastError().text();
        return false;
    }
    q.finish();
    // Nobody held it: a PC that had it open in the log's mode ended without
    // closing it. Its log goes into the file, and the file back to the journal.
    if (pragma(db, QStringLiteral("PRAGMA journal_mode")) == QLatin1String("wal")
        && pragma(db, QStringLiteral("PRAGMA journal_mode=DELETE")) != QLatin1String("delete")) {
        sErr = kHeldElsewhere;
        return false;
    }
    // Shared again from the next read on.
    pragma(db, QStringLiteral("PRAGMA locking_mode=NORMAL"));
    return q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

void Settle(const QString& file)
{
    if (!QFileInfo(file).isFile() || !bLocal(file))
        return;
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("mv_settle_%1").arg(++counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open() && pragma(db, QStringLiteral("PRAGMA journal_mode")) == QLatin1String("wal"))
            Leave(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace zSvrJournal
