#include "imageedit/KeptEdit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace KeptEdit {
namespace {
constexpr char kPicture[] = "Unsaved.png";
constexpr char kPart[] = ".part-"; // a keep being written, by its process

QString root(const QString& sWk) { return sWk + "Unsaved/"; }

// A keep a process left half written when it was killed: its process is gone.
void clearLeftParts(const QDir& dir)
{
    for (const QString& sub : dir.entryList({QString(kPart) + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const qint64 pid = sub.mid(int(qstrlen(kPart))).toLongLong();
        if (pid > 0 && pid != QCoreApplication::applicationPid() && !QFileInfo::exists(QString("/proc/%1").arg(pid)))
            QDir(dir.filePath(sub)).removeRecursively();
    }
}
} // namespace

QString Keep(const QString& sWk, const std::function<bool(const QString&)>& write)
{
    const QDir dir(root(sWk));
    const qint64 pid = QCoreApplication::applicationPid();
    const QString part = dir.filePath(kPart + QString::number(pid));
    QDir(part).removeRecursively(); // this process's own, from a keep that failed
    if (!QDir().mkpath(part))
        return {};
    if (!write(part + "/" + kPicture)) {
        QDir(part).removeRecursively();
        return {};
    }
    // Named by the time, so that the keeps are offered in the order they were made.
    const QString stamp = QString("%1-%2").arg(QDateTime::currentMSecsSinceEpoch(), 14, 10, QChar('0')).arg(pid);
    QString place = dir.filePath(stamp);
    for (int n = 1; QFileInfo::exists(place); ++n)
        place = dir.filePath(stamp + "-" + QString::number(n));
    if (!QDir().rename(part, place)) {
        QDir(part).removeRecursively();
        return {};
    }
    return place + "/" + kPicture;
}

QStringList All(const QString& sWk)
{
    QStringList kept;
    if (QFileInfo(sWk + kPicture).isFile())
        kept << sWk + kPicture; // an earlier version's
    const QDir dir(root(sWk));
    clearLeftParts(dir);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo(dir.filePath(sub) + "/" + kPicture).isFile())
            kept << dir.filePath(sub) + "/" + kPicture;
    return kept;
}

void Drop(const QString& sPng)
{
    const QFileInfo fi(sPng);
    if (QFileInfo(fi.path()).dir().dirName() == QLatin1String("Unsaved")) {
        QDir(fi.path()).removeRecursively(); // a keep's own folder
        return;
    }
    // An earlier version's picture and companion, beside other work files.
    QFile::remove(sPng);
    QFile::remove(sPng.left(sPng.lastIndexOf('.')) + ".txt");
}
} // namespace KeptEdit
