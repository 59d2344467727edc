#include "mainwin/MainSettings.h"

#include "core/shared/Globals.h"
#include "core/shared/yIni.h"

#include <QFileInfo>

namespace {
const char* const kOn = "有効";
const char* const kOff = "無効";
QString onOff(bool b) { return QString::fromUtf8(b ? kOn : kOff); }
qint32 num(yIni& ini, const char* key, int def) { return qint32(ini.vGtVal(QString::fromUtf8(key), def)); }
} // namespace

QString MainSettings::ToStored(const QString& sPath)
{
    return !gUsrFd.isEmpty() && sPath.startsWith(gUsrFd) ? sPath.mid(gUsrFd.size()) : sPath;
}

QString MainSettings::FromStored(const QString& sValue)
{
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
    bFkyShow = ini.vGtVal(QStringLiteral("Function"), "表示") == QStringLiteral("表示");

    ini.GetGtx(QStringLiteral("最近"));
    sAct = FromStored(ini.vGtVal(QStringLiteral("ACT"), QString()));
    bStrNo = ini.vGtVal(QStringLiteral("開始頁"), "開かない") == QStringLiteral("開く");
    sStartNo = ini.vGtVal(QStringLiteral("開始頁NO"), QString());
    recent.clear();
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

void MainSettings::AddRcnt(const QString& sPath)
{
    if (sPath.isEmpty() || recent.contains(sPath))
        return;
    recent.prepend(sPath);
    while (recent.size() > nRecentMax)
        recent.removeLast();
}

void MainSettings::DropRcnt(const QString& sPath) { recent.removeAll(sPath); }
