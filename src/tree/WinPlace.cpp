#include "tree/WinPlace.h"

#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"

#include <QWidget>

namespace WinPlace {

int px(double twips, bool horizontal)
{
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

void Restore(QWidget* w)
{
    yIni& ini = yIni::inst();
    qint32 l = qint32(ini.vGtVal("Left", 0)), t = qint32(ini.vGtVal("Top", 0));
    qint32 wd = qint32(ini.vGtVal("Width", 0)), hi = qint32(ini.vGtVal("Height", 0));
    if (wd <= 0 || hi <= 0)
        return;
    Usr::FitWkArea(l, t, wd, hi);
    w->setGeometry(px(l), px(t, false), px(wd), px(hi, false));
}

void Store(const QWidget* w)
{
    yIni& ini = yIni::inst();
    const QRect g = w->geometry();
    ini.SetVal("Left", tw(g.x()));
    ini.SetVal("Top", tw(g.y(), false));
    ini.SetVal("Width", tw(g.width()));
    ini.SetVal("Height", tw(g.height(), false));
}

} // namespace WinPlace
