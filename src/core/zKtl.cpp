#include "core/zKtl.h"

#include "core/Frmt.h"
#include "core/shared/Globals.h"
#include "core/shared/PicRecord.h"
#include "platform/base/Prompt.h"
#include "core/shared/ToolPaths.h"
#include "core/shared/yIni.h"
#include "platform/sys/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
zKtl*& instance()
{
    static zKtl* p = nullptr;
    return p;
}

const char* const kBase[] = {"Fotrel", "Tevlo", "Quandel", "Harrowin", "Belquist", "Orvane"};
const char* const kDisp[] = {"画像", "ｸﾞﾗﾌ", "ﾁｬｰﾄ", "FTP", "", ""};

// The FTP program's value in the tool paths, and its program when none is stored.
const QString kFtpKey = QStringLiteral("FFFTP");
const QString kFtpDefault = QStringLiteral("lftp");

bool isFile(const QString& p) { return !p.isEmpty() && QFileInfo(p).isFile(); }

QStringList subFolders(const QString& dir)
{
    return QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
}
} // namespace

zKtl& zKtl::inst()
{
    if (!instance()) {
        instance() = new zKtl();
        Frmt::AddShutdownStep(40, &zKtl::release);
    }
    return *instance();
}

void zKtl::release()
{
    zKtl* p = instance();
    if (!p)
        return;
    // Shutdown may come from a window while a tool is awaited: drop it afterwards.
    if (p->Running()) {
        p->m_dropLater = true;
        return;
    }
    instance() = nullptr;
    delete p;
}

zKtl::zKtl() { LdExePh(); }

QString zKtl::ExeFile(const QString& sBase) { return sBase.toLower(); }

QString zKtl::PdatPath() { return gWkFd + "PC_HT.pdat"; }

void zKtl::GtAppInf(int iNdx, QString& sBase, QString& sDisp)
{
    if (iNdx < 0 || iNdx >= ToolCount) {
        sBase.clear();
        sDisp.clear();
        return;
    }
    sBase = QString::fromLatin1(kBase[iNdx]);
    sDisp = QString::fromUtf8(kDisp[iNdx]);
}

bool zKtl::nameOk(const QString& path, const QString& sBase) const
{
    return QFileInfo(path).fileName().compare(ExeFile(sBase), Qt::CaseInsensitive) == 0;
}

void zKtl::LdExePh()
{
    for (int i = 0; i < ToolCount; ++i) {
        QString base, disp;
        GtAppInf(i, base, disp);
        QString p = ToolPaths::get(base);
        if (!p.isEmpty() && (!nameOk(p, base) || !isFile(p)))
            p.clear();
        m_path[size_t(i)] = p;
    }
}

void zKtl::keep(int iNdx, const QString& path)
{
    QString base, disp;
    GtAppInf(iNdx, base, disp);
    ToolPaths::set(base, path);
    m_path[size_t(iNdx)] = path;
}

void zKtl::GetAppNm(int iNdx, QString& sExe) const
{
    sExe = iNdx >= 0 && iNdx < ToolCount ? m_path[size_t(iNdx)] : QString();
}

void zKtl::GetExePh(QString& sPhP, const QString& sNm, const QString& sExe, QString& sAp)
{
    sAp.clear();
    const QString prog = QDir::cleanPath(yIni::programFolder());
    const QString parent = QFileInfo(prog).path();
    sPhP = parent;
    const QString want = sNm.toLower();
    auto match = [&](const QString& dir) {
        for (const QString& s : subFolders(dir))
            if (s.toLower() == want) {
                sAp = QDir(dir).filePath(s) + "/" + sExe;
                return true;
            }
        return false;
    };
    if (match(parent))
        return;
    if (parent == "/" || parent.isEmpty())
        return;
    const QString grand = QFileInfo(parent).path();
    const QDir g(grand);
    for (const QString& s : subFolders(grand)) {
        const QString sPath = QDir::cleanPath(g.filePath(s));
        if (sPath == parent)
            continue;
        if (s.toLower() == want) {
            sAp = sPath + "/" + sExe;
            return;
        }
        for (const QString& t : subFolders(sPath)) {
            const QString tPath = QDir::cleanPath(QDir(sPath).filePath(t));
            if (tPath != parent && t.toLower() == want) {
                sAp = tPath + "/" + sExe;
                return;
            }
        }
    }
}

