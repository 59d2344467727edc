#include "publish/books/eZip.h"
#include "publish/converter/OutSteps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace eZip {

namespace {
bool isMimetype(const QString& sName) { return sName.toLower() == QLatin1String("mimetype"); }

constexpr zip_uint16_t kDosDate = (1 << 5) | 2; // 2 January 1980: a fixed time, same content, same bytes

// The entry reads its file only when the package is written, one file at a
// time: the book never lies whole in memory.
bool addFile(zip_t* z, const QString& sPath, const QString& sName)
{
    const QByteArray path = QFile::encodeName(sPath), name = sName.toUtf8();
    zip_source_t* s = zip_source_file(z, path.constData(), 0, -1);
    if (!s)
        return false;
    const zip_int64_t i = zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        zip_source_free(s);
        return false;
    }
    const zip_uint64_t u = zip_uint64_t(i);
    return zip_file_set_dostime(z, u, 0, kDosDate, 0) == 0
        && zip_set_file_compression(z, u, isMimetype(sName) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
}

// The package reaches the disk before it takes the old one's place.
bool settle(const QString& sTmp, const QString& sZip)
{
    const QByteArray tmp = QFile::encodeName(sTmp), dst = QFile::encodeName(sZip);
    const int fd = ::open(tmp.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced || ::rename(tmp.constData(), dst.constData()) != 0)
        return false;
    const int dir = ::open(QFile::encodeName(QFileInfo(sZip).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
} // namespace

void ZipFld(QString& sFd, const QString& sZip, bool& bOk)
{
    bOk = false;
    if (sFd.endsWith('/'))
        sFd.chop(1);
    const QDir dir(sFd);
    if (sFd.isEmpty() || !dir.exists())
        return;
    // A reader recognises the container by its first entry, whatever else lies
    // beside it in the folder.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    std::stable_partition(names.begin(), names.end(), isMimetype);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        QStringList inner;
        QDirIterator it(dir.filePath(sub), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            inner << dir.relativeFilePath(it.next());
        inner.sort();
        names += inner;
    }
    if (names.isEmpty())
        return;
    // The earlier zip stays until the new one is whole in its place.
    const QString sTmp = sZip + QStringLiteral(".new~");
    QFile::remove(sTmp);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(sTmp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return;
    for (const QString& n : names)
        if (!addFile(z, dir.filePath(n), n)) {
            zip_discard(z);
            return;
        }
    if (OutSteps::failed(QStringLiteral("book-write"))) {
        zip_discard(z);
        return;
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        QFile::remove(sTmp);
        return;
    }
    bOk = settle(sTmp, sZip);
    if (!bOk)
        QFile::remove(sTmp);
}

} // namespace eZip
