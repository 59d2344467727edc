/*
 * Answers questions about the machine and its screen, and fits window rectangles into the desktop
 * work area. GtWkArea has to run before FitWkArea: it stores the area in globals, in twips, and
 * FitWkArea only compares against them.
 */
#include "core/shared/Usr.h"

#include "core/shared/Globals.h"
#include "core/shared/Vb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QScreen>

namespace Usr {

QString GtPcNm() { return QHostInfo::localHostName(); }

QString ExeName(const QString& exePath)
{
    QString n = QFileInfo(exePath).completeBaseName();
    // "Tool_DV" becomes "Tool"; the comparison ignores case.
    if (n.right(3).compare("_dv", Qt::CaseInsensitive) == 0)
        n.chop(3);
    const QString app = QCoreApplication::applicationName();
    if (n.compare(app, Qt::CaseInsensitive) == 0)
        n = app;
    return n;
}

double TwipsPerPixelX()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // A missing screen counts as 96 dpi, and so does a dpi of 0 below, which keeps the division
    // valid. 144 dpi gives 10 twips per pixel.
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

double TwipsPerPixelY()
{
    QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

void GtWkArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen the four globals keep their former values.
    if (!s)
        return;
    const QRect r = s->availableGeometry();
    const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
    gWkWd = Vb::toInt32(r.width() * tx);
    gWkLf = Vb::toInt32(r.left() * tx);
    gWkHi = Vb::toInt32(r.height() * ty);
    gWkTp = Vb::toInt32(r.top() * ty);
}

// A rectangle that sticks out goes to the left or top edge instead of just far enough back. In an
// area from 0 to 28800, left 20000 and width 10000 end at 30000, so left becomes 0 and the width
// stays. The sums are 64-bit so that large values cannot overflow.
void FitWkArea(qint32& left, qint32& top, qint32& width, qint32& height)
{
    if (left < gWkLf)
        left = gWkLf;
    if (top < gWkTp)
        top = gWkTp;
    // Compared with the work area's edges, so that a panel on the left or top does
    // not push windows that fit.
    if (qint64(left) + width > qint64(gWkLf) + gWkWd) {
        left = gWkLf;
        if (width > gWkWd)
            width = gWkWd;
    }
    if (qint64(top) + height > qint64(gWkTp) + gWkHi) {
        top = gWkTp;
        if (height > gWkHi)
            height = gWkHi;
    }
}

} // namespace Usr
