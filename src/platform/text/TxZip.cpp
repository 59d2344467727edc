#include "platform/text/TxZip.h"

#include <zip.h>
#include <zlib.h>

namespace ptext {

// A name added again replaces the earlier entry in its place.
void TxZipWriter::add(const QString& name, const QByteArray& data, bool compress)
{
    if (const auto it = m_index.constFind(name); it != m_index.cend()) {
        m_entries[*it] = {name, data, compress};
        return;
    }
    m_index.insert(name, int(m_entries.size()));
    m_entries.append({name, data, compress});
}

namespace {
void put16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// One deflate stream per thread, reset between entries: setting a stream up
// costs far more than compressing the small parts of a page.
class Deflater {
public:
    Deflater() { m_ready = deflateInit2(&m_z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    bool compress(const QByteArray& in, QByteArray& out)
    {
        if (!m_ready || deflateReset(&m_z) != Z_OK)
            return false;
        out.resize(qsizetype(deflateBound(&m_z, uLong(in.size()))));
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        m_z.avail_in = uInt(in.size());
        m_z.next_out = reinterpret_cast<Bytef*>(out.data());
        m_z.avail_out = uInt(out.size());
        if (deflate(&m_z, Z_FINISH) != Z_STREAM_END)
            return false;
        out.resize(qsizetype(m_z.total_out));
        return true;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

constexpr quint32 kDosDate = (1 << 5) | 2; // 2 January 1980: a fixed time, same content, same bytes
constexpr quint32 kUtf8Names = 0x0800;
} // namespace

QByteArray TxZipWriter::finish(bool* ok) const
{
    if (ok)
        *ok = false;
    // The package format without its 64-bit extension: the writer's callers stay
    // far below these sizes (see TxDocx.h).
    if (m_entries.size() >= 0xffff)
        return {};
    thread_local Deflater deflater;
    QByteArray out, dir, packed;
    for (const Entry& e : m_entries) {
        const QByteArray name = e.name.toUtf8();
        if (e.data.size() >= 0x7fffffff || name.size() >= 0xffff)
            return {};
        const quint32 crc = quint32(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        bool deflated = false;
        if (e.compress && !e.data.isEmpty()) {
            if (!deflater.compress(e.data, packed))
                return {};
            deflated = packed.size() < e.data.size();
        }
        const QByteArray& body = deflated ? packed : e.data;
        const quint32 offset = quint32(out.size());
        if (qint64(out.size()) + body.size() + name.size() + 30 >= 0xffffffffll)
            return {};
        auto common = [&](QByteArray& b) {
            put16(b, 20); // version needed: 2.0
            put16(b, kUtf8Names);
            put16(b, deflated ? 8 : 0);
            put16(b, 0);
            put16(b, kDosDate);
            put32(b, crc);
            put32(b, quint32(body.size()));
            put32(b, quint32(e.data.size()));
            put16(b, quint32(name.size()));
            put16(b, 0); // no extra field
        };
        put32(out, 0x04034b50);
        common(out);
        out += name;
        out += body;
        put32(dir, 0x02014b50);
        put16(dir, 20); // made by: version 2.0
        common(dir);
        put16(dir, 0); // comment
        put16(dir, 0); // disk
        put16(dir, 0); // internal attributes
        put32(dir, 0); // external attributes
        put32(dir, offset);
        dir += name;
    }
    const quint32 dirOffset = quint32(out.size());
    out += dir;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(m_entries.size()));
    put16(out, quint32(m_entries.size()));
    put32(out, quint32(dir.size()));
    put32(out, dirOffset);
    put16(out, 0);
    if (ok)
        *ok = true;
    return out;
}

TxZipReader::TxZipReader(const QByteArray& package, qint64 maxEntry, qint64 maxTotal)
    : m_data(package), m_maxEntry(maxEntry), m_budget(maxTotal)
{
    if (m_data.size() < 22) {
        m_error = "not a zip package";
        return;
    }
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &err);
    if (!src)
        return;
    m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!m_zip) {
        zip_source_free(src);
        m_error = QString::fromUtf8(zip_error_strerror(&err));
    } else if (zip_get_num_entries(m_zip, 0) > 20000) {
        zip_close(m_zip);
        m_zip = nullptr;
        m_error = "too many entries";
    }
    zip_error_fini(&err);
}

TxZipReader::~TxZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

// The entry of that name, in any case where the exact one is missing. Only the
// exact lookup is through libzip's table; the other compares every name, which
// a package of many parts must not pay at each of them.
qint64 TxZipReader::locate(const QString& name) const
{
    if (!m_zip)
        return -1;
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t exact = zip_name_locate(m_zip, utf8.constData(), 0);
    return exact >= 0 ? exact : zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
}

bool TxZipReader::contains(const QString& name) const { return locate(name) >= 0; }

qint64 TxZipReader::unpackedSize(const QString& name) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    const qint64 idx = locate(name);
    if (idx < 0 || zip_stat_index(m_zip, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return qint64(st.size);
}

QStringList TxZipReader::names() const
{
    QStringList out;
    if (!m_zip)
        return out;
    zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* nm = zip_get_name(m_zip, zip_uint64_t(i), 0))
            out << QString::fromUtf8(nm);
    return out;
}

bool TxZipReader::read(const QString& name, QByteArray& out)
{
    out.clear();
    if (!m_zip)
        return false;
    const qint64 idx = locate(name);
    if (idx < 0) {
        m_error = "missing " + name;
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(idx), 0, &st) != 0)
        return false;
    qint64 cap = std::min(m_maxEntry, m_budget);
    if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > cap) {
        m_error = "entry too large: " + name;
        return false;
    }
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(idx), 0);
    if (!f) {
        m_error = "cannot open " + name;
        return false;
    }
    // never trust the stated size: read at most the cap and one byte more; the
    // stated size only makes room at once for what an honest entry holds
    if (st.valid & ZIP_STAT_SIZE)
        out.reserve(qsizetype(std::min<qint64>(qint64(st.size), cap) + 1));
    char buf[65536];
    bool good = true;
    for (;;) {
        zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            good = false;
            break;
        }
        if (n == 0)
            break;
        out.append(buf, int(n));
        if (out.size() > cap) {
            good = false;
            m_error = "entry too large: " + name;
            break;
        }
    }
    zip_fclose(f);
    if (!good) {
        out.clear();
        return false;
    }
    m_budget -= out.size();
    return true;
}

} // namespace ptext
