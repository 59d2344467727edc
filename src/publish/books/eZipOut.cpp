#include "publish/books/eZipOut.h"

#include <functional>
#include <zlib.h>

namespace {
constexpr quint32 kDosDate = (1 << 5) | 2; // 2 January 1980: a fixed time, same content, same bytes
constexpr quint32 kMax32 = 0xffffffffu;
constexpr quint32 kFileMode = 0100644; // a plain file, read by all
constexpr qint64 kChunk = 256 << 10;
constexpr qsizetype kBuffer = 1 << 20; // written to the file in pieces of about this size

void le(QByteArray& b, quint64 v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// Names outside ASCII are flagged as UTF-8 for the readers that look; deflated
// data is marked as made at the strongest level.
quint32 flags(const QByteArray& name, bool bDeflated)
{
    quint32 f = bDeflated ? 0x0002 : 0;
    for (const char c : name)
        if (quint8(c) >= 0x80)
            return f | 0x0800;
    return f;
}

quint32 crcOf(quint32 crc, const char* p, qint64 n)
{
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(p), z_size_t(n)));
}

using Sink = std::function<bool(const char*, qsizetype)>;

// One deflate stream per thread, reset between entries: setting one up costs more
// than deflating a small page. The strongest level, as the packer always used.
class Deflate {
public:
    Deflate()
    {
        m_ready = deflateInit2(&m_z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflate()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    Deflate(const Deflate&) = delete;
    Deflate& operator=(const Deflate&) = delete;
    bool Start() { return m_ready && deflateReset(&m_z) == Z_OK; }
    // Deflates the next piece of the file (the last with bEnd), handing out what it makes.
    bool Feed(const char* p, qint64 n, bool bEnd, const Sink& sink)
    {
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
        m_z.avail_in = uInt(n);
        int r = Z_OK;
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(m_out);
            m_z.avail_out = sizeof m_out;
            r = deflate(&m_z, bEnd ? Z_FINISH : Z_NO_FLUSH);
            const qsizetype made = qsizetype(sizeof m_out - m_z.avail_out);
            if (r == Z_STREAM_ERROR || (made > 0 && !sink(m_out, made)))
                return false;
        } while (m_z.avail_out == 0);
        return !bEnd || r == Z_STREAM_END;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
    char m_out[64 << 10];
};

Deflate& threadDeflate()
{
    thread_local Deflate d;
    return d;
}
} // namespace

eZipOut::Entry eZipOut::Pack(const QString& sPath, const QByteArray& name, bool bDeflate)
{
    Entry e;
    e.name = name;
    QFile f(sPath);
    if (!f.open(QIODevice::ReadOnly))
        return e;
    if (f.size() > kWhole) {
        e.big = e.ok = true;
        e.deflated = bDeflate;
        return e;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return e;
    e.size = quint64(data.size());
    e.crc = crcOf(0, data.constData(), data.size());
    e.deflated = bDeflate;
    if (!e.deflated) {
        e.body = data;
        e.ok = true;
        return e;
    }
    Deflate& d = threadDeflate();
    e.ok = d.Start() && d.Feed(data.constData(), data.size(), true, [&e](const char* p, qsizetype n) {
        e.body.append(p, n);
        return true;
    });
    return e;
}

eZipOut::eZipOut(const QString& sPath) : m_file(sPath) { }

bool eZipOut::Open()
{
    m_buf.reserve(kBuffer + kWhole);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

QByteArray eZipOut::LocalHead(const QByteArray& name, const Head& h) const
{
    QByteArray b;
    le(b, 0x04034b50, 4);
    le(b, h.wide ? 45 : h.deflated ? 20 : 10, 2); // version needed: 64-bit records, deflate, or plain
    le(b, flags(name, h.deflated), 2);
    le(b, h.deflated ? 8 : 0, 2);
    le(b, 0, 2); // time
    le(b, kDosDate, 2);
    le(b, h.crc, 4);
    le(b, h.wide ? kMax32 : h.packed, 4);
    le(b, h.wide ? kMax32 : h.size, 4);
    le(b, quint64(name.size()), 2);
    le(b, h.wide ? 20 : 0, 2);
    b += name;
    if (h.wide) {
        le(b, 0x0001, 2);
        le(b, 16, 2);
        le(b, h.size, 8);
        le(b, h.packed, 8);
    }
    return b;
}

// The directory's record of an entry: a size or offset past 32 bits moves into
// the 64-bit extra field, in the order the format gives.
void eZipOut::Central(const QByteArray& name, const Head& h)
{
    const bool wideSize = h.wide || h.size >= kMax32, widePacked = h.wide || h.packed >= kMax32;
    const bool wideAt = h.offset >= kMax32;
    QByteArray extra;
    if (wideSize)
        le(extra, h.size, 8);
    if (widePacked)
        le(extra, h.packed, 8);
    if (wideAt)
        le(extra, h.offset, 8);
    QByteArray& b = m_dir;
    le(b, 0x02014b50, 4);
    le(b, (3 << 8) | 45, 2); // made on Unix, format 4.5
    le(b, !extra.isEmpty() ? 45 : h.deflated ? 20 : 10, 2);
    le(b, flags(name, h.deflated), 2);
    le(b, h.deflated ? 8 : 0, 2);
    le(b, 0, 2);
    le(b, kDosDate, 2);
    le(b, h.crc, 4);
    le(b, widePacked ? kMax32 : h.packed, 4);
    le(b, wideSize ? kMax32 : h.size, 4);
    le(b, quint64(name.size()), 2);
    le(b, extra.isEmpty() ? 0 : quint64(extra.size()) + 4, 2);
    le(b, 0, 2); // comment
    le(b, 0, 2); // disk
    le(b, 0, 2); // internal attributes
    le(b, quint64(kFileMode) << 16, 4);
    le(b, wideAt ? kMax32 : h.offset, 4);
    b += name;
    if (!extra.isEmpty()) {
        le(b, 0x0001, 2);
        le(b, quint64(extra.size()), 2);
        b += extra;
    }
    ++m_count;
}

bool eZipOut::Add(const Entry& e)
{
    Head h;
    h.crc = e.crc;
    h.size = e.size;
    h.packed = quint64(e.body.size());
    h.deflated = e.deflated;
    h.offset = m_pos;
    h.wide = h.size >= kMax32 || h.packed >= kMax32;
    const QByteArray head = LocalHead(e.name, h);
    Central(e.name, h);
    return Put(head.constData(), head.size()) && Put(e.body.constData(), e.body.size());
}

// The header goes out with the sizes still unknown and is written again once the
// data is behind it; the 64-bit fields are chosen from the largest size deflate can make.
bool eZipOut::AddFile(const QString& sPath, const QByteArray& name, bool bDeflate)
{
    QFile in(sPath);
    if (!in.open(QIODevice::ReadOnly) || !Flush())
        return false;
    Head h;
    h.size = quint64(in.size());
    h.deflated = bDeflate;
    h.offset = m_pos;
    h.wide = compressBound(uLong(h.size)) >= kMax32;
    const qsizetype headSize = LocalHead(name, h).size();
    m_pos += quint64(headSize);
    if (!m_file.seek(qint64(m_pos)))
        return false;
    Deflate& d = threadDeflate();
    bool ok = d.Start();
    const Sink sink = [this, &h](const char* p, qsizetype n) {
        h.packed += quint64(n);
        return Put(p, n);
    };
    quint64 read = 0;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    if (h.size == 0 && bDeflate)
        ok = ok && d.Feed(chunk.constData(), 0, true, sink);
    while (ok && read < h.size) {
        const qint64 n = in.read(chunk.data(), qint64(qMin<quint64>(kChunk, h.size - read)));
        if (n <= 0)
            return false;
        h.crc = crcOf(h.crc, chunk.constData(), n);
        read += quint64(n);
        ok = bDeflate ? d.Feed(chunk.constData(), n, read == h.size, sink) : sink(chunk.constData(), n);
    }
    if (!ok || read != h.size || !Flush())
        return false;
    const QByteArray head = LocalHead(name, h);
    if (head.size() != headSize || !m_file.seek(qint64(h.offset)) || m_file.write(head) != head.size()
        || !m_file.seek(qint64(m_pos)))
        return false;
    Central(name, h);
    return true;
}

void eZipOut::EndRecords(quint64 dirAt, quint64 dirSize)
{
    QByteArray b;
    const bool wide = m_count >= 0xffff || dirAt >= kMax32 || dirSize >= kMax32;
    if (wide) {
        const quint64 at = dirAt + dirSize;
        le(b, 0x06064b50, 4);
        le(b, 44, 8); // the record's size after this field
        le(b, (3 << 8) | 45, 2);
        le(b, 45, 2);
        le(b, 0, 4);
        le(b, 0, 4);
        le(b, m_count, 8);
        le(b, m_count, 8);
        le(b, dirSize, 8);
        le(b, dirAt, 8);
        le(b, 0x07064b50, 4);
        le(b, 0, 4);
        le(b, at, 8);
        le(b, 1, 4);
    }
    le(b, 0x06054b50, 4);
    le(b, 0, 2);
    le(b, 0, 2);
    le(b, qMin<quint64>(m_count, 0xffff), 2);
    le(b, qMin<quint64>(m_count, 0xffff), 2);
    le(b, qMin<quint64>(dirSize, kMax32), 4);
    le(b, qMin<quint64>(dirAt, kMax32), 4);
    le(b, 0, 2);
    m_buf += b;
    m_pos += quint64(b.size());
}

bool eZipOut::Finish()
{
    const quint64 dirAt = m_pos, dirSize = quint64(m_dir.size());
    if (!Put(m_dir.constData(), m_dir.size()))
        return false;
    m_dir.clear();
    EndRecords(dirAt, dirSize);
    const bool ok = Flush();
    m_file.close();
    return ok;
}

bool eZipOut::Put(const char* p, qsizetype n)
{
    m_buf.append(p, n);
    m_pos += quint64(n);
    return m_buf.size() < kBuffer || Flush();
}

bool eZipOut::Flush()
{
    if (!m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
        m_bad = true;
    m_buf.resize(0); // keeps its memory: growing it anew each time costs page faults
    return !m_bad;
}
