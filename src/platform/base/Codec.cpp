#include "platform/base/Codec.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts with iconv, replacing what cannot be converted: each bad input unit is
// skipped (one UTF-8 character or one byte) and the replacement is written instead.
QByteArray convert(const char* to, const char* from, const QByteArray& in, const QByteArray& replacement,
                   bool inputIsUtf8)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        return QByteArray();
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    char* inp = const_cast<char*>(in.constData());
    size_t inLeft = size_t(in.size());
    char buf[4096];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, int(outp - buf));
        if (r != (size_t)-1)
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip one unit of input and put the replacement.
        size_t skip = 1;
        if (inputIsUtf8) {
            unsigned char c = static_cast<unsigned char>(*inp);
            skip = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (skip > inLeft)
                skip = inLeft;
        }
        inp += skip;
        inLeft -= skip;
        out.append(replacement);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outp = buf;
    size_t outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    out.append(buf, int(outp - buf));
    iconv_close(cd);
    return out;
}

} // namespace

namespace Codec {

QByteArray toSjis(const QString& s) { return convert("CP932", "UTF-8", s.toUtf8(), QByteArray("?"), true); }

QString fromSjis(const QByteArray& b)
{
    return QString::fromUtf8(convert("UTF-8", "CP932", b, QByteArray("\xEF\xBF\xBD"), false));
}

QByteArray toUtf8Bom(const QString& s) { return QByteArray("\xEF\xBB\xBF") + s.toUtf8(); }

QString fromUtf8(const QByteArray& b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    return QString::fromUtf8(b);
}

static bool readAll(const QString& path, QByteArray& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    out = f.readAll();
    return true;
}

bool readSjisFile(const QString& path, QString& out)
{
    QByteArray b;
    out.clear();
    if (!readAll(path, b))
        return false;
    out = fromSjis(b);
    return true;
}

bool readUtf8File(const QString& path, QString& out)
{
    QByteArray b;
    out.clear();
    if (!readAll(path, b))
        return false;
    out = fromUtf8(b);
    return true;
}

namespace {

thread_local Codec::SyncBatch* tBatch = nullptr;

// A new file beside the target; O_EXCL so that no other file is ever reused, and
// the usual creation mode so that the umask decides as for any new file.
int createBeside(const QByteArray& target, QByteArray& tmp)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        tmp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16) + ".tmp";
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Flushes what the path names (a file, or with O_DIRECTORY a folder) to the disk.
void syncPath(const QByteArray& path, int flags = 0)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The rename itself reaches the disk only with its folder.
void syncFolder(const QByteArray& target)
{
    syncPath(QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath()), O_DIRECTORY);
}

// Whether the regular file described by st holds exactly these bytes.
bool holds(const QByteArray& target, const struct stat& st, const QByteArray& bytes)
{
    if (!S_ISREG(st.st_mode) || st.st_size != bytes.size())
        return false;
    QFile f(QFile::decodeName(target));
    return f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && f.read(bytes.size() + 1) == bytes;
}

WriteResult writeFile(const QString& path, const QByteArray& bytes, bool bKeepSame)
{
    // A link is followed, so that the file it names is replaced and the link stays.
    // One look at the name serves the link, the folder and the mode to keep.
    QByteArray target = QFile::encodeName(path);
    struct stat st;
    bool bOld = ::lstat(target.constData(), &st) == 0;
    if (bOld && S_ISLNK(st.st_mode)) {
        target = QFile::encodeName(QFileInfo(path).symLinkTarget());
        bOld = ::stat(target.constData(), &st) == 0;
    }
    if (bOld && S_ISDIR(st.st_mode))
        return WriteResult::CannotCreate;
    // The kept file takes this write's date all the same: the recent-pages list
    // compares it with the page's change date to tell what still needs publishing.
    if (bOld && bKeepSame && holds(target, st, bytes) && ::utimensat(AT_FDCWD, target.constData(), nullptr, 0) == 0) {
        // Whatever an earlier run left unflushed reaches the disk now, as a new file would.
        if (tBatch)
            tBatch->note(target);
        else
            syncPath(target);
        return WriteResult::Written;
    }
    QByteArray tmp;
    const int fd = createBeside(target, tmp);
    if (fd < 0)
        return WriteResult::CannotCreate;
    if (bOld)
        ::fchmod(fd, st.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && (tBatch || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.constData(), target.constData()) != 0) {
        ::unlink(tmp.constData());
        return WriteResult::CannotWrite;
    }
    if (tBatch)
        tBatch->note(target);
    else
        syncFolder(target);
    return WriteResult::Written;
}

} // namespace

WriteResult writeFileChecked(const QString& path, const QByteArray& bytes) { return writeFile(path, bytes, false); }

bool writeFileIfChanged(const QString& path, const QByteArray& bytes)
{
    return writeFile(path, bytes, true) == WriteResult::Written;
}

SyncBatch::SyncBatch(bool bFlush) : m_outer(tBatch), m_flush(bFlush) { tBatch = this; }

SyncBatch::~SyncBatch()
{
    finish();
    tBatch = m_outer;
}

void SyncBatch::note(const QByteArray& target)
{
    if (!m_flush)
        return;
    // Files come many to a folder: a folder seen before is on a file system noted.
    const qsizetype cut = target.lastIndexOf('/');
    const QByteArray dir = cut > 0 ? target.left(cut) : QByteArray();
    if (!dir.isEmpty() && m_seen.contains(dir))
        return;
    struct stat st;
    if (::stat(target.constData(), &st) != 0)
        return;
    if (!dir.isEmpty())
        m_seen.insert(dir);
    if (m_devices.contains(quint64(st.st_dev)))
        return;
    m_devices << quint64(st.st_dev);
    m_folders << QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
}

bool SyncBatch::finish()
{
    bool ok = true;
    for (const QByteArray& dir : std::as_const(m_folders)) {
        const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = fd >= 0 && ::syncfs(fd) == 0 && ok;
        if (fd >= 0)
            ::close(fd);
    }
    m_folders.clear();
    m_devices.clear();
    m_seen.clear();
    return ok;
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes)
{
    return writeFileChecked(path, bytes) == WriteResult::Written;
}

bool writeSjisFile(const QString& path, const QString& text, bool append)
{
    if (!append)
        return writeFileAtomic(path, toSjis(text));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray b = toSjis(text);
    // The buffered bytes meet a full disk only at the flush.
    return f.write(b) == b.size() && f.flush();
}

bool writeUtf8File(const QString& path, const QString& text, bool bom)
{
    return writeFileAtomic(path, bom ? toUtf8Bom(text) : text.toUtf8());
}

} // namespace Codec
