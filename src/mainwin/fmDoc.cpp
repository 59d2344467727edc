#include "mainwin/fmDoc.h"

#include "core/Frmt.h"
#include "core/sbSave.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"
#include "mainwin/LateIndexBuild.h"
#include "mainwin/PageRoad.h"
#include "mainwin/WordCopy.h"
#include "mainwin/sbDoc.h"
#include "platform/sys/SessionEnd.h"
#include "tree/sbTrX.h"
#include "tree/uTrX.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSplitter>

namespace {

bool isInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// While a command lets events through (a run of the prompt seam is on the
// stack), the main window takes no input: a click in the tree or a key in the
// editor would run inside the command. Its menu bar stays open as the road to
// 文書ﾌｧｲﾙ > 終了, whose other items do nothing then (MenuSet); the command's
// own windows (a question, the cancel of its wait) are windows of their own.
class CommandInput : public QObject {
public:
    explicit CommandInput(QMainWindow* win) : QObject(win), m_win(win) { }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!isInput(e->type()) || Prompt::ModalDepth() == 0)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) // the shortcut of an action or a shortcut object of the window
            return e->type() == QEvent::Shortcut && QApplication::activeWindow() == m_win;
        const QWidget* bar = m_win->menuBar();
        return w->window() == m_win && w != bar && !bar->isAncestorOf(w);
    }

private:
    QMainWindow* m_win;
};

} // namespace

