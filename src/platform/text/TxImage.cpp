/*
 * Checks picture bytes against the engine's limits before use, decodes and encodes them through
 * Qt, and carries a picture's settings in a text format. Size queries and decoding both go through
 * one bounded reader, so empty or oversized bytes end there with an empty result. File loading
 * relies on the size query to reject what is not a picture. The two format converters mirror each
 * other property by property, so a setting added to one must be added to the other.
 */
#include "platform/text/TxImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

namespace ptext::TxImage {

// Both limits apply: 16384 by 8192 is exactly kMaxPixels and passes, while 16384 by 8193 fails
// although each side is allowed. A null image's 0 by 0 size fails too.
static bool sizeOk(const QSize& s)
{
    return s.isValid() && !s.isEmpty() && s.width() <= kMaxSide && s.height() <= kMaxSide
        && qint64(s.width()) * s.height() <= kMaxPixels;
}

// Gives what read makes of a reader over the bytes; empty or oversized bytes
// give an empty result unread.
template<class R, class Read> static R withReader(const QByteArray& bytes, Read read)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return {};
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf);
    return read(r);
}

QSize pixelSize(const QByteArray& bytes)
{
    // The size the reader reports before decoding is preferred, as it spares the decoding.
    return withReader<QSize>(bytes, [&](QImageReader& r) {
        QSize s = r.size();
        if (!s.isValid()) {
            // some readers only know the size after decoding
            QImage img = decode(bytes);
            s = img.size();
        }
        return sizeOk(s) ? s : QSize();
    });
}

QImage decode(const QByteArray& bytes)
{
    return withReader<QImage>(bytes, [](QImageReader& r) {
        QSize s = r.size();
        // An unknown size passes here, because some readers report one only after decoding; the
        // check on the decoded image then covers it.
        if (s.isValid() && !sizeOk(s))
            return QImage();
        QImage img = r.read();
        return sizeOk(img.size()) ? img : QImage();
    });
}

QString formatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return "png";
    if (bytes.startsWith("\xFF\xD8"))
        return "jpeg";
    if (bytes.startsWith("GIF8"))
        return "gif";
    if (bytes.startsWith("BM"))
        return "bmp";
    // Only bytes without one of the signatures above reach Qt's detection, which gives an empty
    // name for an unknown format.
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QImageReader::imageFormat(&buf));
}

QString extensionOf(const QString& format)
{
    if (format == "jpeg" || format == "jpg")
        return "jpg";
    if (format.isEmpty())
        return "png";
    return format;
}

QByteArray readFile(const QString& path, QString* error)
{
    QFile f(path);
    // The size is tested before readAll, so an oversized file is never loaded into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("画像ファイルを読み込めません: %1").arg(path);
        return {};
    }
    QByteArray b = f.readAll();
    if (pixelSize(b).isEmpty()) {
        if (error)
            *error = QStringLiteral("画像ファイルを読み込めません: %1").arg(path);
        return {};
    }
    return b;
}

QByteArray encode(const QImage& img, const char* format, int quality)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setQuality(quality);
    QImage src = img;
    // JPEG stores no alpha, so transparent pixels are blended onto white first.
    if (qstrcmp(format, "jpeg") == 0 && src.hasAlphaChannel()) {
        QImage flat(src.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The loop reads each pixel as a QRgb with unmultiplied colours, which ARGB32 guarantees
        // whatever the source format.
        src = src.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < src.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            QRgb* d = reinterpret_cast<QRgb*>(flat.scanLine(y));
            for (int x = 0; x < src.width(); ++x) {
                int a = qAlpha(s[x]);
                // For example, c = 100 with a = 51 gives (5100 + 52020) / 255 = 224; a = 0 gives
                // white and a = 255 keeps c.
                auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                d[x] = qRgb(mix(qRed(s[x])), mix(qGreen(s[x])), mix(qBlue(s[x])));
            }
        }
        src = flat;
    }
    if (!w.write(src))
        return {};
    return out;
}

QTextImageFormat toFormat(const TxPicture& p)
{
    QTextImageFormat f;
    // The name is also the resource key: TxPaged registers picture 7 under "pic:7", so the two
    // spellings must agree.
    f.setName(QStringLiteral("pic:%1").arg(p.id));
    f.setWidth(twToPx(p.widthTw));
    f.setHeight(twToPx(p.heightTw));
    f.setProperty(TxProp::PicId, p.id);
    f.setProperty(TxProp::PicMode, p.positionMode);
    f.setProperty(TxProp::PicFlow, p.textFlow);
    f.setProperty(TxProp::PicAlign, p.align);
    f.setProperty(TxProp::PicGapL, p.gapL);
    f.setProperty(TxProp::PicGapT, p.gapT);
    f.setProperty(TxProp::PicGapR, p.gapR);
    f.setProperty(TxProp::PicGapB, p.gapB);
    f.setProperty(TxProp::PicInsert, p.insertSetting);
    f.setProperty(TxProp::PicHtml, p.htmlFormat);
    f.setProperty(TxProp::PicSave, p.saveMode);
    f.setProperty(TxProp::PicFile, p.fileName);
    // Kept beside the pixel size so that fromFormat gets the exact values back without converting
    // from pixels.
    f.setProperty(TxProp::PicWidthTw, p.widthTw);
    f.setProperty(TxProp::PicHeightTw, p.heightTw);
    return f;
}

TxPicture fromFormat(const QTextImageFormat& f)
{
    TxPicture p;
    p.id = f.intProperty(TxProp::PicId);
    p.widthTw = f.intProperty(TxProp::PicWidthTw);
    p.heightTw = f.intProperty(TxProp::PicHeightTw);
    p.positionMode = f.intProperty(TxProp::PicMode);
    p.textFlow = f.intProperty(TxProp::PicFlow);
    p.align = f.intProperty(TxProp::PicAlign);
    p.gapL = f.intProperty(TxProp::PicGapL);
    p.gapT = f.intProperty(TxProp::PicGapT);
    p.gapR = f.intProperty(TxProp::PicGapR);
    p.gapB = f.intProperty(TxProp::PicGapB);
    p.insertSetting = f.intProperty(TxProp::PicInsert);
    p.htmlFormat = f.intProperty(TxProp::PicHtml);
    // An absent property reads as 0 elsewhere in this function; here it must give 1, hence the
    // explicit test.
    p.saveMode = f.hasProperty(TxProp::PicSave) ? f.intProperty(TxProp::PicSave) : 1;
    p.fileName = f.stringProperty(TxProp::PicFile);
    return p;
}

} // namespace ptext::TxImage