bool zKtl::bChkApp(int iNdx)
{
    if (iNdx < 0 || iNdx >= ToolCount)
        return false;
    const QString known = m_path[size_t(iNdx)];
    if (isFile(known))
        return true;
    QString base, disp;
    GtAppInf(iNdx, base, disp);
    const QString exe = ExeFile(base);

    // Beside our own program, in the folders around it, then on PATH.
    QString found = QDir(yIni::programFolder()).filePath(exe);
    if (!isFile(found)) {
        QString parent;
        GetExePh(parent, base, exe, found);
    }
    if (!isFile(found))
        found = QStandardPaths::findExecutable(exe);
    if (isFile(found)) {
        keep(iNdx, found);
        return true;
    }

    QString chosen = Frmt::FsOpnDlg(disp + " 実行ﾌｧｲﾙの指定", exe,
                                    QStringLiteral("実行ﾌｧｲﾙ (%1)").arg(exe), QString());
    if (!chosen.isEmpty() && !nameOk(chosen, base))
        chosen.clear();
    if (chosen.isEmpty()) {
        Prompt::MsgBox(base + " は Ambrooksoftのサイトからでダウンロードできます");
        return false;
    }
    if (!isFile(chosen))
        return false;
    keep(iNdx, chosen);
    return true;
}

bool zKtl::refuseBusy()
{
    if (!Running())
        return false;
    Prompt::MsgBox(m_running + " の終了を待っています\n" + m_running + " を閉じてから、もう一度操作してください",
                   Prompt::Exclamation);
    return true;
}

bool zKtl::ExeWait(const QString& sName, const QString& program, const QStringList& args)
{
    if (refuseBusy())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    // The child's output goes where ours goes, so no pipe fills while we wait.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1)) {
        Prompt::MsgBox(sName + " を起動できませんでした\n" + program, Prompt::Exclamation);
        return false;
    }
    m_running = sName;
    while (p.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        p.waitForFinished(100);
    }
    m_running.clear();
    if (m_dropLater) {
        m_dropLater = false;
        // The shutdown asked for this instance while we waited; its step ran already.
        instance() = nullptr;
        delete this;
        return false;
    }
    return true;
}

void zKtl::ActPic(int iTy, const QString& sPh, QString& sFL, float gWd, float gHi, bool& bGf, bool& bOk)
{
    sFL.clear();
    bGf = false;
    bOk = false;
    if (refuseBusy() || !bChkApp(Fotrel))
        return;

    const QString path = PdatPath();
    PictureRequest rec;
    if (!rec.setFolder(sPh)) {
        Prompt::MsgBox("画像の保存先ﾌｫﾙﾀﾞのﾊﾟｽが長すぎるか、使えない文字を含んでいます\n" + sPh,
                       Prompt::Exclamation);
        return;
    }
    rec.setPattern("*.png");
    rec.setResult(iTy == 3 ? "*.*" : "*.png");
    rec.setWidth(gWd);
    rec.setHeight(gHi);
    rec.setGif(false);
    rec.setOk(false);
    QString err;
    if (!rec.save(path, err) || !QFileInfo(path).isFile()) {
        Prompt::MsgBox("ﾊﾟﾗﾒﾀﾌｧｲﾙを作成できませんでした");
        return;
    }

    // Fotrel takes its one argument as the record's path: no quoting needed.
    const QString exe = m_path[Fotrel];
    if (!ExeWait("Fotrel", exe, {path}))
        return;

    PictureRequest back;
    if (!back.load(path, err)) {
        Prompt::MsgBox(err, Prompt::Exclamation);
        return;
    }
    sFL = back.result();
    bGf = back.gif();
    bOk = back.ok();
}

void zKtl::ActSync(const QString& sSync)
{
    if (refuseBusy() || !bChkApp(Harrowin))
        return;
    ExeWait("Harrowin", m_path[Harrowin], {"SyncUp", "/b|" + sSync});
}

void zKtl::ActFFFTP(const QString& sSync)
{
    if (refuseBusy())
        return;
    QString path = ToolPaths::get(kFtpKey);
    if (!isFile(path))
        path = QStandardPaths::findExecutable(kFtpDefault);
    if (path.isEmpty()) {
        const QString chosen = Frmt::FsOpnDlg("FFFTP", kFtpDefault, QString(), QString());
        if (!isFile(chosen))
            return;
        ToolPaths::set(kFtpKey, chosen);
        path = chosen;
    }
    ExeWait("FTP", path, {"-s", sSync, "-m"});
}

void zKtl::ActFtp(const QString& sJb, const QStringList& Ary)
{
    if (!bChkApp(Harrowin))
        return;
    QStringList parts{sJb};
    parts += Ary;
    if (!Shell::startDetached(m_path[Harrowin], {parts.join('|')}))
        Prompt::MsgBox("Harrowin を起動できませんでした\n" + m_path[Harrowin], Prompt::Exclamation);
}
