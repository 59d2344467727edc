/*
 * Draws the logo and title pictures of a site's header and tells whether a title PNG still is one
 * drawn here. The drawing functions each return a new picture, so Logo and Title chain them on a
 * filled band. TitlePng stores the title and a pixel digest as PNG text, which DrawnFrom reads
 * back; an unmarked picture is compared with fresh drawings instead.
 */
#include "publish/site/HeadPicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace HeadPicture {

namespace {
// The band of the shipped design's header (#dTop of navi-fx.css), its light
// menu colour, and the font both pictures are drawn in.
const QColor kBand(0x3f, 0x6f, 0x4f), kLight(0xe3, 0xea, 0xdf);
// Also the first test for unmarked pictures in DrawnFrom: with another size here, those drawn at
// 360 x 48 would no longer be recognised.
const QSize kTitleSize(360, 48);

// The mark of a title picture this program drew (PNG text chunks).
const QString kTitleKey = QStringLiteral("Mivory title"), kDigestKey = QStringLiteral("Mivory pixels");

QByteArray sha256(QByteArrayView b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); }

// Hashes pixels in one fixed format, so the depth a PNG was stored in and its text entries don't
// affect the result.
QByteArray digest(const QImage& img)
{
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    return sha256(QByteArrayView(rgb.constBits(), rgb.sizeInBytes()));
}

QFont boldFont()
{
    QFont f(QStringLiteral("IPAPGothic"));
    f.setBold(true);
    return f;
}
} // namespace

QImage WithLine(const QImage& img, const QPoint& from, const QPoint& to, const QColor& c)
{
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    p.setPen(QPen(c, 2));
    p.drawLine(from, to);
    return out;
}

QImage WithBox(const QImage& img, const QRect& r, const QColor& c)
{
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    QPainter(&out).fillRect(r, c);
    return out;
}

QImage WithText(const QImage& img, const QPoint& at, const QString& s, const QColor& c, QFont f)
{
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    p.setPen(c);
    f.setPixelSize(std::max(12, out.height() / 2));
    p.setFont(f);
    // drawText takes the baseline, so the ascent is added to make `at` the top left.
    p.drawText(at + QPoint(0, QFontMetrics(f).ascent()), s);
    return out;
}

QImage Logo()
{
    QImage logo(48, 48, QImage::Format_RGB32);
    logo.fill(kBand);
    logo = WithBox(logo, QRect(6, 6, 36, 36), kLight);
    return WithText(logo, QPoint(14, 10), QStringLiteral("M"), kBand, boldFont());
}

QImage Title(const QString& sTitle)
{
    QImage title(kTitleSize, QImage::Format_RGB32);
    title.fill(kBand);
    return WithText(title, QPoint(8, 10), sTitle, Qt::white, boldFont());
}

QByteArray TitlePng(const QString& sTitle)
{
    QImage img = Title(sTitle);
    img.setText(kTitleKey, sTitle);
    img.setText(kDigestKey, QString::fromLatin1(digest(img)));
    QByteArray png;
    QBuffer buf(&png);
    if (!buf.open(QIODevice::WriteOnly) || !img.save(&buf, "PNG"))
        return {};
    return png;
}

bool DrawnFrom(const QByteArray& png, const QStringList& aMaybe, QString& sFrom)
{
    QImage img;
    if (!img.loadFromData(png, "PNG"))
        return false;
    // An editor may keep the mark of a picture the user changed: the pixels tell.
    if (const QString sDigest = img.text(kDigestKey); !sDigest.isEmpty()) {
        // Set even when the digest then differs, so sFrom counts only if the result is true.
        sFrom = img.text(kTitleKey);
        return sDigest.toLatin1() == digest(img);
    }
    if (img.size() != kTitleSize)
        return false;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    // An empty title is skipped because its drawing is the bare band, which names no title.
    for (const QString& s : aMaybe)
        if (!s.isEmpty() && Title(s) == rgb) {
            sFrom = s;
            return true;
        }
    return false;
}

// Compares the hash of the file's bytes, not its pixels: the same picture saved anew with other
// bytes doesn't match. The list must stay in lower case, as toHex writes it.
bool ShippedEarlier(const QByteArray& png)
{
    static const QList<QByteArray> kShipped = {
        "d8447daf583345d297709ff1a2770a2051c6abe762e9eb66b0a1a137c4544feb", // "Mivory の見本サイト"
        "0a72789d65cac1f2b056d95476ef68d9427d579e69fd9e22adbf0f2c4197ace2", // the band alone
    };
    return kShipped.contains(sha256(png));
}

} // namespace HeadPicture
