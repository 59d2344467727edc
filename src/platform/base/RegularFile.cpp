#include "platform/base/RegularFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

// Reads the opened file to its end; TooLarge as soon as it passes the bound.
Result readAll(int fd, QByteArray& buf, qint64 maxBytes)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Result::Failed;
        if (n == 0)
            return Result::Read;
        if (buf.size() + n > maxBytes)
            return Result::TooLarge;
        buf.append(chunk, n);
    }
}

} // namespace

// The name is looked at before the open, and what was opened again after it:
// the open does not wait, so a FIFO put under the name in between is only
// opened, never read.
Result read(const QString& path, QByteArray& out, qint64 maxBytes)
{
    out.clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat st { };
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Result::Missing : Result::Failed;
    if (!S_ISREG(st.st_mode))
        return Result::NotRegular;
    if (st.st_size > maxBytes)
        return Result::TooLarge;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? Result::Missing : Result::Failed;
    QByteArray buf;
    Result r = Result::Read;
    if (::fstat(fd, &st) != 0)
        r = Result::Failed;
    else if (!S_ISREG(st.st_mode))
        r = Result::NotRegular;
    else
        r = readAll(fd, buf, maxBytes);
    ::close(fd);
    if (r == Result::Read)
        out = buf;
    return r;
}

} // namespace RegularFile
