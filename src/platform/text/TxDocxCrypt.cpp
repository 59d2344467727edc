// Reader of encrypted office packages: the compound file around them and the
// agile encryption (AES with an iterated hash of the password) inside. Every
// size, count and chain comes from a hostile file, so each is checked.
#include "platform/text/TxDocxCrypt.h"
#include "platform/text/TxDocxDom.h"

#include <QCryptographicHash>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <optional>

namespace ptext::TxDocxCrypt {
namespace {

// Also what u32 gives for a read outside the data. It lies above the size of a real table, so a
// walk along a chain stops there.
constexpr quint32 kEnd = 0xFFFFFFFE;
// chain reserves a stream's declared size before it has read a byte; this limit bounds that
// allocation.
constexpr qint64 kMaxStream = 256ll << 20;
// The format's default password: what office programs encrypt a document with
// when its author gave none; they open such a file without asking.
const QString kDefaultPassword = QStringLiteral("VelvetSweatshop");
// The format allows at most this many hash rounds.
constexpr int kMaxSpinCount = 10'000'000;

// Reads little-endian on any machine: the bytes 04 00 04 00 give 0x00040004.
quint32 u32(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 4 > b.size())
        return kEnd;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 u16(const QByteArray& b, qint64 at)
{
    // Zero for a read outside the data. Callers refuse it or take it as an empty name: a sector
    // shift of 0, for one, is neither 9 nor 12.
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// A compound file (the container of older office documents): sectors chained
// through allocation tables, small streams in a mini stream of their own.
class Compound {
public:
    // Reads the tables and the directory at once. After a failure m_ok stays false and stream
    // finds nothing.
    explicit Compound(const QByteArray& file) : m_f(file) { m_ok = open(); }
    std::optional<QByteArray> stream(const QString& name) const;

private:
    struct Entry {
        QString name;
        int type;
        quint32 start;
        qint64 size;
    };
    bool open();
    // The header fills the place of one sector, hence the + 1: with a shift of 9, sector 0 starts
    // at 512 and sector 3 at 2048. The sum is made in 64 bits so that a huge sector number cannot
    // wrap round to a small offset.
    qint64 sectorOffset(quint32 s) const { return (qint64(s) + 1) << m_shift; }
    std::optional<QByteArray> chain(quint32 start, qint64 size, const QList<quint32>& table, const QByteArray& from,
                                    int unitShift, bool mini) const;
    QList<quint32> table(const QList<quint32>& sectors) const;

    // A reference, not a copy: the file's bytes must outlive this object.
    const QByteArray& m_f;
    bool m_ok = false;
    int m_shift = 9;
    quint32 m_cutoff = 4096;
    // Entry s of a table names the unit that follows unit s in its chain. m_fat links sectors of
    // the file, m_miniFat the 64-byte units of m_ministream.
    QList<quint32> m_fat, m_miniFat;
    QByteArray m_ministream;
    QList<Entry> m_entries;
};

// The entries of the allocation tables held in the given sectors.
QList<quint32> Compound::table(const QList<quint32>& sectors) const
{
    QList<quint32> t;
    const int per = (1 << m_shift) / 4;
    for (quint32 s : sectors) {
        const qint64 at = sectorOffset(s);
        // One sector outside the file voids the whole table. For m_fat this makes open fail; an
        // empty m_miniFat only makes the small streams unreadable.
        if (at + (1 << m_shift) > m_f.size())
            return {};
        for (int i = 0; i < per; ++i)
            t << u32(m_f, at + i * 4);
    }
    return t;
}

// A stream's bytes along its chain; a chain that loops, leaves the file or
// ends early gives nothing.
std::optional<QByteArray> Compound::chain(quint32 start, qint64 size, const QList<quint32>& tbl, const QByteArray& from,
                                          int unitShift, bool mini) const
{
    if (size < 0 || size > kMaxStream)
        return std::nullopt;
    const qint64 unit = qint64(1) << unitShift;
    QByteArray out;
    out.reserve(qsizetype(size));
    quint32 s = start;
    for (qint64 steps = 0; out.size() < size; ++steps) {
        // A chain without a loop visits each table entry at most once, so more steps than entries
        // prove a loop. The first test also catches end markers, which means that the chain ended
        // before size bytes were read.
        if (s >= quint32(tbl.size()) || steps > tbl.size())
            return std::nullopt;
        const qint64 at = mini ? qint64(s) * unit : sectorOffset(s);
        // The whole unit must be there, even when only part of the last one is used.
        if (at + unit > from.size())
            return std::nullopt;
        // The last unit is cut to what is missing: 100 bytes in units of 64 are copied as 64 and
        // then 36.
        out.append(from.constData() + at, qsizetype(std::min(unit, size - out.size())));
        s = tbl[s];
    }
    return out;
}

bool Compound::open()
{
    if (m_f.size() < 512 || !m_f.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return false;
    // Checked before anything is shifted by it: sectors are 512 or 4096 bytes, nothing else.
    m_shift = u16(m_f, 30);
    if (m_shift != 9 && m_shift != 12)
        return false;
    m_cutoff = u32(m_f, 56);
    // the allocation table's sectors: the first 109 in the header, the rest in a chain
    const quint32 fatCount = u32(m_f, 44);
    // A table cannot have more sectors than the file: 10240 bytes at a shift of 9 allow 20. This
    // bounds the loops that follow.
    if (fatCount > quint32(m_f.size() >> m_shift))
        return false;
    QList<quint32> fatSectors;
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors << u32(m_f, 76 + i * 4);
    quint32 difat = u32(m_f, 68);
    const int per = (1 << m_shift) / 4;
    // Each sector of this chain holds table sector numbers, with the next link in its last four
    // bytes. With 512-byte sectors and 200 table sectors, the header gives 109 and the first chain
    // sector the other 91 of its possible 127.
    for (int hops = 0; quint32(fatSectors.size()) < fatCount; ++hops) {
        const qint64 at = sectorOffset(difat);
        if (hops > int(fatCount) || difat >= kEnd || at + (1 << m_shift) > m_f.size())
            return false;
        for (int i = 0; i < per - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(m_f, at + i * 4);
        difat = u32(m_f, at + (per - 1) * 4);
    }
    m_fat = table(fatSectors);
    if (m_fat.isEmpty())
        return false;
    // the directory: a chain of 128-byte entries
    QByteArray d;
    // An end marker is larger than the table and ends the loop. steps ends a chain that runs in a
    // circle; what was gathered until then is still used.
    for (quint32 s = u32(m_f, 48), steps = 0; s < quint32(m_fat.size()) && steps <= quint32(m_fat.size());
         s = m_fat[s], ++steps) {
        const qint64 at = sectorOffset(s);
        if (at + (1 << m_shift) > m_f.size())
            return false;
        d.append(m_f.constData() + at, 1 << m_shift);
    }
    for (qint64 at = 0; at + 128 <= d.size(); at += 128) {
        // The stored length counts bytes and includes the closing zero: "EncryptionInfo" has 30,
        // and 30 / 2 - 1 gives its 14 characters. It is limited to the 64 bytes of the name field,
        // and a length of 0 must not become -1, which fromUtf16 takes as "read on to a zero".
        const int len = std::min<int>(u16(d, at + 64), 64);
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(d.constData() + at), std::max(0, len / 2 - 1));
        m_entries.append({name, uchar(d[at + 66]), u32(d, at + 116), qint64(u32(d, at + 120))});
    }
    // The first entry has to be the root, since its chain is read below as the mini stream.
    if (m_entries.isEmpty() || m_entries.first().type != 5)
        return false;
    // the mini stream lives in the root entry's sectors; its table in a chain of its own
    QList<quint32> miniFatSectors;
    for (quint32 s = u32(m_f, 60), steps = 0; s < quint32(m_fat.size()) && steps <= quint32(m_fat.size());
         s = m_fat[s], ++steps)
        miniFatSectors << s;
    m_miniFat = table(miniFatSectors);
    const Entry& root = m_entries.first();
    if (root.size > 0) {
        auto ms = chain(root.start, root.size, m_fat, m_f, m_shift, false);
        if (!ms)
            return false;
        m_ministream = *ms;
    }
    return true;
}

std::optional<QByteArray> Compound::stream(const QString& name) const
{
    if (!m_ok)
        return std::nullopt;
    for (const Entry& e : m_entries) {
        if (e.type != 2 || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The size alone decides where a stream lies: below the cutoff in 64-byte units (shift 6)
        // of the mini stream, otherwise in sectors of the file. Looking in the wrong place would
        // give other streams' bytes.
        if (e.size < m_cutoff)
            return chain(e.start, e.size, m_miniFat, m_ministream, 6, true);
        return chain(e.start, e.size, m_fat, m_f, m_shift, false);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- agile ----

struct KeyParams {
    QByteArray salt;
    QCryptographicHash::Algorithm hash = QCryptographicHash::Sha1;
    int blockSize = 16, keyBits = 128, spinCount = 0;
    QByteArray verifierInput, verifierHash, keyValue;
    // Stays false when the descriptor lacks the element, so a missing one is refused like an
    // unsuitable one.
    bool valid = false;
};

std::optional<QCryptographicHash::Algorithm> hashNamed(QStringView n)
{
    if (n == u"SHA1")
        return QCryptographicHash::Sha1;
    if (n == u"SHA256")
        return QCryptographicHash::Sha256;
    if (n == u"SHA384")
        return QCryptographicHash::Sha384;
    if (n == u"SHA512")
        return QCryptographicHash::Sha512;
    return std::nullopt;
}

// One element's cipher settings; false for anything but AES in CBC chaining.
bool readCipher(const XNode* n, KeyParams& k)
{
    const auto h = hashNamed(n->attr("hashAlgorithm"));
    if (!h)
        return false;
    k.hash = *h;
    k.salt = QByteArray::fromBase64(n->attr("saltValue").toLatin1());
    k.blockSize = n->attr("blockSize").toInt();
    k.keyBits = n->attr("keyBits").toInt();
    // A missing or unreadable number became 0 above and fails here. The block size has to be 16
    // because the vectors are cut to it and AES reads 16 bytes of them. A false return leaves k
    // partly filled, so callers must go by the result.
    return n->attr("cipherAlgorithm") == u"AES" && n->attr("cipherChaining") == u"ChainingModeCBC" && k.blockSize == 16
        && (k.keyBits == 128 || k.keyBits == 192 || k.keyBits == 256) && !k.salt.isEmpty();
}

// Compares without the namespace prefix: "p:encryptedKey" is cut after the colon. Without a colon
// indexOf gives -1, and the cut at 0 keeps the whole tag.
bool named(const XNode* n, QStringView local) { return QStringView(n->tag).sliced(n->tag.indexOf(':') + 1) == local; }

// The descriptor's data key and its password key encryptor. It comes before
// any password is asked for, so it is read under the reader's limits.
bool readDescriptor(const QByteArray& xml, KeyParams& data, KeyParams& password)
{
    XDom dom;
    if (!dom.parse(xml))
        return false;
    // The parent goes along because an encryptedKey counts only under a keyEncryptor whose address
    // names the password kind; keys locked in other ways are passed over.
    const std::function<void(const XNode*, const XNode*)> visit = [&](const XNode* n, const XNode* parent) {
        if (named(n, u"keyData")) {
            data.valid = readCipher(n, data);
        } else if (named(n, u"encryptedKey") && parent && named(parent, u"keyEncryptor")
                   && parent->attr("uri").endsWith(u"keyEncryptor/password")) {
            password.valid = readCipher(n, password);
            password.spinCount = n->attr("spinCount").toInt();
            password.verifierInput = QByteArray::fromBase64(n->attr("encryptedVerifierHashInput").toLatin1());
            password.verifierHash = QByteArray::fromBase64(n->attr("encryptedVerifierHashValue").toLatin1());
            password.keyValue = QByteArray::fromBase64(n->attr("encryptedKeyValue").toLatin1());
        }
        for (const XNode* k : n->kids())
            visit(k, n);
    };
    visit(dom.root, nullptr);
    // The spin count sets how many rounds secretKey runs, so it is limited before any hashing
    // starts.
    return data.valid && password.valid && password.spinCount >= 0 && password.spinCount <= kMaxSpinCount;
}

// Brings a hash to the length a key or vector needs: for a 32-byte key, a SHA-1 result of 20 bytes
// gets 12 fill bytes, and a SHA-512 result of 64 is cut in half.
QByteArray sized(QByteArray b, int n, char fill)
{
    if (b.size() < n)
        b.append(QByteArray(n - b.size(), fill));
    return b.left(n);
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

QByteArray aesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& in)
{
    // CBC without padding works on whole blocks only. Empty output is the sign of failure for the
    // callers.
    if (in.isEmpty() || in.size() % 16)
        return {};
    const EVP_CIPHER* c = key.size() == 32 ? EVP_aes_256_cbc()
        : key.size() == 24                 ? EVP_aes_192_cbc()
                                           : EVP_aes_128_cbc();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // One spare block, as OpenSSL may write up to a block more than it was given.
    QByteArray out(in.size() + 16, '\0');
    int n = 0, tail = 0;
    auto* o = reinterpret_cast<uchar*>(out.data());
    // Padding is switched off because the data is merely filled up to whole blocks and the callers
    // cut it to length. With padding on, the final step would take the last bytes for padding and
    // could fail.
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), c, nullptr, reinterpret_cast<const uchar*>(key.constData()),
                              reinterpret_cast<const uchar*>(iv.constData()))
            != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1
        || EVP_DecryptUpdate(ctx.get(), o, &n, reinterpret_cast<const uchar*>(in.constData()), int(in.size())) != 1
        || EVP_DecryptFinal_ex(ctx.get(), o + n, &tail) != 1)
        return {};
    out.resize(n + tail);
    return out;
}

// The secret key behind the password, when the password is the right one.
QByteArray secretKey(const KeyParams& k, const QString& password)
{
    QCryptographicHash h(k.hash);
    h.addData(k.salt);
    // The password goes in as UTF-16 without a closing zero, two bytes for each unit: 15
    // characters make 30 bytes.
    h.addData(QByteArrayView(reinterpret_cast<const char*>(password.utf16()), password.size() * 2));
    QByteArray x = h.result();
    for (int i = 0; i < k.spinCount; ++i) {
        h.reset();
        // The round number comes before the previous hash; the other order would give a different
        // key.
        h.addData(le32(quint32(i)));
        h.addData(x);
        x = h.result();
    }
    auto keyFor = [&](const char* block) {
        // The block value makes three different keys out of the one slow hash: for the verifier,
        // for its hash and for the data key.
        return sized(QCryptographicHash::hash(x + QByteArray::fromHex(block), k.hash), k.keyBits / 8, '\x36');
    };
    const QByteArray iv = sized(k.salt, k.blockSize, '\x36');
    const QByteArray input = aesCbcDecrypt(keyFor("fea7d2763b4b9e79"), iv, k.verifierInput);
    const QByteArray hash = aesCbcDecrypt(keyFor("d7aa0f6d3061344e"), iv, k.verifierHash);
    // The decrypted verifier is filled up to whole blocks, and only as many bytes as the salt has
    // belong to it.
    const QByteArray expected = QCryptographicHash::hash(input.left(k.salt.size()), k.hash);
    // The stored hash may be longer than the digest for the same reason: a 20-byte SHA-1 fills 32,
    // and just the first 20 are compared. An empty input is tested apart, since even nothing has a
    // hash.
    if (input.isEmpty() || hash.left(expected.size()) != expected)
        return {};
    return aesCbcDecrypt(keyFor("146e0be7abacd0d6"), iv, k.keyValue).left(k.keyBits / 8);
}

// The package: its size, then segments of 4096 bytes, each with its own vector.
QByteArray decryptPackage(const KeyParams& d, const QByteArray& key, const QByteArray& stream)
{
    if (stream.size() < 8)
        return {};
    const quint64 size = quint64(u32(stream, 0)) | quint64(u32(stream, 4)) << 32;
    // Tested before the memory is reserved: the content cannot be longer than what follows the 8
    // size bytes.
    if (size > quint64(stream.size() - 8))
        return {};
    QByteArray out;
    out.reserve(qsizetype(size));
    // For a size of 5000, the first segment gives 4096 bytes and the second 912 (904 filled up to
    // whole blocks). That makes 5008, and the end of the function cuts it to 5000.
    for (qint64 at = 8, i = 0; quint64(out.size()) < size; at += 4096, ++i) {
        const QByteArray seg = stream.mid(at, 4096);
        // The vector comes from the salt and the segment's number, counted from 0, so i must
        // advance together with at.
        const QByteArray iv = sized(QCryptographicHash::hash(d.salt + le32(quint32(i)), d.hash), d.blockSize, '\x36');
        // Bytes after the last whole block are dropped, because aesCbcDecrypt refuses a partial
        // one.
        const QByteArray plain = aesCbcDecrypt(key, iv, seg.left(seg.size() - seg.size() % 16));
        // This also ends the loop when the stream runs out before size is reached.
        if (plain.isEmpty())
            return {};
        out += plain;
    }
    return out.left(qsizetype(size));
}

} // namespace

bool isEncrypted(const QByteArray& file)
{
    // The length is given because the text holds zeros, at which it would otherwise end: 14
    // characters of two bytes make 28.
    static const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28);
    // A quick look at the bytes, without reading the directory. True does not promise that
    // openWithoutPassword can open the file.
    return file.startsWith("\xD0\xCF\x11\xE0") && file.contains(name);
}

QByteArray openWithoutPassword(const QByteArray& file)
{
    // Refers to file, which outlives it here.
    const Compound cf(file);
    const auto info = cf.stream(QStringLiteral("EncryptionInfo"));
    const auto stream = cf.stream(QStringLiteral("EncryptedPackage"));
    // version 4.4 is the agile encryption; the others need what this reader lacks
    if (!info || !stream || info->size() < 8 || u16(*info, 0) != 4 || u16(*info, 2) != 4)
        return {};
    KeyParams data, password;
    // The XML starts after 8 bytes, of which the first four are the version checked above.
    if (!readDescriptor(info->mid(8), data, password))
        return {};
    // Only the default password is tried. With any other the verifier does not match, and the
    // empty result tells the caller so.
    const QByteArray key = secretKey(password, kDefaultPassword);
    if (key.isEmpty())
        return {};
    // The password's settings only unlock the key; the package itself goes by the salt and hash of
    // keyData.
    return decryptPackage(data, key, *stream);
}

} // namespace ptext::TxDocxCrypt
