/*
 * Moves small records of editor settings between memory and the shared yIni store. Each Read and
 * Write first selects its group with GetGtx, then handles its keys one by one, and a write ends
 * with SetGtx. The selected group is state of the single yIni instance and the key calls don't
 * name it, so no other group may be selected in the middle of a method. Defaults come from the
 * record's member initialisers or from the caller, and are passed along with each key.
 */
#include "editordlg/TxSettings.h"

#include "core/shared/yIni.h"

namespace TxSettings {
namespace {
// The two words stored for a yes/no setting. Reading compares with the same constants that writing
// uses, so changing one makes values already stored under the old word read as false.
const QString kShow = QStringLiteral("表示");
const QString kHide = QStringLiteral("非表示");
const QString kPage = QStringLiteral("TX_PAGE");
const QString kDisplay = QStringLiteral("TX_DISP");
const QString kBars = QStringLiteral("TX_BAR");
const QString kUser = QStringLiteral("TX_USR");
const QString kLink = QStringLiteral("TX_LINK");
// Gives each viewer mode its own group: mode 1 uses "DMP1_位置" and mode 2 "DMP2_位置", so the two
// modes remember separate window places.
QString viewerGroup(int mode) { return QStringLiteral("DMP%1_位置").arg(mode); }
} // namespace

// A default-built record supplies the fallback of each key, so the defaults live in the header
// alone. The left and top margins are kept as doubles because their default of 850.5 has a
// fraction that an int cast would cut to 850.
Page Page::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kPage);
    Page p;
    p.width = int(ini.vGtVal(QStringLiteral("WIDTH"), p.width));
    p.height = int(ini.vGtVal(QStringLiteral("HEIGHT"), p.height));
    p.left = ini.vGtVal(QStringLiteral("M_LFT"), p.left);
    p.top = ini.vGtVal(QStringLiteral("M_TOP"), p.top);
    p.right = int(ini.vGtVal(QStringLiteral("M_RGH"), p.right));
    p.bottom = int(ini.vGtVal(QStringLiteral("M_BTM"), p.bottom));
    return p;
}

// Stores all six values, whether changed or not. To change one, start from Read(); a freshly built
// Page would put the defaults over the other five.
void Page::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kPage);
    ini.SetVal(QStringLiteral("WIDTH"), width);
    ini.SetVal(QStringLiteral("HEIGHT"), height);
    ini.SetVal(QStringLiteral("M_LFT"), left);
    ini.SetVal(QStringLiteral("M_TOP"), top);
    ini.SetVal(QStringLiteral("M_RGH"), right);
    ini.SetVal(QStringLiteral("M_BTM"), bottom);
    ini.SetGtx();
}

// The suffix is appended to the group name, so "_RV" reads from "TX_DISP_RV" and an empty one from
// "TX_DISP".
Display Display::Read(const QString& suffix, bool controlCharsDefault)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kDisplay + suffix);
    Display d;
    d.mode = int(ini.vGtVal(QStringLiteral("MODE"), d.mode));
    d.zoom = int(ini.vGtVal(QStringLiteral("ZOOM"), d.zoom));
    // The caller's default is turned into the stored word first, so that a missing key and a
    // stored one go through the same comparison. Any text other than kShow reads as false.
    d.controlChars = ini.vGtVal(QStringLiteral("C_CH"), controlCharsDefault ? kShow : kHide) == kShow;
    return d;
}

void Display::Write(const QString& suffix) const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kDisplay + suffix);
    ini.SetVal(QStringLiteral("MODE"), mode);
    ini.SetVal(QStringLiteral("ZOOM"), zoom);
    ini.SetVal(QStringLiteral("C_CH"), controlChars ? kShow : kHide);
    ini.SetGtx();
}

// Sets MODE and ZOOM and leaves C_CH out, because the caller has no value for it. There is no
// suffix parameter, so the "_RV" group can't be reached from here.
void Display::WriteView(int mode, int zoom)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kDisplay);
    ini.SetVal(QStringLiteral("MODE"), mode);
    ini.SetVal(QStringLiteral("ZOOM"), zoom);
    ini.SetGtx();
}

