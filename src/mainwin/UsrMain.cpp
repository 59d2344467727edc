#include "mainwin/UsrMain.h"

#include "core/zClt.h"
#include "core/shared/Globals.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/shared/sbWait.h"
#include "core/shared/yIni.h"
#include "mainwin/PageRoad.h"
#include "mainwin/fmDoc.h"
#include "platform/sys/SessionEnd.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QRandomGenerator>

fmDoc* gFm = nullptr;

namespace Usr {

QString CmdText(const QStringList& args)
{
    if (args.size() == 1)
        return args.first();
    QStringList parts;
    for (const QString& a : args)
        parts << (a.contains(' ') ? '"' + a + '"' : a);
    return parts.join(' ');
}

void SplitCmd(const QString& cmd, QString& sPath, QString& sPage)
{
    sPath.clear();
    sPage.clear();
    const int q = int(cmd.lastIndexOf('"'));
    if (q < 0) {
        const int b = int(cmd.indexOf(' '));
        if (b < 0) {
            sPath = cmd;
        } else {
            sPath = cmd.left(b);
            sPage = cmd.mid(b + 1).trimmed();
        }
        return;
    }
    if (q < cmd.size() - 1)
        sPage = cmd.mid(q + 1).trimmed();
    sPath = cmd.left(q).remove('"').trimmed();
}

qint32 PageNo(const QString& sPage) { return Vb::toInt32(Vb::val(sPage)); }

namespace {

bool g_starting = false;

// A question on the screen while the program starts is closed by an end from
// outside; start-up then stops at its next step and shuts down itself.
void closeQuestions()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
}

// Start-up ends here when an end was asked meanwhile: the ordinary shutdown,
// without questions, since the event loop that would run it never starts.
bool endedWhileStarting()
{
    if (!SessionEnd::Requested())
        return false;
    g_starting = false;
    SessionEnd::Finished();
    if (gFm)
        gFm->EndSession();
    sbWait::cEnd();
    return true;
}

} // namespace

bool Main(const QStringList& args)
{
    // From the first moment, the desktop's end (SIGTERM, logout) runs the
    // ordinary shutdown once the event loop turns; during start-up it closes
    // the question on the screen and start-up ends itself.
    g_starting = true;
    SessionEnd::Install([] {
        if (g_starting || !gFm || !gFm->isVisible()) {
            closeQuestions();
            return false;
        }
        gFm->EndSession();
        return true;
    });
    sbWait::cMsg(QStringLiteral("Mivory 起動中です・・・"));
    // The shared generator seeds itself from the system; nothing to do for step 2.
    (void)QRandomGenerator::global();
    gRun = true;
    gExeNm = ExeName(QCoreApplication::applicationFilePath());
    yIni& ini = yIni::inst();
    ini.W_UserData();
    ini.F_ChkSb(gUsrFd, {"Wrk", "Site", "Dbs"});
    bool ok = false;
    ini.GetTxt(gUsrFd + "User.xml", ok);
    gWkFd = gUsrFd + "Wrk/";
    GtWkArea();
    gPcNm = GtPcNm();

    auto* fm = new fmDoc();
    gFm = fm;
    gFmWnd = fm;

    // A single argument that names an existing file is the path, blanks and all
    // (file managers pass it so); otherwise the text is split as typed.
    QString path, page;
    if (args.size() == 1 && QFileInfo(args.first()).isFile())
        path = args.first();
    else
        SplitCmd(CmdText(args), path, page);
    if (!zClt::inst().FbExFile(path, false))
        path.clear();
    // The path is kept for the next start, which may run in another folder.
    if (!path.isEmpty())
        path = QFileInfo(path).absoluteFilePath();
    fm->SetDBNo(path, PageNo(page));
    if (endedWhileStarting())
        return false;
    fm->show();
    sbWait::cEnd();
    // Work kept when the desktop ended the last session comes back first.
    fm->OfferUnsaved();
    if (endedWhileStarting())
        return false;
    g_starting = false;
    return true;
}

void Release()
{
    delete gFm;
    gFm = nullptr;
}

} // namespace Usr
