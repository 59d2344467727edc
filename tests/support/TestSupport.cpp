/*
 * Gives tests a private home folder, runs outside tools as child processes, and makes or damages
 * files byte by byte. What outlives a call is the environment and process globals set by
 * freshHome, and the FTP server, which belongs to the caller's QProcess. Helpers that can fail
 * mostly say so by their result, such as an empty array, a null text, 0, -1 or false, and leave it
 * to the caller to skip or fail.
 */
#include "TestSupport.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>

namespace TestSupport {

std::unique_ptr<QTemporaryDir> freshHome()
{
    auto dir = std::make_unique<QTemporaryDir>();
    const QString p = dir->path();
    qputenv("HOME", p.toUtf8());
    qputenv("XDG_DATA_HOME", (p + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (p + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (p + "/.cache").toUtf8());
    QDir().mkpath(p + "/.local/share");
    QDir().mkpath(p + "/.config");
    // Qt keeps the settings folder it found first: a file dialog saving its
    // state would make a home that has gone again.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, p + "/.config");
    // Test mode would send QStandardPaths to folders of its own instead of the XDG folders set
    // above.
    QStandardPaths::setTestModeEnabled(false);
    Globals::reset();
    Prompt::Script::Enable(true);
    Prompt::Script::Clear();
    return dir;
}

QString sourceDir() { return qEnvironmentVariable("MIVORY_SOURCE_DIR"); }

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int convert(QStringList args, const QString& path)
{
    args.last() = args.last().arg(path);
    QProcess p;
    p.start("/usr/bin/convert", args);
    // A failed wait alone does not tell a program that never started from a slow one, so the
    // process error decides on -1.
    if (!p.waitForFinished(kToolBoundMs) && p.error() == QProcess::FailedToStart)
        return -1;
    return p.exitCode();
}

// The script binds port 0, so the system picks a free port, and then prints the number it got.
// That line is both the result and the sign that the server is bound.
int startFtpServer(QProcess& server, const QString& root, const QString& user, const QString& password)
{
    if (QProcess::execute("/usr/bin/python3", {"-c", "import pyftpdlib"}) != 0)
        return 0;
    server.setProgram("/usr/bin/python3");
    server.setArguments({"-c",
                         "import sys\n"
                         "from pyftpdlib.authorizers import DummyAuthorizer\n"
                         "from pyftpdlib.handlers import FTPHandler\n"
                         "from pyftpdlib.servers import FTPServer\n"
                         "a = DummyAuthorizer()\n"
                         "if sys.argv[2]: a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elradfmw')\n"
                         "else: a.add_anonymous(sys.argv[1], perm='elradfmw')\n"
                         "FTPHandler.authorizer = a\n"
                         "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                         "print(s.socket.getsockname()[1], flush=True)\n"
                         "s.serve_forever()\n",
                         root, user, password});
    server.start();
    if (!server.waitForReadyRead(kToolBoundMs))
        return 0;
    return QString::fromUtf8(server.readLine()).trimmed().toInt();
}

QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : type + data) {
        // A plain char may be signed: without the cast a byte from 0x80 up would be sign-extended
        // and flip the upper bits of c as well.
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    // The length counts the data alone, so an IEND chunk has length 0 and takes 12 bytes in all.
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(~c);
}

QByteArray oneBitPng(quint32 w, quint32 h)
{
    // A row is a filter byte 0 and its pixels padded to whole bytes: w = 10 gives (10 + 7) / 8 = 2
    // bytes, 3 with the filter byte.
    const QByteArray row = '\0' + QByteArray(int((w + 7) / 8), char(0xFF));
    const QByteArray zlib = qCompress(row.repeated(int(h)), 9).mid(4); // without Qt's length prefix
    // The sizes are spelled out because the end of IHDR holds zero bytes, at which a plain C
    // string would stop.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + pngChunk("IHDR", bigEndian32(w) + bigEndian32(h) + QByteArray("\x01\0\0\0\0", 5)) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", {});
}

QByteArray warnedJpeg(const QString& how, int w, int h)
{
    QImage q(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 255);
    }
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    if (!q.save(&buf, "JPEG", 90))
        return {};
    if (how == "cut")
        return jpeg.left(jpeg.size() * 2 / 3);
    const QByteArray packet = "http://ns.adobe.com/xap/1.0/" + QByteArray(1, '\0')
        + "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
          "<rdf:RDF><unclosed></x:xmpmeta><?xpacket end='w'?>";
    // The segment length counts its own two bytes but not the marker, high byte first: a 300-byte
    // packet gives 302, written as 0x01 0x2E.
    const int length = int(packet.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    return jpeg.insert(2, app1 + packet);
}

bool overwriteSqlitePages(const QString& path, PagesAt at)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = f.read(28);
    if (head.size() < 28)
        return false;
    const int ps = (uchar(head[16]) << 8) | uchar(head[17]);
    const qint64 pages = f.size() / ps;
    // From 9 pages up, both places stay inside the file and clear of page 0 with its header: for 9
    // pages, Middle overwrites 4 to 6 and Tail 6 to 8, counted from 0.
    if (pages <= 8)
        return false;
    const qint64 first = at == PagesAt::Middle ? pages / 2 : pages - 3;
    for (qint64 k = first; k < first + 3; ++k) {
        f.seek(k * ps);
        f.write(QByteArray(ps, char(0xAB)));
    }
    return true;
}

QString toolOutput(const QString& program, const QStringList& args)
{
    QProcess x;
    x.start(program, args);
    if (!x.waitForStarted() || !x.waitForFinished(kEventBoundMs)) {
        x.kill();
        x.waitForFinished();
        return {};
    }
    const QString out = QString::fromUtf8(x.readAllStandardOutput()).trimmed();
    // A tool that succeeds without printing gives an empty but non-null text, since null means
    // failure.
    return x.exitCode() == 0 ? (out.isNull() ? QString("") : out) : QString();
}

QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> out;
    for (const QString& d : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = readFile("/proc/" + d + "/stat");
        // pid (name) state ppid ...: the name may hold blanks, so read after its ')'.
        const QList<QByteArray> f = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // For "42 (a b) S 7 ..." f starts with "S" and "7", so f[1] is the parent. An unreadable
        // stat, as of a process that has just ended, splits into one empty field and is passed
        // over.
        if (f.size() > 1 && f[1].toLongLong() == parent)
            out << d.toLongLong();
    }
    return out;
}
} // namespace TestSupport
