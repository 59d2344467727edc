/*
 * Loads and stores one mode's values through the shared yIni, calling GetGtx with the mode's group
 * before touching any value.
 */
#include "tree/PickerSettings.h"

#include "core/shared/yIni.h"

namespace {
QString group(int mode) { return QStringLiteral("TXR%1_位置").arg(mode); }
} // namespace

PickerSettings PickerSettings::Read(int mode)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(group(mode));
    PickerSettings s;
    s.place = WinPlace::Place::Read();
    s.zoom = int(ini.vGtVal("Zoom", s.zoom));
    const int tree = int(ini.vGtVal("Tree", s.tree));
    // A stored value outside 0 to 2, such as 3 or -1, becomes 0.
    s.tree = tree >= 0 && tree <= 2 ? tree : 0;
    return s;
}

void PickerSettings::Write(int mode) const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(group(mode));
    place.Write();
    ini.SetVal("Zoom", zoom);
    ini.SetVal("Tree", tree);
    ini.SetGtx();
}
