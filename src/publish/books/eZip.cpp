#include "publish/books/eZip.h"
#include "publish/converter/OutSteps.h"

#include "platform/base/Codec.h"
#include "platform/text/TxZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace eZip {

namespace {
bool isMimetype(const QString& sName) { return sName.toLower() == QLatin1String("mimetype"); }

bool addFile(ptext::TxZipWriter& z, const QString& sPath, const QString& sName)
{
    QFile f(sPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    z.add(sName, f.readAll(), !isMimetype(sName));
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
    ptext::TxZipWriter z;
    int n = 0;
    // A reader recognises the container by its first entry, whatever else lies
    // beside it in the folder.
    QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    std::stable_partition(files.begin(), files.end(), isMimetype);
    for (const QString& f : files) {
        if (!addFile(z, dir.filePath(f), f))
            return;
        ++n;
    }
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        QStringList inner;
        QDirIterator it(dir.filePath(sub), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            inner << dir.relativeFilePath(it.next());
        inner.sort();
        for (const QString& rel : inner) {
            if (!addFile(z, dir.filePath(rel), rel))
                return;
            ++n;
        }
    }
    if (n == 0)
        return;
    bool ok = false;
    const QByteArray bytes = z.finish(&ok);
    // The earlier zip stays until the new one is whole in its place.
    bOk = ok && !OutSteps::failed(QStringLiteral("book-write")) && Codec::writeFileAtomic(sZip, bytes);
}

} // namespace eZip
