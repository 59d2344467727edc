/*
 * Looks after document databases as files and cleans up their contents. New or compacted databases
 * are built under a temporary name beside the target and renamed over it, so a reader finds either
 * the old file or the whole new one. PurgeDocs and ClearAll work on the open database in one
 * transaction and roll back on failure, while CompactDb closes the connection, swaps the file and
 * opens it again. Site folders take their name from the database file, which is why bUsableName is
 * checked before a folder is touched.
 */
#include "mainwin/DbFiles.h"

#include "core/UsrShell.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/zSvrJournal.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "mainwin/WordCopy.h"
#include "platform/base/FailStep.h"
#include "publish/site/SiteFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QRegularExpression>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace DbFiles {

namespace {

// The named step is tested first; when it reports failure the statement is not run.
bool exec(zSvr& db, const QString& step, const QString& sQ, const zBinds& b = {})
{
    return !FailStep::failed(step) && db.D_ExeSqB(sQ, b);
}

// rename(2) replaces the target in one step.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// True when another program holds a lock on the file (SQLite locks the
// database file it has open while it reads or writes).
bool lockedElsewhere(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // F_GETLK places no lock; it asks whether a write lock on the whole file (length 0 reaches to
    // its end) would conflict, and sets F_UNLCK if not. Locks of this process are not reported, so
    // a sweep belongs before the caller creates its own temporary database, as in ExpCopy.
    struct flock fl { };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// The document data of each page about to be purged, written to its Word copy.
bool backUpPurged(zSvr& db)
{
    const zAry rows = db.R_Ary(QStringLiteral("Select noDoc, obDoc, wkRnd, ") + zDocRow::RevColumn(db)
                               + QStringLiteral(" From msDoc Where boUse=0"));
    for (int r = 0; r < rows.count(); ++r) {
        const QByteArray doc = rows(1, r).toByteArray();
        if (doc.isEmpty())
            continue;
        const qint32 n = rows(0, r).toInt();
        QDir().mkpath(WordCopy::Folder());
        // A copy that cannot be written ends the purge before its delete step, so no page with
        // document data is deleted without its Word copy.
        if (FailStep::failed(QStringLiteral("purge-backup")) || !Codec::writeFileAtomic(WordCopy::Path(n), doc))
            return false;
        WordCopy::Stamp(n, rows(2, r).toDouble(), rows(3, r).toLongLong());
    }
    return true;
}

bool vacuumInto(const QString& src, const QString& dst)
{
    // A connection of its own, apart from the one in zSvr. The inner block destroys the query and
    // the database handle first, because removeDatabase() must not run while either still exists.
    const QString name = QStringLiteral("mivory-compact");
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(src);
        if (c.open()) {
            QSqlQuery q(c);
            // VACUUM INTO writes a compacted copy and leaves the source unchanged; it refuses a
            // target that already has content, hence the fresh temporary name.
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(dst);
            ok = q.exec();
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok && QFileInfo(dst).size() > 0;
}

} // namespace

QString MotoDb() { return gUsrFd + "Dbs/Moto.txdb"; }
QString MotoSite() { return gUsrFd + "Site/Moto"; }
QString SiteFolder(const QString& sDbPath) { return gUsrFd + "Site/" + QFileInfo(sDbPath).completeBaseName(); }

// The base name becomes a folder under Site/, so "..." followed by "txdb" would yield ".." and
// point MakeSiteFolder's removal at the user-data folder itself. "Moto" in any case is kept for
// the template.
bool bUsableName(const QString& sDbPath)
{
    const QString name = QFileInfo(sDbPath).completeBaseName();
    return !name.trimmed().isEmpty() && name.compare(QLatin1String("Moto"), Qt::CaseInsensitive) != 0
        && !name.contains('/') && name != QLatin1String("..") && name != QLatin1String(".");
}

QString BackupPath(const QString& sDbPath)
{
    // "/d/a.txdb" gives "/d/a$$$.txdb". A dot that belongs to a folder name does not count:
    // "/d.x/a" gives "/d.x/a$$$".
    const int dot = int(sDbPath.lastIndexOf('.'));
    const int slash = int(sDbPath.lastIndexOf('/'));
    if (dot <= slash)
        return sDbPath + "$$$";
    return sDbPath.left(dot) + "$$$" + sDbPath.mid(dot);
}

// "a.txdb" becomes something like "a.txdb.1f3c9a0b.tmp". RemoveLeftovers finds files by exactly
// this form, eight lower-case hex digits and ".tmp", so the two must change together.
QString TempBeside(const QString& sPath)
{
    return sPath + '.' + QUuid::createUuid().toString(QUuid::Id128).left(8) + ".tmp";
}

void RemoveLeftovers(const QString& sFolder)
{
    static const QRegularExpression temp(QStringLiteral("\\.txdb\\.[0-9a-f]{8}\\.tmp$"));
    const QDir dir(sFolder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!temp.match(name).hasMatch() || lockedElsewhere(dir.filePath(name)))
            continue;
        QFile::remove(dir.filePath(name));
        // SQLite names its side files after the database, so they are removed with it.
        for (const char* beside : {"-journal", "-wal", "-shm"})
            QFile::remove(dir.filePath(name + QLatin1String(beside)));
    }
}

bool CopyDbFile(const QString& sFrom, const QString& sTo)
{
    const QString tmp = TempBeside(sTo);
    // Copied as a file, the database must hold what its log holds.
    zSvrJournal::Settle(sFrom);
    if (FailStep::failed(QStringLiteral("copy")) || !QFile::copy(sFrom, tmp))
        return false;
    if (!replaceFile(tmp, sTo)) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool CopyTemplateDb(const QString& sPath) { return CopyDbFile(MotoDb(), sPath); }

bool MakeSiteFolder(const QString& sDbPath)
{
    if (!bUsableName(sDbPath))
        return false;
    const QString site = SiteFolder(sDbPath);
    // An existing site folder is removed before the template goes in; the direct removal is tried
    // when F_ShOp fails, and only if both fail is the call given up.
    if (QFileInfo(site).isDir() && !Usr::F_ShOp(QStringLiteral("削除"), site, QString(), true, false)
        && !QDir(site).removeRecursively())
        return false;
    if (FailStep::failed(QStringLiteral("site-copy")))
        return false;
    // The template site of the user-data folder comes from the one shipped with
    // the program the first time; a user's own template is kept. Without either
    // the database starts with an empty site folder.
    SiteFolders::SeedMoto();
    return QFileInfo(MotoSite()).isDir() ? Usr::F_ShOp(QStringLiteral("複写"), MotoSite(), site, true, false)
                                         : QDir().mkpath(site);
}

// Marks the placements reachable from nParent. A page may hang in several places or below itself,
// so visited ends the recursion at a page already walked. Called with 0 after the marks are
// cleared, it leaves boUse=0 on placements that cannot be reached from the top.
bool MarkTree(qint32 nParent, QSet<qint32>& visited)
{
    if (visited.contains(nParent))
        return true;
    visited.insert(nParent);
    zSvr& db = zSvr::inst();
    if (!exec(db, QStringLiteral("purge-mark"), QStringLiteral("Update tbTree Set boUse=1 Where noLfP=?"), {nParent}))
        return false;
    const zAry kids = db.R_Ary(QStringLiteral("Select noLfC From tbTree Where noLfP=? Order By inSrt"), {nParent});
    for (int r = 0; r < kids.count(); ++r)
        if (!MarkTree(kids(0, r).toInt(), visited))
            return false;
    return true;
}

bool PurgeDocs(QString& sMsg)
{
    sMsg.clear();
    zSvr& db = zSvr::inst();
    if (db.DbRead() || !db.D_Tran(0))
        return false;
    QSet<qint32> visited;
    // Unreachable placements go before MarkPlaced runs, so that pages held only by them can count
    // as unplaced.
    bool ok = exec(db, QStringLiteral("purge-clear"), QStringLiteral("Update tbTree Set boUse=0"))
        && MarkTree(0, visited)
        && exec(db, QStringLiteral("purge-tree"), QStringLiteral("Delete From tbTree Where boUse=0"))
        && !FailStep::failed(QStringLiteral("purge-use")) && zDocRow::MarkPlaced(db, false);
    const QVariantList cnt = ok ? db.R_Row(QStringLiteral("Select Count(*) From msDoc Where boUse=0")) : QVariantList();
    // Count(*) returns a row even when it counts nothing, so an empty result means the query
    // failed and not that there is nothing to purge.
    ok = ok && !cnt.isEmpty();
    const qint64 n = cnt.value(0).toLongLong();
    if (ok && n > 0)
        ok = backUpPurged(db) && !FailStep::failed(QStringLiteral("purge-delete")) && zDocRow::DeleteUnused(db)
            && exec(db, QStringLiteral("purge-delete"),
                    QStringLiteral("Delete From tbHtm Where noDoc Not in (Select noDoc From msDoc)"));
    // A failed commit is rolled back like a failed step.
    if (!ok || !db.D_Tran(1)) {
        db.D_Tran(2);
        sMsg = QStringLiteral("参照されていない文書の削除に失敗しました (何も削除していません)");
        return false;
    }
    if (n > 0)
        sMsg = Vb::toFullDigits(QString::number(n)) + QStringLiteral("件 削除しました\n")
            + WordCopy::Folder().chopped(1) + QStringLiteral(" にﾜｰﾄﾞ文書でBackUpしました");
    else
        sMsg = QStringLiteral("参照されていない文書はありませんでした");
    return true;
}

bool CompactDb(const QString& sDbPath, bool bKeep, QString& sErr)
{
    zSvr& db = zSvr::inst();
    db.D_Close();
    const QString compacted = TempBeside(sDbPath);
    const QString backup = BackupPath(sDbPath);
    bool ok = !FailStep::failed(QStringLiteral("compact-vacuum")) && vacuumInto(sDbPath, compacted);
    // QFile::copy does not overwrite, so an older backup has to go first. If the copy fails, the
    // original is not replaced.
    if (ok && bKeep) {
        // The original, as it was, stays as the backup.
        QFile::remove(backup);
        zSvrJournal::Settle(sDbPath);
        ok = QFile::copy(sDbPath, backup);
    }
    ok = ok && !FailStep::failed(QStringLiteral("compact-replace")) && replaceFile(compacted, sDbPath);
    if (ok && !bKeep)
        QFile::remove(backup);
    // After a successful rename this name no longer exists and nothing happens; after a failure it
    // clears the unused copy.
    QFile::remove(compacted);
    sErr = ok ? QString() : db.sErr();
    // The database was closed at the start, so it is opened again whether or not compacting
    // worked.
    db.D_StDcDb(sDbPath);
    return ok;
}

bool ClearAll()
{
    zSvr& db = zSvr::inst();
    if (!db.D_Tran(0))
        return false;
    if (!FailStep::failed(QStringLiteral("clear")) && zDocRow::DeleteAll(db)
        && exec(db, QStringLiteral("clear"), QStringLiteral("Delete From tbTree")) && db.D_Tran(1))
        return true;
    // Also reached when the commit itself fails, so the transaction does not stay open.
    db.D_Tran(2);
    return false;
}

bool ResetPub() { return exec(zSvr::inst(), QStringLiteral("reset-pub"), QStringLiteral("Update kaUsr Set HsPub=''")); }

} // namespace DbFiles