fmDoc::fmDoc(QWidget* parent) : PageWindow(MenuWin::Main, PagePolicy(), parent)
{
    setObjectName(QStringLiteral("fmDoc"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1024, 720);
    buildPanes();
    buildMenus();
    qApp->installEventFilter(new CommandInput(this));
}

fmDoc::~fmDoc() = default;

void fmDoc::buildPanes()
{
    sbTrX::MainTree = m_tree;
    m_txm->WordCopyPath = [](qint32 n) { return n > 0 ? WordCopy::PathToWrite(n) : gWkFd + "temp.docx"; };
    wireTree();
    wireEditor();
}

void fmDoc::wireTree()
{
    connect(m_tree, &uTrX::eSetDoc, this,
            [this](const QString&, const QString& sNo, const QString& sSz, int iJb, bool bHg) {
                m_road->SetDoc(sNo, sSz, iJb, bHg);
            });
    connect(m_tree, &uTrX::eRightClick, this, [this](bool bTrv) {
        QMenu* m = topMenu(bTrv ? "mnDcDb" : "mnJb", bTrv ? 1 : 8);
        if (m && (!bTrv || m->menuAction()->isEnabled()))
            m->popup(QCursor::pos());
    });
}

void fmDoc::wireEditor()
{
    connect(m_txm, &uTxm::eEdtCng, this, [this](bool bEdit) {
        if (bEdit)
            m_road->EdtCng();
    });
    connect(m_txm, &uTxm::eAskHtmHd, this, [this] { m_road->AskHtmHd(); });
}

// --- start-up ----------------------------------------------------------------------

void fmDoc::SetDBNo(const QString& sDb, qint32 nNo)
{
    sDbPath = sDb;
    sStartNo = QString::number(nNo);
    m_sNoGiven = sStartNo;
    SetCurNo(0);
    if (!m_loaded)
        FormLoad();
}

void fmDoc::SetCurNo(qint32 n) { m_road->SetCurNo(n); }
void fmDoc::LoadPage(QString& sNo, const QString& sSz, int iMode, bool bForce)
{
    m_road->LoadPage(sNo, sSz, iMode, bForce);
}

void fmDoc::FormLoad()
{
    m_loaded = true;
    gBusy = true;
    act("mnDcDb", 1)->setEnabled(false);
    act("mnLocal", 7)->setVisible(false);
    bFkyShow = true;
    RwSetting(false);
    if (!QFileInfo(sDbPath).isFile())
        sDbPath.clear();
    // The editor is on before a database fills it.
    m_txm->cOn(this, 2);
    bool bDb = false;
    if (!sDbPath.isEmpty()) {
        OpenDb(sDbPath);
        bDb = !sDbPath.isEmpty() && act("mnDb", 6)->isEnabled();
    }
    SetDbMenu(bDb);
    m_tree->SetLeaf(sStartNo);
    sStartNo.clear();
    SetFKeys();
    m_tree->StSize();
    m_tree->SetFrame(1);
    m_fky->StSize();
    gBusy = false;
}

void fmDoc::setCaption() { setWindowTitle(sDbPath); }

// --- database open and close ------------------------------------------------------------

void fmDoc::OpenDb(QString& sPath)
{
    sPath = sPath.trimmed();
    if (sPath.isEmpty())
        sPath = DbFileDlg(0, QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽを開く"));
    if (sPath.isEmpty())
        return;
    if (!QFileInfo(sPath).isFile()) {
        sPath.clear();
        return;
    }
    if (sPath == gUsrFd + "Dbs/Moto.txdb"
        && Prompt::MsgBox(
               sPath
                   + QStringLiteral("は新規ﾃﾞｰﾀｰﾍﾞｰｽの雛形です\n\n既定値を変更する以外の目的では開かないで下さい\n"
                                    "この文書DBを開きますか"),
               Prompt::OkCancel)
            != Prompt::Ok)
        return;
    // The page being left may hold unsaved changes, here and in the page-edit window.
    if (!m_road->ChkUdt() || !sbDoc::LeaveDb())
        return;
    m_tree->trSort();
    gBusy = true;
    bool bOk = false;
    // the search's indexes it lacks are built once the window shows
    zSvr::inst().bLateIndexes = true;
    zSvr::inst().D_StDcDb(sPath, bOk);
    zSvr::inst().bLateIndexes = false;
    SetCurNo(0);
    if (bOk) {
        sDbPath = sPath;
        ChkDocDb(bOk);
        if (bOk) {
            AddRcnt();
            m_txm->rtAct(TxCmd::New);
            m_tree->ClearItem();
            m_tree->SetNodes(QStringLiteral("0"));
            m_tree->SetFrame(1);
            gBusy = false;
            SetTrMenu(m_tree->RootSelect());
            // Told once the database is open and shown.
            ShowMsg(sDbPath + QStringLiteral("をｵ-ﾌﾟﾝしました"), 0);
            QCoreApplication::processEvents();
            LateIndexBuild::Start(this, m_fky);
        }
        act("mnDcDb", 1)->setEnabled(bOk);
    } else {
        dbOpenFailed(sPath);
        sDbPath.clear();
        m_tree->ClearItem();
    }
    SetDbMenu(bOk);
    setCaption();
    gBusy = false;
}

bool fmDoc::dbOpenFailed(const QString& sPath)
{
    QString why = zSvr::inst().sErr();
    ShowMsg(sPath + QStringLiteral("を開けませんでした"), 4);
    Prompt::MsgBox(sPath + QStringLiteral("\nを開けませんでした") + (why.isEmpty() ? QString() : "\n" + why),
                   Prompt::OkOnly | Prompt::Critical, QStringLiteral("DataBase Open Error !!"));
    return false;
}

void fmDoc::ChkDocDb(bool& bOk)
{
    // A file without the page tables would open, and then every save would fail.
    const QStringList tables = zSvr::inst().DbTables();
    bOk = tables.contains(QStringLiteral("msDoc"), Qt::CaseInsensitive)
        && tables.contains(QStringLiteral("tbTree"), Qt::CaseInsensitive)
        && zSvr::inst().R_Val(QStringLiteral("Select DmFmt From kaUsr"), QStringLiteral("***")).toString()
            != QLatin1String("***");
    if (bOk)
        return;
    Prompt::MsgBox(QStringLiteral("Mivoryの文書データーベースではありません"));
    m_tree->ClearItem(true);
    m_txm->rtAct(TxCmd::New);
}

bool fmDoc::CloseDb()
{
    if (!m_road->ChkUdt() || !sbDoc::LeaveDb())
        return false;
    sDbPath.clear();
    setCaption();
    SetCurNo(0);
    m_tree->trSort();
    zSvr::inst().D_Close();
    m_txm->rtAct(TxCmd::New);
    m_tree->ClearItem();
    SetDbMenu(false);
    return true;
}

// --- shutdown ----------------------------------------------------------------------------

void fmDoc::AppClose(bool& bCancel)
{
    bCancel = false;
    if (m_road->nCurNo > 0) {
        m_road->ChkUdt(bCancel);
        if (bCancel)
            return;
    }
    // The page-edit window closes first, with its own question.
    bCancel = !sbDoc::LeaveDb();
    if (bCancel)
        return;
    m_txm->cOff();
    RwSetting(true);
    m_tree->trSort();
    m_ended = true;
    Frmt::AppEnd();
}

void fmDoc::EndSession()
{
    if (m_ended)
        return;
    // A question or dialog on the screen is answered by its cancel, without
    // the question a dialog's own reject() may ask.
    Prompt::CloseAll();
    // Each window's page is saved or kept in its own slot; nothing is left to
    // ask about (the session is ending and no one would answer).
    m_road->KeepUnsaved();
    // Windows are hidden, not deleted: the end may run inside a window's
    // command that lets events through, and that command goes on with its window.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->setAttribute(Qt::WA_DeleteOnClose, false);
    sbDoc::EndSession();
    edSetChanged(false);
    gBusy = false;
    bool bCancel = false;
    AppClose(bCancel);
    close();
    QCoreApplication::quit();
}

void fmDoc::OfferUnsaved()
{
    m_road->OfferUnsaved();
    if (SessionEnd::Requested())
        return;
    QString exp, cur;
    m_tree->GetExPndNds(exp, cur);
    sbDoc::OfferUnsaved(exp, cur);
}

void fmDoc::exitMenu()
{
    gBusy = true;
    bool bCancel = false;
    AppClose(bCancel);
    gBusy = false;
    if (!bCancel)
        close();
}

void fmDoc::closeEvent(QCloseEvent* e)
{
    if (m_ended) {
        e->accept();
        return;
    }
    if (Prompt::ModalDepth() > 0) {
        // A command runs and lets events through: the close stops it at its next
        // step and the program ends once it has returned, as at the end of a
        // session (the page being edited is kept and offered back at the next start).
        e->ignore();
        SessionEnd::Request();
        return;
    }
    if (gBusy) {
        e->ignore();
        return;
    }
    bool bCancel = false;
    AppClose(bCancel);
    if (bCancel)
        e->ignore();
    else
        e->accept();
}

// --- layout ------------------------------------------------------------------------------

void fmDoc::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Coming back to the window refreshes the editor's tool bar.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded)
        m_txm->rtAct(TxCmd::RepaintBar);
}

// --- settings ----------------------------------------------------------------------------

void fmDoc::twipsGeometry(bool bWrite)
{
    if (bWrite) {
        const Twips p = TwipsPlace();
        m_set.nLeft = p.left;
        m_set.nTop = p.top;
        m_set.nWidth = p.width;
        m_set.nHeight = p.height;
        m_set.nTrxWd = p.tree;
        return;
    }
    Twips p{m_set.nLeft, m_set.nTop, m_set.nWidth, m_set.nHeight, m_set.nTrxWd};
    if (p.width <= 0 || p.height <= 0) {
        // First start (no stored size): the design size, centred on the screen.
        const double tx = Usr::TwipsPerPixelX(), ty = Usr::TwipsPerPixelY();
        const QRect scr = screen() ? screen()->geometry() : QRect(0, 0, 1280, 800);
        p.width = qint32(Vb::roundEven(width() * tx));
        p.height = qint32(Vb::roundEven(height() * ty));
        p.left = qint32(Vb::roundEven((scr.width() * tx - p.width) / 2));
        p.top = qint32(Vb::roundEven((scr.height() * ty - p.height) / 2));
    }
    SetTwipsPlace(p);
}

void fmDoc::RwSetting(bool bWrite)
{
    if (bWrite) {
        twipsGeometry(true);
        m_set.bFkyShow = bFkyShow;
        // A refused file (no document database) is not offered at the next start.
        m_set.sAct = m_bDb ? sDbPath : QString();
        m_set.bStrNo = m_txm->bStrNo;
        m_set.sStartNo = m_tree->sGetLeaf();
        m_set.bSaveDoc = m_road->bSaveDoc;
        m_set.bDocCash = m_road->bDocCash;
        m_set.iAutoSave = m_road->iAutoSave;
        m_set.Write();
        return;
    }
    m_set.Read();
    twipsGeometry(false);
    ShowFky(m_set.bFkyShow);
    if (sDbPath.isEmpty() && QFileInfo(m_set.sAct).isFile())
        sDbPath = m_set.sAct;
    m_txm->bStrNo = m_set.bStrNo;
    if (sStartNo == QLatin1String("0") && m_set.bStrNo)
        sStartNo = m_set.sStartNo;
    rebuildRecentMenu();
    SetIeSizeMenu();
    m_road->bSaveDoc = m_set.bSaveDoc;
    m_road->bDocCash = m_set.bDocCash;
    m_road->iAutoSave = m_set.iAutoSave;
    m_txm->rtAct(TxCmd::WordCopies, m_set.bSaveDoc);
}

void fmDoc::SaveOptions()
{
    bool bDcS = m_road->bSaveDoc, bCsh = m_road->bDocCash;
    qint16 iAsv = qint16(m_road->iAutoSave);
    sbSave dlg;
    dlg.Act(bDcS, m_set.bSaveDb, iAsv, bCsh);
    m_road->bSaveDoc = bDcS;
    m_road->bDocCash = bCsh;
    m_road->iAutoSave = iAsv;
    m_txm->rtAct(TxCmd::WordCopies, bDcS);
}

void fmDoc::AddRcnt()
{
    Frmt::WaitCur(true);
    m_set.AddRcnt(sDbPath);
    rebuildRecentMenu();
    Frmt::WaitCur(false);
}

// --- PageHost: a first page saved switches the menus to "with pages" ---------------------

void fmDoc::PageSaved()
{
    if (!HavePage()) {
        SetTrMenu(true);
        SetDbMenu(true);
    }
}
