/*
 * Turns an 8-bit palette image into the bytes of a GIF file. Encode checks the image and its
 * colour table, writes the header, palette and image descriptor, and hands the pixels to lzw,
 * which packs its codes through BitOut. Save writes a file only when Encode returned bytes.
 */
#include "sitetools/SiteGif.h"

#include "platform/base/Codec.h"

#include <QFile>
#include <unordered_map>

namespace {

// Low byte first, as GIF stores its numbers: 900 (0x0384) goes out as 84 03.
void put16(QByteArray& b, int v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

// Variable-length codes packed from the low bit, cut into sub-blocks of at most
// 255 bytes.
class BitOut {
public:
    explicit BitOut(QByteArray& out) : m_out(out) { }
    void put(int code, int size)
    {
        // Fewer than 8 bits are left from the last call and a code has at most 12, so 32 bits are
        // enough.
        m_acc |= quint32(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            byte(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void finish()
    {
        // The last bits go out as a byte filled up with zeros.
        if (m_bits > 0)
            byte(char(m_acc & 0xFF));
        flush();
        m_out += char(0); // block terminator
    }

private:
    void byte(char c)
    {
        m_block += c;
        if (m_block.size() == 255)
            flush();
    }
    void flush()
    {
        if (m_block.isEmpty())
            return;
        m_out += char(m_block.size());
        m_out += m_block;
        m_block.clear();
    }
    QByteArray& m_out;
    QByteArray m_block;
    quint32 m_acc = 0;
    int m_bits = 0;
};

void lzw(const QImage& img, int minCode, QByteArray& out)
{
    // Pixels 1, 1, 1 with minCode 2 give clear (4), 1 (the pair 1, 1 becomes code 6), 6 and the
    // end code 5.
    const int clear = 1 << minCode, eoi = clear + 1;
    std::unordered_map<int, int> dict; // (prefix code << 8 | pixel) -> code
    int codeSize = minCode + 1, maxCode = eoi;
    BitOut bits(out);
    bits.put(clear, codeSize);
    int cur = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const int px = line[x];
            if (cur < 0) {
                cur = px;
                continue;
            }
            const auto it = dict.find(cur << 8 | px);
            if (it != dict.end()) {
                cur = it->second;
                continue;
            }
            bits.put(cur, codeSize);
            dict.emplace(cur << 8 | px, ++maxCode);
            // With 3 bits the width grows when code 8 is entered. A reader's table runs one entry
            // behind, so it widens at the same point of the stream.
            if (maxCode >= (1 << codeSize))
                ++codeSize;
            // 4095 is the last code that fits 12 bits. The clear code still goes out at that
            // width; only then does the width start over.
            if (maxCode == 4095) { // the table is full: start afresh
                bits.put(clear, codeSize);
                dict.clear();
                codeSize = minCode + 1;
                maxCode = eoi;
            }
            cur = px;
        }
    }
    if (cur >= 0)
        bits.put(cur, codeSize);
    bits.put(eoi, codeSize);
    bits.finish();
}

} // namespace

namespace SiteGif {

QByteArray Encode(const QImage& img, int transparent)
{
    if (img.format() != QImage::Format_Indexed8 || img.width() < 1 || img.height() < 1 || img.width() > 0xFFFF
        || img.height() > 0xFFFF)
        return {};
    QList<QRgb> table = img.colorTable();
    if (table.isEmpty() || table.size() > 256)
        return {};
    // 5 colours give 3 bits, and the table is later filled up to 8 entries; 1 or 2 colours give 1
    // bit.
    int bitsPerPx = 1;
    while ((1 << bitsPerPx) < table.size())
        ++bitsPerPx;
    // A pixel beyond the table would point at no colour.
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            if (line[x] >= table.size())
                return {};
    }
    while (table.size() < (1 << bitsPerPx))
        table << qRgb(0, 0, 0);

    QByteArray b("GIF89a");
    put16(b, img.width());
    put16(b, img.height());
    b += char(0x80 | 0x70 | (bitsPerPx - 1)); // global table, 8-bit colour resolution
    b += char(0); // background index
    b += char(0); // square pixels
    for (const QRgb c : table) {
        b += char(qRed(c));
        b += char(qGreen(c));
        b += char(qBlue(c));
    }
    if (transparent >= 0 && transparent < table.size()) {
        // The length is given because the block holds zero bytes, which would end a plain string.
        b += QByteArray("\x21\xF9\x04\x01\x00\x00", 6);
        b += char(transparent);
        b += char(0);
    }
    b += char(0x2C);
    put16(b, 0);
    put16(b, 0);
    put16(b, img.width());
    put16(b, img.height());
    b += char(0); // no local table, not interlaced
    // GIF wants at least 2 here, even for a two-colour image.
    const int minCode = std::max(2, bitsPerPx);
    b += char(minCode);
    lzw(img, minCode, b);
    b += char(0x3B);
    return b;
}

bool Save(const QImage& indexed, const QString& path, int transparent)
{
    const QByteArray b = Encode(indexed, transparent);
    if (b.isEmpty())
        return false;
    return Codec::writeFileAtomic(path, b);
}

} // namespace SiteGif
