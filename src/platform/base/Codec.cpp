#include "platform/base/Codec.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <iconv.h>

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

QByteArray toSjis(const QString& s)
{
    return convert("CP932", "UTF-8", s.toUtf8(), QByteArray("?"), true);
}

QString fromSjis(const QByteArray& b)
{
    return QString::fromUtf8(convert("UTF-8", "CP932", b, QByteArray("\xEF\xBF\xBD"), false));
}

int sjisLength(const QString& s) { return int(toSjis(s).size()); }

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

bool writeFileAtomic(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool writeSjisFile(const QString& path, const QString& text, bool append)
{
    if (!append)
        return writeFileAtomic(path, toSjis(text));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray b = toSjis(text);
    return f.write(b) == b.size();
}

bool writeUtf8File(const QString& path, const QString& text, bool bom)
{
    return writeFileAtomic(path, bom ? toUtf8Bom(text) : text.toUtf8());
}

} // namespace Codec
