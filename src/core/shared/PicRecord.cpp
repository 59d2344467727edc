/*
 * Keeps a fixed-length record as bytes and reads or patches its fields by offset. The constructor
 * fixes the length, and loading, replacing and patching all preserve it. The accessors do not
 * check offsets, so a caller has to pass fields that lie wholly inside the record.
 */
#include "core/shared/PicRecord.h"

#include "platform/base/Codec.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

PicRecord::PicRecord(int size) : m_b(size, '\0') { }

bool PicRecord::setBytes(const QByteArray& b)
{
    if (b.size() < m_b.size())
        return false;
    m_b = b.left(m_b.size());
    return true;
}

bool PicRecord::load(const QString& path, QString& err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("ﾊﾟﾗﾒﾀﾌｧｲﾙを読み込めません\n%1").arg(path);
        return false;
    }
    // Read into a local array first, so that a short file leaves the record as it was.
    const QByteArray b = f.read(m_b.size());
    if (b.size() < m_b.size()) {
        err = QStringLiteral("ﾊﾟﾗﾒﾀﾌｧｲﾙの長さが足りません(%1 ﾊﾞｲﾄ、必要 %2 ﾊﾞｲﾄ)\n%3")
                  .arg(b.size())
                  .arg(m_b.size())
                  .arg(path);
        return false;
    }
    m_b = b;
    return true;
}

bool PicRecord::save(const QString& path, QString& err) const
{
    // In place at offset 0: a longer file keeps its tail, a missing one is created.
    QFile f(path);
    // ReadWrite is what keeps the tail, as WriteOnly alone would truncate the file. The flush
    // brings a late write error into the result.
    const bool ok = f.open(QIODevice::ReadWrite) && f.seek(0) && f.write(m_b) == m_b.size() && f.flush();
    if (!ok)
        err = QStringLiteral("ﾊﾟﾗﾒﾀﾌｧｲﾙに書き込めません\n%1").arg(path);
    return ok;
}

QString PicRecord::TrimNul(const QString& s)
{
    // The second trim below takes the blanks that stood before the NUL: "ab", a blank, a NUL and
    // "x" give "ab".
    QString t = s.trimmed();
    const int p = int(t.indexOf(QChar(0)));
    if (p >= 0)
        t = t.left(p).trimmed();
    return t;
}

QString PicRecord::text(int off, int width) const { return TrimNul(Codec::fromSjis(m_b.mid(off, width))); }

bool PicRecord::fits(const QString& s, int width)
{
    const QByteArray b = Codec::toSjis(s);
    // The width counts bytes, not characters: 255 bytes hold 127 two-byte characters. A character
    // that CP932 lacks shows up because the text does not survive the way there and back.
    return b.size() <= width && Codec::fromSjis(b) == s;
}

bool PicRecord::setText(int off, int width, const QString& s)
{
    if (!fits(s, width))
        return false;
    QByteArray b = Codec::toSjis(s);
    // fits has ensured that the padding is not negative. Filling the whole width leaves nothing of
    // a longer earlier text.
    b.append(QByteArray(width - b.size(), ' '));
    m_b.replace(off, width, b);
    return true;
}

float PicRecord::single(int off) const
{
    // Offsets need not be aligned (PictureEditRequest has a float at 255), so the bytes are
    // assembled as an integer and its bits copied into the float.
    const quint32 u = qFromLittleEndian<quint32>(m_b.constData() + off);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void PicRecord::setSingle(int off, float v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    qToLittleEndian<quint32>(u, m_b.data() + off);
}

qint16 PicRecord::int16(int off) const { return qFromLittleEndian<qint16>(m_b.constData() + off); }

void PicRecord::setInt16(int off, qint16 v) { qToLittleEndian<qint16>(v, m_b.data() + off); }

qint32 PicRecord::int32(int off) const { return qFromLittleEndian<qint32>(m_b.constData() + off); }

void PicRecord::setInt32(int off, qint32 v) { qToLittleEndian<qint32>(v, m_b.data() + off); }
