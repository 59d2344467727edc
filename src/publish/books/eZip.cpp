#include "publish/books/eZip.h"
#include "publish/books/eZipOut.h"
#include "platform/base/FailStep.h"
#include "publish/converter/PagePipe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <deque>
#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace eZip {

namespace {
bool isMimetype(const QString& sName) { return sName.toLower() == QLatin1String("mimetype"); }

// The package's entries in their order: a reader recognises the container by its
// first entry, whatever else lies beside it in the folder.
QStringList entryNames(const QDir& dir)
{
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
    return names;
}

// The files are read and deflated on worker threads a bounded number ahead of the
// writer, which takes them in the package's order: the book never lies whole in memory.
bool writeEntries(const QDir& dir, const QStringList& names, eZipOut& out)
{
    QThreadPool pool;
    pool.setMaxThreadCount(PagePipe::DefaultWorkers());
    const qsizetype ahead = 2 * qsizetype(pool.maxThreadCount()) + 2;
    std::deque<std::future<eZipOut::Entry>> jobs;
    qsizetype next = 0;
    bool ok = true;
    while (ok && (next < names.size() || !jobs.empty())) {
        for (; next < names.size() && qsizetype(jobs.size()) < ahead; ++next) {
            auto job = std::make_shared<std::packaged_task<eZipOut::Entry()>>(
                [path = dir.filePath(names[next]), name = names[next]] {
                    return eZipOut::Pack(path, name.toUtf8(), !isMimetype(name));
                });
            jobs.push_back(job->get_future());
            pool.start([job] { (*job)(); });
        }
        const eZipOut::Entry e = jobs.front().get();
        jobs.pop_front();
        ok = e.ok && !FailStep::failed(QStringLiteral("book-entry"))
            && (e.big ? out.AddFile(dir.filePath(QString::fromUtf8(e.name)), e.name, e.deflated) : out.Add(e));
    }
    pool.waitForDone();
    return ok;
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
    const QStringList names = entryNames(dir);
    if (names.isEmpty())
        return;
    // The earlier zip stays until the new one is whole in its place.
    const QString sTmp = sZip + QStringLiteral(".new~");
    QFile::remove(sTmp);
    bool ok = false;
    {
        eZipOut out(sTmp);
        ok = out.Open() && writeEntries(dir, names, out) && !FailStep::failed(QStringLiteral("book-write"))
            && out.Finish();
    }
    bOk = ok && settle(sTmp, sZip);
    if (!bOk)
        QFile::remove(sTmp);
}

} // namespace eZip
