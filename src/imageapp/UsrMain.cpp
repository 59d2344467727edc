#include "imageapp/UsrMain.h"

#include "core/shared/Globals.h"
#include "core/shared/PicRecord.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "imageapp/Usr.h"
#include "imageapp/fmMain.h"
#include "platform/sys/SessionEnd.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace Usr {
namespace {
QPointer<fmMain>& mainWnd()
{
    static QPointer<fmMain> w;
    return w;
}

// Reads a record; a failure is told to the user and ends the request.
bool readRecord(PicRecord& rec, const QString& path)
{
    QString err;
    if (rec.load(path, err))
        return true;
    Prompt::MsgBox(err, Prompt::Critical);
    return false;
}

bool writeRecord(const PicRecord& rec, const QString& path)
{
    QString err;
    if (rec.save(path, err))
        return true;
    Prompt::MsgBox(err, Prompt::Critical);
    return false;
}
// The command-line text as one text: the arguments joined by blanks. Mivory's
// start-up has its own Usr::CmdText, so this one stays inside the file.
QString argText(const QStringList& args) { return args.join(' '); }
} // namespace

fmMain* MainWnd() { return mainWnd(); }
void SetMainWnd(fmMain* fm) { mainWnd() = fm; }

QString TrimNul(const QString& s) { return PicRecord::TrimNul(s); }

StartKind Classify(const QString& cmd)
{
    if (cmd.isEmpty())
        return StartKind::Empty;
    const QFileInfo fi(cmd);
    if (fi.isDir())
        return StartKind::Folder;
    if (!fi.isFile())
        return StartKind::Other;
    const QString name = cmd.mid(cmd.lastIndexOf('/') + 1).toUpper();
    const int dot = int(name.lastIndexOf('.'));
    if (dot < 0 || name.mid(dot + 1) != "PDAT")
        return StartKind::Other;
    const QString base = name.left(dot);
    if (base == "PC_FL")
        return StartKind::EditFile;
    if (base == "PC_CP")
        return StartKind::EditClipboard;
    if (base == "PC_HT")
        return StartKind::NewPicture;
    return StartKind::Other;
}

bool Main(const QStringList& args)
{
    // From the first moment, the desktop's end (SIGTERM, logout) runs the
    // ordinary end once the event loop turns.
    SessionEnd::Install([] {
        fmMain* fm = MainWnd();
        if (!fm || !fm->isVisible())
            return false;
        fm->EndSession();
        return true;
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gExeNm = ExeName(QCoreApplication::applicationFilePath());
    yIni::inst().W_UserData();
    gWkFd = gUsrFd + "Wrk/";
    gPcNm = GtPcNm();

    auto* fm = new fmMain();
    SetMainWnd(fm);
    IniScrn(fm);
    gRun = true;

    QString cmd = argText(args);
    // A path given relative to where the program was started.
    if (!cmd.isEmpty() && !cmd.startsWith('/'))
        cmd = QDir::current().absoluteFilePath(cmd);
    switch (Classify(cmd)) {
    case StartKind::Empty:
        OpnArg(QString());
        fm->OfferKept();
        return true;
    case StartKind::Folder: {
        gCurFd = cmd;
        QString none;
        float w = 0, h = 0;
        bool ok = false, gf = false;
        fm->Act(fmMain::cmAlone, none, w, h, false, false, ok, gf);
        fm->OfferKept();
        return true;
    }
    case StartKind::EditFile:
        PrmFL(cmd);
        return false;
    case StartKind::EditClipboard:
        PrmCP(cmd);
        return false;
    case StartKind::NewPicture:
        PrmHT(cmd);
        return false;
    case StartKind::Other:
        break;
    }
    OpnArg(cmd);
    fm->OfferKept(); // after the named picture, which a kept edit taken back replaces
    return true;
}

void OpnArg(const QString& sArg)
{
    if (!sArg.isEmpty() && !QFileInfo::exists(sArg))
        Prompt::MsgBox("ﾌｧｲﾙが見つかりません\n" + sArg, Prompt::Exclamation);
    if (!sArg.isEmpty() && sArg.contains('/'))
        gCurFd = sArg.left(sArg.lastIndexOf('/'));
    QString file = sArg;
    float w = 0, h = 0;
    bool ok = false, gf = false;
    if (fmMain* fm = MainWnd())
        fm->Act(fmMain::cmAlone, file, w, h, false, false, ok, gf);
}

namespace {
// The frame every caller mode shares: read the record, let the main window run
// in the mode (run gives OK), and write the answer back into the same file.
template<class Record, class Run> bool answerCaller(const QString& sPdat, Run run)
{
    Record rec;
    fmMain* fm = MainWnd();
    if (!readRecord(rec, sPdat) || !fm) {
        UnldAll(false);
        return false;
    }
    rec.setOk(run(*fm, rec));
    return writeRecord(rec, sPdat);
}
} // namespace

bool PrmFL(const QString& sPdat)
{
    return answerCaller<PictureEditRequest>(sPdat, [](fmMain& fm, PictureEditRequest& rec) {
        QString file = rec.path();
        if (rec.dpi() > 0)
            fm.setPcDpi(rec.dpi());
        float w = rec.width(), h = rec.height();
        bool ok = false, gf = false;
        fm.Act(fmMain::cmEditFile, file, w, h, rec.twips(), rec.open(), ok, gf);
        // The path goes back as read: it came from this field, so it fits.
        return rec.setPath(file) && ok;
    });
}

bool PrmCP(const QString& sPdat)
{
    return answerCaller<ClipboardEditRequest>(sPdat, [](fmMain& fm, ClipboardEditRequest& rec) {
        QString none;
        float w = rec.width(), h = rec.height();
        bool ok = false, gf = false;
        fm.Act(fmMain::cmEditClip, none, w, h, rec.twips(), false, ok, gf);
        return ok;
    });
}

bool PrmHT(const QString& sPdat)
{
    return answerCaller<PictureRequest>(sPdat, [](fmMain& fm, PictureRequest& rec) {
        QString file = rec.pattern();
        bool gif = false, ok = false;
        fm.ActHt(rec.folder(), file, rec.width(), rec.height(), gif, ok);
        // The window refuses a path the field cannot hold before it saves anything.
        if (!rec.setResult(file)) {
            rec.setResult(QString());
            ok = false;
        }
        rec.setGif(gif);
        return ok;
    });
}

void UnldAll(bool bKeepMain)
{
    // The settings are written once, here: a failure is told, not dropped.
    yIni::inst().SetTxt();
    yIni::release();
    QWidget* main = MainForm();
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w != main && w->isVisible())
            w->close();
    if (!bKeepMain && main) {
        main->hide();
        main->deleteLater();
        SetMainForm(nullptr);
    }
}

} // namespace Usr
