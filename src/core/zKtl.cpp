#include "core/zKtl.h"

#include "core/Frmt.h"
#include "core/shared/Globals.h"
#include "core/shared/PicRecord.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "platform/base/PromptEnding.h"
#include "core/shared/ToolPaths.h"
#include "core/shared/yIni.h"
#include "platform/sys/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>
#include <unistd.h>
#include <vector>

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

// A program found by searching is used only when neither it nor its folder can
// be changed by another user: owned by us or by root, and not writable by
// group or others.
bool safeEntry(const QFileInfo& fi)
{
    const bool owner = fi.ownerId() == 0 || fi.ownerId() == uint(getuid());
    return owner && !(fi.permissions() & (QFile::WriteGroup | QFile::WriteOther));
}

bool trusted(const QString& p)
{
    if (!isFile(p))
        return false;
    const QFileInfo fi(QFileInfo(p).canonicalFilePath());
    return safeEntry(fi) && safeEntry(QFileInfo(fi.path()));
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

    // Beside our own program, then on PATH; no folder reached by climbing
    // from the program, nor one another user could fill. A program found so
    // is stored only when the user agrees.
    QString found = QDir(yIni::programFolder()).filePath(exe);
    if (!trusted(found))
        found = QStandardPaths::findExecutable(exe);
    if (trusted(found)
        && Prompt::MsgBox(disp + QStringLiteral(" の実行ﾌｧｲﾙとして\n") + found + QStringLiteral("\nを使用しますか"),
                          Prompt::YesNo | Prompt::Question)
            == Prompt::Yes) {
        keep(iNdx, found);
        return true;
    }

    QString chosen = Frmt::FsOpnDlg(disp + " 実行ﾌｧｲﾙの指定", exe, QStringLiteral("実行ﾌｧｲﾙ (%1)").arg(exe), QString());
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

bool zKtl::ExeWait(AtEnd atEnd, const QString& sName, const QString& program, const QStringList& args,
                   const QString& workDir, const QStringList& extraEnv)
{
    if (refuseBusy() || Prompt::Ending())
        return false;
    m_exitCode = -1;
    auto p = std::make_unique<QProcess>();
    p->setProgram(program);
    p->setArguments(args);
    if (!workDir.isEmpty())
        p->setWorkingDirectory(workDir);
    // The child's output goes where ours goes, so no pipe fills while we wait.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : extraEnv)
            env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p->setProcessEnvironment(env);
    }
    p->start();
    if (!p->waitForStarted(-1)) {
        Prompt::MsgBox(sName + " を起動できませんでした\n" + program, Prompt::Exclamation);
        return false;
    }
    m_running = sName;
    // The window stays in use meanwhile; the end of a session stops the wait.
    const bool ended = Prompt::WaitFor(*p, -1, QEventLoop::AllEvents) || p->state() == QProcess::NotRunning;
    m_running.clear();
    if (!ended && atEnd == AtEnd::Stops) {
        // An upload stops with the session: dropping the handle ends the program.
        p->kill();
    } else if (!ended) {
        // The other program goes on by itself (its handle is kept: dropping it
        // would kill it) and ends with the session or when its user closes it.
        static auto* left = new std::vector<std::unique_ptr<QProcess>>;
        left->push_back(std::move(p));
    } else
        m_exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    if (m_dropLater) {
        m_dropLater = false;
        // The shutdown asked for this instance while we waited; its step ran already.
        instance() = nullptr;
        delete this;
        return false;
    }
    return ended;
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
        Prompt::MsgBox("画像の保存先ﾌｫﾙﾀﾞのﾊﾟｽが長すぎるか、使えない文字を含んでいます\n" + sPh, Prompt::Exclamation);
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
    if (!ExeWait(AtEnd::Stays, "Fotrel", exe, {path}))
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

bool zKtl::endedWell(const QString& sName)
{
    if (m_exitCode == 0)
        return true;
    Prompt::MsgBox(
        sName + QStringLiteral(" が正常に終了しませんでした (終了ｺｰﾄﾞ %1)\nｱｯﾌﾟﾛｰﾄﾞは完了していません").arg(m_exitCode),
        Prompt::Exclamation);
    return false;
}

bool zKtl::ActSync(const QString& sSync)
{
    if (refuseBusy() || !bChkApp(Harrowin))
        return false;
    return ExeWait(AtEnd::Stops, "Harrowin", m_path[Harrowin], {"SyncUp", "/b|" + sSync}) && endedWell("Harrowin");
}

bool zKtl::ActFFFTP(const QString& sSync, const QString& sLocal, const QString& sPwd, const QStringList& aSkip)
{
    if (refuseBusy())
        return false;
    QString path = ToolPaths::get(kFtpKey);
    if (!isFile(path))
        path = QStandardPaths::findExecutable(kFtpDefault);
    if (path.isEmpty()) {
        const QString chosen = Frmt::FsOpnDlg("FFFTP", kFtpDefault, QString(), QString());
        if (!isFile(chosen)) {
            Prompt::MsgBox(QStringLiteral("FTPﾌﾟﾛｸﾞﾗﾑが設定されていないため､ｱｯﾌﾟﾛｰﾄﾞしませんでした"),
                           Prompt::Exclamation);
            return false;
        }
        ToolPaths::set(kFtpKey, chosen);
        path = chosen;
    }
    if (QFileInfo(path).fileName() != kFtpDefault)
        return ExeWait(AtEnd::Stops, "FTP", path, {"-s", sSync, "-m"}) && endedWell("FTP");
    // lftp: the site is its last argument (never taken as an option), the
    // commands are fixed text, and the folder to mirror is the working folder,
    // so no name from a setting is ever parsed as a command.
    if (sSync.trimmed().isEmpty() || sSync.startsWith('-')) {
        Prompt::MsgBox(QStringLiteral("ｱｯﾌﾟﾛｰﾄﾞ先の設定名が正しくありません\n") + sSync, Prompt::Exclamation);
        return false;
    }
    if (sLocal.isEmpty() || !QFileInfo(sLocal).isDir()) {
        Prompt::MsgBox(QStringLiteral("ｱｯﾌﾟﾛｰﾄﾞするﾌｫﾙﾀﾞがありません\n") + sLocal, Prompt::Exclamation);
        return false;
    }
    QString cmds = QStringLiteral("set cmd:fail-exit yes; set net:max-retries 2; set net:persist-retries 0; "
                                  "set net:reconnect-interval-base 1; set net:reconnect-interval-max 2; "
                                  "set net:timeout 30; mirror --reverse --only-newer --no-perms");
    for (const QString& rx : aSkip)
        cmds += " -x '" + rx + "'";
    cmds += QStringLiteral("; exit");
    // Every local user sees a command line: the password goes by the environment.
    QString site = sSync, pwd = sPwd;
    QUrl url(sSync);
    if (url.isValid() && !url.password().isEmpty()) {
        if (pwd.isEmpty())
            pwd = url.password();
        url.setPassword(QString());
        site = url.toString();
    }
    QStringList args{"-e", cmds};
    QStringList env;
    if (!pwd.isEmpty()) {
        args << "--env-password";
        env << "LFTP_PASSWORD=" + pwd;
    }
    args << "--" << site;
    return ExeWait(AtEnd::Stops, "lftp", path, args, sLocal, env) && endedWell("lftp");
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
