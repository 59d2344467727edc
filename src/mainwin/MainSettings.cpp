/*
 * Moves the window settings between their structs and the shared yIni store, one section at a
 * time. Each block first names its section with GetGtx, then reads or sets its keys, and a writing
 * block finishes with SetGtx; keys such as "Width" occur in several sections, so this order
 * matters. Paths below gUsrFd are stored without that prefix and completed again on reading. The
 * recent-files list is also maintained here, in memory until Write is called.
 */
#include "mainwin/MainSettings.h"
#include "mainwin/SubSettings.h"

#include "core/shared/Globals.h"
#include "core/shared/yIni.h"

#include <QFileInfo>

namespace {
const char* const kOn = "有効";
const char* const kOff = "無効";
const char* const kShow = "表示";
const QString kSub = QStringLiteral("位置SUB");
const QString kRev = QStringLiteral("REV_位置");
QString onOff(bool b) { return QString::fromUtf8(b ? kOn : kOff); }
qint32 num(yIni& ini, const char* key, int def) { return qint32(ini.vGtVal(QString::fromUtf8(key), def)); }
} // namespace

// With gUsrFd "/data/" the path "/data/a.txdb" is stored as "a.txdb", and a path elsewhere is
// stored whole. gUsrFd has to end in a slash: otherwise the rest would begin with one and
// FromStored would take it for an absolute path.
QString MainSettings::ToStored(const QString& sPath)
{
    return !gUsrFd.isEmpty() && sPath.startsWith(gUsrFd) ? sPath.mid(gUsrFd.size()) : sPath;
}

QString MainSettings::FromStored(const QString& sValue)
{
    // An empty value must stay empty, because with gUsrFd put in front it would look like a real
    // path.
    if (sValue.isEmpty() || sValue.startsWith('/'))
        return sValue;
    return gUsrFd + sValue;
}

void MainSettings::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(QStringLiteral("位置"));
    nLeft = num(ini, "Left", 0);
    nTop = num(ini, "Top", 0);
    nWidth = num(ini, "Width", 0);
    nHeight = num(ini, "Height", 0);
    nTrxWd = num(ini, "TrxWd", 2800);
    // Only the exact word for shown counts as true; any other stored text hides the bar.
    bFkyShow = ini.vGtVal(QStringLiteral("Function"), kShow) == QString::fromUtf8(kShow);

    ini.GetGtx(QStringLiteral("最近"));
    sAct = FromStored(ini.vGtVal(QStringLiteral("ACT"), QString()));
    bStrNo = ini.vGtVal(QStringLiteral("開始頁"), "開かない") == QStringLiteral("開く");
    sStartNo = ini.vGtVal(QStringLiteral("開始頁NO"), QString());
    recent.clear();
    // The keys are "1.", "2." and so on, with the dot, just as Write forms them.
    for (int k = 1; k <= nRecentMax; ++k) {
        const QString p = FromStored(ini.vGtVal(QString::number(k) + '.', QString()));
        // The first empty or missing entry ends the list.
        if (p.isEmpty() || !QFileInfo(p).isFile())
            break;
        recent << p;
    }

    ini.GetGtx(QStringLiteral("IE_画面"));
    nIeWd = num(ini, "Width", 1024);
    nIeHi = num(ini, "Height", 768);

    ini.GetGtx(QStringLiteral("DC_保存"));
    bSaveDoc = ini.vGtVal(QStringLiteral("SaveDoc"), kOn) == QString::fromUtf8(kOn);
    bSaveDb = ini.vGtVal(QStringLiteral("SaveDb"), kOn) == QString::fromUtf8(kOn);
    iAutoSave = num(ini, "AutoSave", 0);
    bDocCash = ini.vGtVal(QStringLiteral("DocCash"), kOff) == QString::fromUtf8(kOn);
}

// The preview size is left out here; WritePreview stores it separately.
void MainSettings::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(QStringLiteral("位置"));
    ini.SetVal(QStringLiteral("Left"), nLeft);
    ini.SetVal(QStringLiteral("Top"), nTop);
    ini.SetVal(QStringLiteral("Width"), nWidth);
    ini.SetVal(QStringLiteral("Height"), nHeight);
    ini.SetVal(QStringLiteral("TrxWd"), nTrxWd);
    ini.SetVal(QStringLiteral("Function"), bFkyShow ? "表示" : "非表示");
    ini.SetGtx();

    ini.GetGtx(QStringLiteral("最近"));
    ini.SetVal(QStringLiteral("ACT"), ToStored(sAct));
    ini.SetVal(QStringLiteral("開始頁"), bStrNo ? "開く" : "開かない");
    ini.SetVal(QStringLiteral("開始頁NO"), sStartNo);
    // Every slot is written, since value() gives an empty string past the end of the list. That
    // clears entries left from a longer list and marks the end for Read.
    for (int k = 1; k <= nRecentMax; ++k)
        ini.SetVal(QString::number(k) + '.', ToStored(recent.value(k - 1)));
    ini.SetGtx();

    ini.GetGtx(QStringLiteral("DC_保存"));
    ini.SetVal(QStringLiteral("SaveDoc"), onOff(bSaveDoc));
    ini.SetVal(QStringLiteral("SaveDb"), onOff(bSaveDb));
    ini.SetVal(QStringLiteral("AutoSave"), iAutoSave);
    ini.SetVal(QStringLiteral("DocCash"), onOff(bDocCash));
    ini.SetGtx();
}

void MainSettings::WritePreview() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(QStringLiteral("IE_画面"));
    ini.SetVal(QStringLiteral("Width"), nIeWd);
    ini.SetVal(QStringLiteral("Height"), nIeHi);
    ini.SetGtx();
}

// A path already listed keeps its place and is not moved to the front. The comparison is by exact
// text.
void MainSettings::AddRcnt(const QString& sPath)
{
    if (sPath.isEmpty() || recent.contains(sPath))
        return;
    recent.prepend(sPath);
    // The entries at the end were added earliest and go first.
    while (recent.size() > nRecentMax)
        recent.removeLast();
}

void MainSettings::DropRcnt(const QString& sPath) { recent.removeAll(sPath); }

SubWindowSettings SubWindowSettings::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kSub);
    SubWindowSettings s;
    s.left = num(ini, "Left", 0);
    s.top = num(ini, "Top", 0);
    s.width = num(ini, "Width", 0);
    s.height = num(ini, "Height", 0);
    // The struct's own initial value serves as the default.
    s.tree = num(ini, "TrxWd", s.tree);
    s.keyBar = ini.vGtVal(QStringLiteral("Function"), kShow) == QString::fromUtf8(kShow);
    return s;
}

void SubWindowSettings::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kSub);
    ini.SetVal(QStringLiteral("Left"), left);
    ini.SetVal(QStringLiteral("Top"), top);
    ini.SetVal(QStringLiteral("Width"), width);
    ini.SetVal(QStringLiteral("Height"), height);
    ini.SetVal(QStringLiteral("Function"), keyBar ? "表示" : "非表示");
    ini.SetVal(QStringLiteral("TrxWd"), tree);
    ini.SetGtx();
}

RevSettings RevSettings::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kRev);
    RevSettings s;
    // Place::Read is given no section name, so it has to follow the GetGtx call above.
    s.place = WinPlace::Place::Read();
    s.targetWidth = num(ini, "nTrgWd", s.targetWidth);
    return s;
}

void RevSettings::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kRev);
    // This likewise belongs between GetGtx and SetGtx.
    place.Write();
    ini.SetVal(QStringLiteral("nTrgWd"), targetWidth);
    ini.SetGtx();
}
