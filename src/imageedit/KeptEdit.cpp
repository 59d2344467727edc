#include "imageedit/KeptEdit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace KeptEdit {
namespace {
constexpr char kPicture[] = "Unsaved.png";
constexpr char kPart[] = ".part-"; // a keep being written, by its process
constexpr char kHeld[] = ".held-"; // a keep claimed, by its process: ".held-<pid>-<stamp>"
constexpr char kProfile[] = ".profile-"; // a metadata block beside the picture
constexpr char kEarlierStamp[] = "00000000000000-0"; // an earlier version's keep, older than any

QString root(const QString& sWk) { return sWk + "Unsaved/"; }
qint64 ownPid() { return QCoreApplication::applicationPid(); }
bool running(qint64 pid) { return pid == ownPid() || QFileInfo::exists(QString("/proc/%1").arg(pid)); }

// The process whose part or hold a folder is (0 for a keep no one holds), and
// the keep's own name.
qint64 holder(const QString& sub, QString* stamp = nullptr)
{
    for (const char* kind : {kPart, kHeld})
        if (sub.startsWith(QLatin1String(kind))) {
            const QString rest = sub.mid(int(qstrlen(kind)));
            if (stamp)
                *stamp = rest.section('-', 1);
            return rest.section('-', 0, 0).toLongLong();
        }
    if (stamp)
        *stamp = sub;
    return 0;
}

// A keep a process left half written when it was killed: its process is gone.
void clearLeftParts(const QDir& dir)
{
    for (const QString& sub : dir.entryList({QString(kPart) + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const qint64 pid = holder(sub);
        if (pid > 0 && !running(pid))
            QDir(dir.filePath(sub)).removeRecursively();
    }
}

// The earlier version's keep, moved into a hold of ours with its companion.
QString claimEarlier(const QString& sPng)
{
    const QDir dir(root(QFileInfo(sPng).path() + "/"));
    const QString held = dir.filePath(kHeld + QString::number(ownPid()) + "-" + kEarlierStamp);
    if (!QDir().mkpath(held))
        return {};
    if (!QFile::rename(sPng, held + "/" + kPicture)) {
        QDir(held).removeRecursively();
        return {};
    }
    const QString info = sPng.left(sPng.lastIndexOf('.')) + ".txt";
    QFile::rename(info, held + "/Unsaved.txt");
    return held + "/" + kPicture;
}
} // namespace

QString Keep(const QString& sWk, const std::function<bool(const QString&)>& write)
{
    const QDir dir(root(sWk));
    const qint64 pid = ownPid();
    const QString part = dir.filePath(kPart + QString::number(pid));
    QDir(part).removeRecursively(); // this process's own, from a keep that failed
    if (!QDir().mkpath(part))
        return {};
    if (!write(part + "/" + kPicture)) {
        QDir(part).removeRecursively();
        return {};
    }
    // Named by the time, so that the keeps are offered in the order they were made;
    // a keep made in the same millisecond takes the next free name.
    const QString stamp = QString("%1-%2").arg(QDateTime::currentMSecsSinceEpoch(), 14, 10, QChar('0')).arg(pid);
    QString place = dir.filePath(stamp);
    for (int n = 1; QFileInfo::exists(place); ++n)
        place = dir.filePath(stamp + QString("-%1").arg(n, 4, 10, QChar('0')));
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
    QList<QPair<QString, QString>> byStamp;
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QString stamp;
        const qint64 pid = holder(sub, &stamp);
        if (sub.startsWith(QLatin1String(kPart)) || (pid > 0 && running(pid)))
            continue; // being written, or held by a program that runs
        if (QFileInfo(dir.filePath(sub) + "/" + kPicture).isFile())
            byStamp << qMakePair(stamp, dir.filePath(sub) + "/" + kPicture);
    }
    std::sort(byStamp.begin(), byStamp.end());
    for (const auto& k : byStamp)
        kept << k.second;
    return kept;
}

QString Claim(const QString& sPng)
{
    const QFileInfo fi(sPng);
    const QString folder = fi.path();
    if (QFileInfo(folder).dir().dirName() != QLatin1String("Unsaved"))
        return claimEarlier(sPng);
    QString stamp;
    holder(QFileInfo(folder).fileName(), &stamp);
    const QString held = QFileInfo(folder).path() + "/" + kHeld + QString::number(ownPid()) + "-" + stamp;
    // The rename is the claim: of two programs only one finds the folder there.
    return QDir().rename(folder, held) ? held + "/" + kPicture : QString();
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

QString ProfileFile(const QString& sPng, const QString& name)
{
    // A name comes from the picture's file: only a plain word names a file of ours.
    static const QRegularExpression plain("^[A-Za-z0-9_-]{1,32}$");
    if (!plain.match(name).hasMatch())
        return {};
    return sPng.left(sPng.lastIndexOf('.')) + kProfile + name;
}

QMap<QString, QByteArray> Profiles(const QString& sPng)
{
    QMap<QString, QByteArray> all;
    const QFileInfo fi(sPng);
    const QString prefix = fi.completeBaseName() + kProfile;
    for (const QFileInfo& f : fi.dir().entryInfoList({prefix + "*"}, QDir::Files)) {
        QFile in(f.filePath());
        if (in.open(QIODevice::ReadOnly))
            all.insert(f.fileName().mid(prefix.size()), in.readAll());
    }
    return all;
}

Origin Mark(const QString& file)
{
    const QFileInfo fi(file);
    if (file.isEmpty() || !fi.isFile())
        return {};
    return {fi.size(), fi.lastModified().toMSecsSinceEpoch(), {}};
}

namespace {
QByteArray digestOf(const QString& file)
{
    QFile in(file);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !h.addData(&in))
        return {};
    return h.result().toHex();
}
} // namespace

Origin Sealed(const QString& file, const Origin& o)
{
    if (o.size < 0 || !o.digest.isEmpty())
        return o;
    const Origin now = Mark(file);
    if (now.size != o.size || now.modified != o.modified)
        return o; // changed already: its bytes are not those the edit began from
    Origin sealed = o;
    sealed.digest = digestOf(file);
    return sealed;
}

bool Unchanged(const QString& file, const Origin& o)
{
    if (!QFileInfo::exists(file))
        return true; // nothing there to overwrite
    const Origin now = Mark(file);
    if (o.size < 0 || now.size != o.size)
        return false;
    // The bytes decide where they were read: a copy may keep or lose the date alone.
    if (!o.digest.isEmpty())
        return digestOf(file) == o.digest;
    return now.modified == o.modified;
}
} // namespace KeptEdit
