/*
 * Paints the icons in code instead of loading image files. icon() finds the drawing function for a
 * key in table(), render() runs it on a transparent pixmap at 16 and 32 pixels, and the finished
 * icon is cached. The drawing functions work on a painter whose pen and brush carry over from step
 * to step, so the order of calls matters. The cache has no lock and QPixmap belongs to the GUI
 * thread, so icons have to be asked for there.
 */
#include "tree/uTrXImg.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <initializer_list>

namespace uTrXImg {
namespace {

// Every picture is drawn on a 16-unit grid and scaled, so the icon carries a
// sharp 16 and 32 pixel form.
using Draw = void (*)(QPainter&);

const QColor kLine(70, 70, 70);
const QColor kPaper(255, 255, 255);
const QColor kFolder(240, 200, 80);
const QColor kFolderDark(200, 150, 40);

// A closed outline through the points, drawn with the line colour and filled;
// the pen and brush stay set for what the caller draws next.
void outline(QPainter& p, std::initializer_list<QPointF> pts, const QColor& line, const QColor& fill)
{
    QPainterPath s;
    // The list needs at least one point; closeSubpath draws the edge from the last back to it.
    s.moveTo(*pts.begin());
    for (auto it = pts.begin() + 1; it != pts.end(); ++it)
        s.lineTo(*it);
    s.closeSubpath();
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawPath(s);
}

void page(QPainter& p)
{
    outline(p, {{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}}, kLine, kPaper);
    p.drawPolyline(QPolygonF({QPointF(10, 1.5), QPointF(10, 4.5), QPointF(13, 4.5)}));
    p.setPen(QPen(QColor(120, 140, 190), 1));
    // Half coordinates keep lines sharp: at 16 pixels a pen of 1 on y 6.5 covers 6 to 7, one full
    // row, and at 32 it covers 12 to 14.
    for (double y : {6.5, 8.5, 10.5, 12.5})
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void folderBack(QPainter& p)
{
    outline(p, {{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}, kFolderDark,
            kFolder.darker(110));
}

void folderClosed(QPainter& p)
{
    folderBack(p);
    // The front leaves the back's tab and upper strip visible and takes over its edge pen.
    p.setBrush(kFolder);
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

// Painted from back to front: the paper reaches down to 10.5, and the front flap from 7.5 hides
// its lower part.
void folderOpen(QPainter& p)
{
    folderBack(p);
    p.setPen(QPen(kLine, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 4.5, 9, 6));
    outline(p, {{0.5, 7.5}, {12.5, 7.5}, {15.5, 7.5}, {13, 13.5}, {1.5, 13.5}}, kFolderDark, kFolder.lighter(110));
}

void calendar(QPainter& p)
{
    p.setPen(QPen(kLine, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 13, 12));
    p.setBrush(QColor(200, 50, 50));
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    // The columns start at 3, 6, 9 and 12 and the rows at 7, 9.4 and 11.8; the last cell ends at
    // 13.6 by 13.2, inside the frame.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.drawRect(QRectF(3 + c * 3, 7 + r * 2.4, 1.6, 1.4));
    // The rings need a pen again, since the cells were drawn without one.
    p.setPen(QPen(kLine, 1));
    p.drawLine(QPointF(4.5, 1), QPointF(4.5, 3.5));
    p.drawLine(QPointF(11.5, 1), QPointF(11.5, 3.5));
}

void tagShape(QPainter& p, const QColor& fill)
{
    outline(p, {{1.5, 5.5}, {9.5, 5.5}, {14.5, 9}, {9.5, 12.5}, {1.5, 12.5}}, QColor(40, 110, 60), fill);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(10.5, 9), 1.2, 1.2);
}

void tagClosed(QPainter& p) { tagShape(p, QColor(110, 190, 120)); }

void tagOpen(QPainter& p)
{
    tagShape(p, QColor(180, 230, 185));
    // The string of the tag drops down to the children shown below it.
    p.setPen(QPen(QColor(40, 110, 60), 1));
    p.drawLine(QPointF(4.5, 12.5), QPointF(4.5, 15.5));
    p.drawLine(QPointF(4.5, 15.5), QPointF(8, 15.5));
}

void treeTab(QPainter& p)
{
    // The connecting lines come first so that the boxes cover their ends.
    p.setPen(QPen(kLine, 1));
    p.drawLine(QPointF(4.5, 5), QPointF(4.5, 12.5));
    p.drawLine(QPointF(4.5, 8.5), QPointF(9, 8.5));
    p.drawLine(QPointF(4.5, 12.5), QPointF(9, 12.5));
    p.setBrush(QColor(90, 130, 200));
    p.drawRect(QRectF(1.5, 1.5, 6, 4));
    p.setBrush(kFolder);
    p.drawRect(QRectF(8.5, 6.5, 6, 4));
    p.drawRect(QRectF(8.5, 10.5, 6, 4));
}

void findTab(QPainter& p)
{
    p.setPen(QPen(kLine, 1.5));
    p.setBrush(QColor(210, 230, 250));
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.setPen(QPen(QColor(120, 80, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
}

void clockTab(QPainter& p)
{
    p.setPen(QPen(kLine, 1));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void titlePage(QPainter& p)
{
    page(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 150));
    p.drawRect(QRectF(4.5, 3, 5, 2.5));
}

void webPage(QPainter& p)
{
    p.setPen(QPen(QColor(30, 90, 160), 1));
    p.setBrush(QColor(170, 210, 245));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 3, 6.5);
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
}

// The shortcut arrow of a link placement.
void linkMark(QPainter& p)
{
    // The white box covers the lower left corner of the picture, so the arrow stands out on a
    // folder or a calendar alike.
    p.setPen(QPen(kLine, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(0.5, 9.5, 6, 6));
    p.setPen(QPen(QColor(20, 90, 200), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(2, 14), QPointF(5, 11));
    p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(5, 11), QPointF(5, 13)}));
}

// A link picture differs by the mark alone, so a node and its link share one function.
struct Pic {
    Draw draw;
    bool link;
};

const QHash<QString, Pic>& table()
{
    static const QHash<QString, Pic> t = {
        {"ndlef", {page, false}},        {"lklef", {page, true}},        {"ndcls", {folderClosed, false}},
        {"lkcls", {folderClosed, true}}, {"ndopn", {folderOpen, false}}, {"lkopn", {folderOpen, true}},
        {"tgcls", {tagClosed, false}},   {"tgopn", {tagOpen, false}},    {"ndcod", {calendar, false}},
        {"lkcod", {calendar, true}},     {"tree", {treeTab, false}},     {"find", {findTab, false}},
        {"rireki", {clockTab, false}},   {"title", {titlePage, false}},  {"ndweb", {webPage, false}},
    };
    return t;
}

QPixmap render(const Pic& pic, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it is cleared before the painter starts.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    pic.draw(p);
    if (pic.link)
        linkMark(p);
    return pm;
}

} // namespace

QIcon icon(const QString& key)
{
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    const auto pic = table().constFind(key);
    // An unknown key gives a null icon and is not cached.
    if (pic == table().cend())
        return QIcon();
    QIcon ic;
    ic.addPixmap(render(*pic, 16));
    ic.addPixmap(render(*pic, 32));
    cache.insert(key, ic);
    return ic;
}

// Has to be kept equal to the keys of table() by hand; a name listed only here would give a null
// icon.
QStringList keys()
{
    return {"ndlef", "lklef", "ndcls", "lkcls", "ndopn",  "lkopn", "tgcls", "tgopn",
            "ndcod", "lkcod", "tree",  "find",  "rireki", "title", "ndweb"};
}

} // namespace uTrXImg
