/*
 * Loads and stores each window's record in its own group of the shared yIni object. GetGtx comes
 * first in every method because the place and value calls name no group, and each Write ends with
 * SetGtx.
 */
#include "sitetools/ToolSettings.h"

#include "core/shared/yIni.h"

#include <QStringList>

namespace {
const QString kRcnt = QStringLiteral("RCNT_位置");
const QString kNoUse = QStringLiteral("NoUse_位置");
const QString kCss = QStringLiteral("CSS_位置");
} // namespace

RcntSettings RcntSettings::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kRcnt);
    RcntSettings s;
    s.place = WinPlace::Place::Read();
    const QStringList widths = ini.vGtVal("Spr_Width", "").split(',');
    // An empty text splits into one part, not five, so columns stays empty; a part that is no
    // number becomes 0.
    if (widths.size() == 5)
        for (const QString& w : widths)
            s.columns << w.toInt();
    return s;
}

void RcntSettings::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kRcnt);
    place.Write();
    QStringList widths;
    for (int w : columns)
        widths << QString::number(w);
    ini.SetVal("Spr_Width", widths.join(','));
    ini.SetGtx();
}

NoUseSettings NoUseSettings::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kNoUse);
    NoUseSettings s;
    s.place = WinPlace::Place::Read();
    // The record's initial 8000 serves as the fallback when no height is stored.
    s.listHeight = int(ini.vGtVal("Spr_Height", s.listHeight));
    return s;
}

void NoUseSettings::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kNoUse);
    place.Write();
    ini.SetVal("Spr_Height", listHeight);
    ini.SetGtx();
}

CssSettings CssSettings::Read()
{
    yIni::inst().GetGtx(kCss);
    CssSettings s;
    s.place = WinPlace::Place::Read();
    return s;
}

void CssSettings::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kCss);
    place.Write();
    ini.SetGtx();
}
