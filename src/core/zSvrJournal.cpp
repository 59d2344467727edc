#include "core/zSvrJournal.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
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

// The system's file methods without the shared-memory ones, for files on a
// share: SQLite then never maps a log index there. A file in the log's mode
// opens only taken for one connection alone (OpenRemote); any other read of
// it fails instead of sharing an index the network does not keep coherent.
constexpr const char* kNoShmVfs = "mivory-noshm";

struct NoShm {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    std::mutex lock;
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> methods; // the base's, without shared memory
};

NoShm& noShm()
{
    static NoShm n;
    return n;
}

const sqlite3_io_methods* withoutShm(const sqlite3_io_methods* m)
{
    NoShm& n = noShm();
    const std::lock_guard<std::mutex> hold(n.lock);
    auto [it, added] = n.methods.try_emplace(m, *m);
    if (added) {
        sqlite3_io_methods& c = it->second;
        c.iVersion = 1;
        c.xShmMap = nullptr;
        c.xShmLock = nullptr;
        c.xShmBarrier = nullptr;
        c.xShmUnmap = nullptr;
        c.xFetch = nullptr;
        c.xUnfetch = nullptr;
    }
    return &it->second;
}

int openNoShm(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* base = noShm().base;
    const int rc = base->xOpen(base, name, file, flags, outFlags);
    if (file->pMethods)
        file->pMethods = withoutShm(file->pMethods);
    return rc;
}

bool registerNoShm()
{
    static const bool registered = [] {
        NoShm& n = noShm();
        n.base = sqlite3_vfs_find(nullptr);
        if (!n.base)
            return false;
        n.vfs = *n.base;
        n.vfs.zName = kNoShmVfs;
        n.vfs.pNext = nullptr;
        n.vfs.xOpen = openNoShm;
        return sqlite3_vfs_register(&n.vfs, 0) == SQLITE_OK;
    }();
    return registered;
}

QString pragma(QSqlDatabase& db, const QString& sQ, bool* ran = nullptr)
{
    QSqlQuery q(db);
    const bool ok = q.exec(sQ) && q.next();
    if (ran)
        *ran = ok;
    return ok ? q.value(0).toString().toLower() : QString();
}

// Runs a statement that takes the file waiting for other programs at most ms:
// one that waited long for others' reads would hold their saves meanwhile.
QString waitingAtMost(QSqlDatabase& db, const QString& sQ, int ms)
{
    const QString wait = pragma(db, QStringLiteral("PRAGMA busy_timeout"));
    pragma(db, QStringLiteral("PRAGMA busy_timeout=") + QString::number(ms));
    const QString result = pragma(db, sQ);
    pragma(db, QStringLiteral("PRAGMA busy_timeout=") + QString::number(wait.toInt()));
    return result;
}

void withoutWaiting(QSqlDatabase& db, const QString& sQ) { waitingAtMost(db, sQ, 0); }

// How long the switch to the log waits for another program's read of a file
// in the rollback journal: a fifth of the five seconds that program's own
// saves wait, which the switch holds up meanwhile.
constexpr int kSwitchWaitMs = 1000;

// The log's length in pages from which a quiet moment folds it (the engine's
// own mark), and from which the commit itself does, as in a long import.
constexpr int kFoldAt = 1000;
constexpr int kFoldNow = 16 * kFoldAt;

int afterCommit(void* quiet, sqlite3* handle, const char*, int pages)
{
    if (pages >= kFoldNow)
        sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= kFoldAt)
        static_cast<QTimer*>(quiet)->start();
    return SQLITE_OK;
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

QString ShareName(const QString& file)
{
    if (!registerNoShm())
        return file;
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/")) + QStringLiteral("?vfs=")
        + QLatin1String(kNoShmVfs);
}

// A file on a share is named by a URI that picks its file methods.
QString Options(const QString& name, bool readOnly)
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000") + (readOnly ? ";QSQLITE_OPEN_READONLY" : "")
        + (name.startsWith(QLatin1String("file:")) ? ";QSQLITE_OPEN_URI" : "");
}

bool Enter(QSqlDatabase& db)
{
    if (waitingAtMost(db, QStringLiteral("PRAGMA journal_mode=WAL"), kSwitchWaitMs) != QLatin1String("wal"))
        return false;
    // One sync of the log per commit.
    pragma(db, QStringLiteral("PRAGMA synchronous=FULL"));
    return true;
}

void FoldLeft(QSqlDatabase& db) { withoutWaiting(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); }

void FoldWhenQuiet(QSqlDatabase& db, QTimer& quiet)
{
    // Without an event loop the timer never runs: the engine's own fold stays.
    sqlite3* handle = HandleOf(db);
    if (handle && QAbstractEventDispatcher::instance(quiet.thread()))
        sqlite3_wal_hook(handle, afterCommit, &quiet);
}

void Fold(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !q.next())
        return;
    const bool whole = q.value(0).toInt() == 0 && q.value(1).toInt() == q.value(2).toInt();
    q.finish();
    if (!whole)
        return;
    // Every page folded: the next commit would begin the log anew and sync its
    // header before its own pages. A value written as it stands begins it now,
    // without waiting for another program's write.
    const QString version = pragma(db, QStringLiteral("PRAGMA user_version"));
    withoutWaiting(db, QStringLiteral("PRAGMA user_version=") + QString::number(version.toLongLong()));
}

bool Leave(QSqlDatabase& db, QString* sErr, bool wait)
{
    // A fold that fails for want of space says so; one that another program
    // or reader holds up (the file busy or locked) is left to the last
    // connection to close, without a word. A fold that waits for others'
    // reads holds their saves meanwhile: a closing connection does not wait.
    if (!wait)
        pragma(db, QStringLiteral("PRAGMA busy_timeout=0"));
    const auto failed = [sErr](const QSqlQuery& q) {
        const int code = q.lastError().nativeErrorCode().toInt() & 0xff;
        if (sErr && code != SQLITE_BUSY && code != SQLITE_LOCKED)
            *sErr = q.lastError().text();
        return false;
    };
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next())
        return failed(q);
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !q.next())
        return failed(q);
    return q.value(0).toString().toLower() == QLatin1String("delete");
}

bool OpenRemote(QSqlDatabase& db, QString& sErr)
{
    // Taken for this connection alone before the first read, a file in the
    // log's mode keeps its log index in this program's own memory.
    pragma(db, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const bool busy = (q.lastError().nativeErrorCode().toInt() & 0xff) == 5;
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
        db.setConnectOptions(Options(file, false));
        if (db.open() && pragma(db, QStringLiteral("PRAGMA journal_mode")) == QLatin1String("wal"))
            Leave(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

sqlite3* HandleOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

} // namespace zSvrJournal
