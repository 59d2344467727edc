#pragma once
// The pictures of a site's header. The figures are those the logo and title
// editor draws with; the shipped design's logo and a site's own title picture
// are drawn with them on the band of the shipped design.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace HeadPicture {
// Each figure is drawn on a full-colour copy of img (the depth is the user's to
// reduce): a line, a filled box, and a text whose top left is at `at`, in font f
// at half the picture's height (12 px at least).
QImage WithLine(const QImage& img, const QPoint& from, const QPoint& to, const QColor& c);
QImage WithBox(const QImage& img, const QRect& r, const QColor& c);
QImage WithText(const QImage& img, const QPoint& at, const QString& s, const QColor& c, QFont f);
// The shipped design's logo: "M" on a light box on the band, 48 x 48.
QImage Logo();
// A title picture for the shipped design: sTitle in white on the band, 360 x 48.
QImage Title(const QString& sTitle);

// Title(sTitle) as a PNG file that carries a mark of the drawing: the title it
// was drawn from and a digest of its pixels.
QByteArray TitlePng(const QString& sTitle);
// The title the picture in png was drawn from, when this program drew it and
// nobody changed it since: its mark, whose digest its pixels still match; or,
// for a picture without a mark (an earlier version drew none), the first of
// aMaybe whose drawing it is. False for any other picture: it is the user's.
bool DrawnFrom(const QByteArray& png, const QStringList& aMaybe, QString& sFrom);
// A title picture an earlier version shipped in the template site, which every
// site seeded from it copied: the demo's title, or an empty band before that.
bool ShippedEarlier(const QByteArray& png);
} // namespace HeadPicture