// The ruler is hidden unless the stored word is kShow. The bands are passed through as an
// uninterpreted string.
Bars Bars::Read(const QString& suffix)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kBars + suffix);
    Bars b;
    b.ruler = ini.vGtVal(QStringLiteral("RULE"), kHide) == kShow;
    b.bands = ini.vGtVal(QStringLiteral("C_BR"), QString());
    return b;
}

void Bars::Write(const QString& suffix) const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kBars + suffix);
    ini.SetVal(QStringLiteral("RULE"), ruler ? kShow : kHide);
    ini.SetVal(QStringLiteral("C_BR"), bands);
    ini.SetGtx();
}

// For TX_FLW the caller's default takes the place of the member's own 1; the other keys fall back
// to fixed values.
User User::Read(int frameAlignDefault)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kUser);
    User u;
    u.ime = ini.vGtVal(QStringLiteral("IME"), u.ime);
    u.savePrompt = ini.vGtVal(QStringLiteral("更新確認"), u.savePrompt);
    u.wmfFolder = ini.vGtVal(QStringLiteral("WMF_PH"), QString());
    u.frameAlign = int(ini.vGtVal(QStringLiteral("TX_FLW"), frameAlignDefault));
    u.pasteReduce = int(ini.vGtVal(QStringLiteral("PC_CLR"), u.pasteReduce));
    return u;
}

void User::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kUser);
    ini.SetVal(QStringLiteral("IME"), ime);
    ini.SetVal(QStringLiteral("更新確認"), savePrompt);
    ini.SetVal(QStringLiteral("WMF_PH"), wmfFolder);
    ini.SetVal(QStringLiteral("TX_FLW"), frameAlign);
    ini.SetVal(QStringLiteral("PC_CLR"), pasteReduce);
    ini.SetGtx();
}

Link Link::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kLink);
    Link l;
    l.favourites = ini.vGtVal(QStringLiteral("FAV_FD"), QString());
    l.search = ini.vGtVal(QStringLiteral("SEARCH"), l.search);
    return l;
}

// Only the folder is stored, so a search address changed in the record is gone at the next Read.
void Link::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kLink);
    ini.SetVal(QStringLiteral("FAV_FD"), favourites);
    ini.SetGtx();
}

// All numbers fall back to 0. sbDmp treats a zero width or height as no stored place and keeps its
// initial size.
Viewer Viewer::Read(int mode)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(viewerGroup(mode));
    Viewer v;
    v.left = qint32(ini.vGtVal(QStringLiteral("Left"), 0));
    v.top = qint32(ini.vGtVal(QStringLiteral("Top"), 0));
    v.width = qint32(ini.vGtVal(QStringLiteral("Width"), 0));
    v.height = qint32(ini.vGtVal(QStringLiteral("Height"), 0));
    // Zoom, Page and Timmer are list positions, not amounts: a stored Zoom of 3 stands for the
    // viewer's fourth entry, 130%. In other modes these fields stay 0 and Write skips them by the
    // same test.
    if (mode == 2) {
        v.zoom = int(ini.vGtVal(QStringLiteral("Zoom"), 0));
        v.page = int(ini.vGtVal(QStringLiteral("Page"), 0));
        v.timer = int(ini.vGtVal(QStringLiteral("Timmer"), 0));
    }
    return v;
}

void Viewer::Write(int mode) const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(viewerGroup(mode));
    ini.SetVal(QStringLiteral("Left"), left);
    ini.SetVal(QStringLiteral("Top"), top);
    ini.SetVal(QStringLiteral("Width"), width);
    ini.SetVal(QStringLiteral("Height"), height);
    if (mode == 2) {
        ini.SetVal(QStringLiteral("Zoom"), zoom);
        ini.SetVal(QStringLiteral("Page"), page);
        ini.SetVal(QStringLiteral("Timmer"), timer);
    }
    ini.SetGtx();
}

} // namespace TxSettings
