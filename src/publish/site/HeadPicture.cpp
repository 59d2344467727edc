#include "publish/site/HeadPicture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace HeadPicture {

namespace {
// The band of the shipped design's header (#dTop of navi-fx.css), its light
// menu colour, and the font both pictures are drawn in.
const QColor kBand(0x3f, 0x6f, 0x4f), kLight(0xe3, 0xea, 0xdf);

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
    QImage title(360, 48, QImage::Format_RGB32);
    title.fill(kBand);
    return WithText(title, QPoint(8, 10), sTitle, Qt::white, boldFont());
}

} // namespace HeadPicture
