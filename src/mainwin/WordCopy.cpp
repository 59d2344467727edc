#include "mainwin/WordCopy.h"

#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"
#include "platform/text/TxZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace WordCopy {
namespace {
QString idText(double wkRnd, qint64 rev)
{
    return DbIdentity() + '\n' + QString::number(wkRnd, 'f', 0) + '\n' + QString::number(rev);
}
QString idPath(qint32 nNo) { return Folder() + QString::number(nNo) + ".id"; }
QString pendingPath(qint32 nNo) { return Folder() + QString::number(nNo) + ".docx.new"; }

// A copy torn by a crash or damaged on the disk is not read: the page's reader
// passes over a part that fails its check (styles, pictures, links), and the
// page would go back into its row without it at the next save.
bool whole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    ptext::TxZipReader zip(f.readAll());
    QByteArray part;
    for (const QString& name : zip.names())
        if (!zip.read(name, part))
            return false;
    return zip.isOpen();
}
} // namespace

QString Folder() { return gUsrFd + "Dbs/" + gDbNm + "_doc/"; }
QString Path(qint32 nNo) { return Folder() + QString::number(nNo) + ".docx"; }
QString DbIdentity() { return zSvr::inst().sSvr; }

bool stampIs(qint32 nNo, const QByteArray& id)
{
    QFile f(idPath(nNo));
    return f.open(QIODevice::ReadOnly) && f.readAll() == id;
}

void writeStamp(qint32 nNo, const QByteArray& id)
{
    QDir().mkpath(Folder());
    // It changes at every save: unflushed, a stamp a crash takes back names an
    // earlier count than the row's, and the row is read instead of the copy.
    const Codec::SyncBatch unflushed(false);
    Codec::writeFileAtomic(idPath(nNo), id);
}

void Stamp(qint32 nNo, double wkRnd, qint64 rev)
{
    const QByteArray id = idText(wkRnd, rev).toUtf8();
    // Unchanged until the page is saved again: no rewrite.
    if (!stampIs(nNo, id))
        writeStamp(nNo, id);
}

QString PathToWrite(qint32 nNo) { return pendingPath(nNo); }

bool Commit(qint32 nNo, qint32 nWrittenAs, const QDateTime& when, double wkRnd, qint64 rev)
{
    const QString pending = pendingPath(nWrittenAs);
    if (!QFileInfo(pending).isFile())
        return false;
    // A stamp of another database or page goes before the copy changes hands,
    // so no moment pairs it with this text. A stamp found right is read once.
    const QByteArray id = idText(wkRnd, rev).toUtf8();
    const bool stamped = stampIs(nNo, id);
    if (!stamped)
        QFile::remove(idPath(nNo));
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(Path(nNo)).constData()) != 0) {
        QFile::remove(pending);
        return false;
    }
    if (QFile f(Path(nNo)); f.open(QIODevice::ReadWrite))
        f.setFileTime(when, QFileDevice::FileModificationTime);
    if (!stamped)
        writeStamp(nNo, id);
    return true;
}

void Discard(qint32 nWrittenAs) { QFile::remove(pendingPath(nWrittenAs)); }

bool Usable(qint32 nNo, QString& sTitle, QDateTime* udt, qint64* rev)
{
    sTitle.clear();
    const QFileInfo fi(Path(nNo));
    if (nNo <= 0 || !fi.isFile())
        return false;
    zSvr& db = zSvr::inst();
    QVariant title, updated, rnd, count;
    if (!db.R_PAryB(QStringLiteral("Select szDoc, dyUdt, wkRnd, ") + zDocRow::RevColumn(db)
                        + QStringLiteral(" From msDoc Where noDoc=?"),
                    {nNo}, title, updated, rnd, count))
        return false;
    // A save by another program in the same second as this copy was written
    // has the same date but another count: the copy is then not that version.
    QFile id(idPath(nNo));
    if (!id.open(QIODevice::ReadOnly) || QString::fromUtf8(id.readAll()) != idText(rnd.toDouble(), count.toLongLong()))
        return false;
    const QDateTime when = zSvr::vDate(updated);
    if (title.toString().isEmpty() || !when.isValid() || when > fi.lastModified() || !whole(fi.filePath()))
        return false;
    sTitle = title.toString();
    if (udt)
        *udt = when;
    if (rev)
        *rev = count.toLongLong();
    return true;
}

} // namespace WordCopy
