#include "mainwin/WordCopy.h"

#include "core/zSvr.h"
#include "platform/base/Codec.h"
#include "core/shared/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace WordCopy {
namespace {
QString idText(double wkRnd) { return DbIdentity() + '\n' + QString::number(wkRnd, 'f', 0); }
QString idPath(qint32 nNo) { return Folder() + QString::number(nNo) + ".id"; }
}

QString Folder() { return gUsrFd + "Dbs/" + gDbNm + "_doc/"; }
QString Path(qint32 nNo) { return Folder() + QString::number(nNo) + ".docx"; }
QString DbIdentity() { return zSvr::inst().sSvr; }

void Stamp(qint32 nNo, double wkRnd)
{
    const QByteArray id = idText(wkRnd).toUtf8();
    // Unchanged on every later save of the page: no rewrite, no flush to disk.
    if (QFile f(idPath(nNo)); f.open(QIODevice::ReadOnly) && f.readAll() == id)
        return;
    QDir().mkpath(Folder());
    Codec::writeFileAtomic(idPath(nNo), id);
}

QString PathToWrite(qint32 nNo)
{
    QFile::remove(idPath(nNo));
    return Path(nNo);
}

bool Usable(qint32 nNo, QString& sTitle)
{
    sTitle.clear();
    const QFileInfo fi(Path(nNo));
    if (nNo <= 0 || !fi.isFile())
        return false;
    QVariant title, updated, rnd;
    if (!zSvr::inst().R_PAryB(QStringLiteral("Select szDoc, dyUdt, wkRnd From msDoc Where noDoc=?"), {nNo}, title,
                              updated, rnd))
        return false;
    QFile id(idPath(nNo));
    if (!id.open(QIODevice::ReadOnly) || QString::fromUtf8(id.readAll()) != idText(rnd.toDouble()))
        return false;
    const QDateTime when = zSvr::vDate(updated);
    if (title.toString().isEmpty() || !when.isValid() || when > fi.lastModified())
        return false;
    sTitle = title.toString();
    return true;
}

} // namespace WordCopy
