/*
 * Converts window geometry between pixels and twips, with separate scales across and down, and
 * moves a place between a widget and the open settings group. Of and Write carry it out; Read and
 * Apply bring it back.
 */
#include "tree/WinPlace.h"

#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"

#include <QWidget>

namespace WinPlace {

int px(double twips, bool horizontal)
{
    // Halves round to the even neighbour: at 15 twips per pixel, 100 twips give 6.67, so 7 pixels.
    return int(Vb::roundEven(twips / (horizontal ? Usr::TwipsPerPixelX() : Usr::TwipsPerPixelY())));
}

qint32 tw(int pixels, bool horizontal)
{
    return qint32(Vb::roundEven(pixels * (horizontal ? Usr::TwipsPerPixelX() : Usr::TwipsPerPixelY())));
}

QRect rect(double left, double top, double width, double height)
{
    return QRect(px(left), px(top, false), px(width), px(height, false));
}

Place Place::Read()
{
    yIni& ini = yIni::inst();
    Place p;
    // A default of 0 leaves a place without stored sizes unsized, so Apply then does nothing.
    p.left = qint32(ini.vGtVal("Left", 0));
    p.top = qint32(ini.vGtVal("Top", 0));
    p.width = qint32(ini.vGtVal("Width", 0));
    p.height = qint32(ini.vGtVal("Height", 0));
    return p;
}

void Place::Write() const
{
    yIni& ini = yIni::inst();
    ini.SetVal("Left", left);
    ini.SetVal("Top", top);
    ini.SetVal("Width", width);
    ini.SetVal("Height", height);
}

Place Place::Of(const QWidget* w)
{
    const QRect g = w->geometry();
    return {tw(g.x()), tw(g.y(), false), tw(g.width()), tw(g.height(), false)};
}

void Place::Apply(QWidget* w) const
{
    if (!sized())
        return;
    // FitWkArea works on copies, so the stored place stays unchanged.
    qint32 l = left, t = top, wd = width, hi = height;
    Usr::FitWkArea(l, t, wd, hi);
    w->setGeometry(px(l), px(t, false), px(wd), px(hi, false));
}

} // namespace WinPlace
