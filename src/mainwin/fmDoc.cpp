#include "mainwin/fmDoc.h"

#include "core/Frmt.h"
#include "core/sbSave.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"
#include "mainwin/PageRoad.h"
#include "mainwin/WordCopy.h"
#include "mainwin/sbDoc.h"
#include "tree/sbTrX.h"
#include "tree/uTrX.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSplitter>

namespace {
constexpr int kFkyHeight = 30; // pixels
}

fmDoc::fmDoc(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmDoc"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1024, 720);
    m_road = std::make_unique<PageRoad>(static_cast<PageHost&>(*this));
    buildPanes();
    buildMenus();
}

fmDoc::~fmDoc() = default;

void fmDoc::buildPanes()
{
    m_tree = new uTrX;
    sbTrX::MainTree = m_tree;
    m_tree->setObjectName(QStringLiteral("uTrX"));
    m_txm = new uTxm;
    m_txm->setObjectName(QStringLiteral("uTxm"));
    m_txm->WordCopyPath = [](qint32 n) { return n > 0 ? WordCopy::PathToWrite(n) : gWkFd + "temp.docx"; };

    m_fky = new uFky;
    m_fky->setObjectName(QStringLiteral("uFky"));

    m_split = new QSplitter(Qt::Horizontal);
    m_split->addWidget(m_tree);
    m_split->addWidget(m_txm);
    m_split->setStretchFactor(1, 1);
    // The key bar keeps one row of keys with the status panel beside them.
    m_fky->setFixedHeight(kFkyHeight);
    auto* body = new QWidget;
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(m_split, 1);
    lay->addWidget(m_fky);
    setCentralWidget(body);
    wireTree();
    wireEditor();
}

void fmDoc::wireTree()
{
    connect(m_tree, &uTrX::eSetDoc, this, [this](const QString&, const QString& sNo, const QString& sSz, int iJb, bool bHg) {
        m_road->SetDoc(sNo, sSz, iJb, bHg);
    });
    connect(m_tree, &uTrX::eChkMove, this, [this](bool& bCancel) { m_road->ChkMove(bCancel); });
    connect(m_tree, &uTrX::eFmMsg, this, [this](const QString& s) { ShowMsg(s, 0); });
    connect(m_tree, &uTrX::eFndWd, this, [this](const QString& s) { m_txm->FndWd(s); });
    connect(m_tree, &uTrX::eRightClick, this, [this](bool bTrv) {
        QMenu* m = topMenu(bTrv ? "mnDcDb" : "mnJb", bTrv ? 1 : 8);
        if (m && (!bTrv || m->menuAction()->isEnabled()))
            m->popup(QCursor::pos());
    });
}

void fmDoc::wireEditor()
{
    connect(m_txm, &uTxm::eSaveDB, this, [this](bool& bOk) { bOk = m_road->SaveDB(); });
    connect(m_txm, &uTxm::eClckLink, this, [this](const QString& t, const QString& c, const QString& l) {
        m_road->ClckLink(t, c, l);
    });
    connect(m_txm, &uTxm::eRtAct, this, [this](qint32& iJb) {
        if (iJb == TxCmd::InsOtherPage)
            m_road->InsOtherPage();
    });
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
qint32 fmDoc::curNo() const { return m_road->nCurNo; }
void fmDoc::LoadPage(QString& sNo, const QString& sSz, int iMode, bool bForce) { m_road->LoadPage(sNo, sSz, iMode, bForce); }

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

void fmDoc::ShowMsg(const QString& sText, int iKind)
{
    m_fky->PanelTx(sText, iKind);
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
        && Prompt::MsgBox(sPath + QStringLiteral("は新規ﾃﾞｰﾀｰﾍﾞｰｽの雛形です\n\n既定値を変更する以外の目的では開かないで下さい\n"
                                                 "この文書DBを開きますか"),
                          Prompt::OkCancel)
            == Prompt::Cancel)
        return;
    // The page being left may hold unsaved changes, here and in the page-edit window.
    if (!m_road->ChkUdt() || !sbDoc::LeaveDb())
        return;
    m_tree->trSort();
    gBusy = true;
    bool bOk = false;
    zSvr::inst().D_StDcDb(sPath, bOk);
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
    bOk = zSvr::inst().R_Val(QStringLiteral("Select DmFmt From kaUsr"), QStringLiteral("***")).toString()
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
    // A question or dialog on the screen is answered by its cancel.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
    // The page is saved or kept; nothing is left to ask about (the session is
    // ending and no one would answer).
    sbDoc::EndSession(!m_road->KeepUnsaved());
    edSetChanged(false);
    gBusy = false;
    bool bCancel = false;
    AppClose(bCancel);
    close();
    QCoreApplication::quit();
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

void fmDoc::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (isMinimized() || !m_loaded)
        return;
    m_fky->StSize();
    m_tree->StSize();
}

void fmDoc::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Coming back to the window refreshes the editor's tool bar.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded)
        m_txm->rtAct(TxCmd::RepaintBar);
}

void fmDoc::ShowFky(bool bShow)
{
    if (bShow == bFkyShow)
        return;
    m_fky->setVisible(bShow);
    if (bShow)
        m_fky->StSize();
    if (QAction* a = act("mnDisp", 0))
        a->setChecked(bShow);
    bFkyShow = bShow;
}

// --- settings ----------------------------------------------------------------------------

void fmDoc::twipsGeometry(bool bWrite)
{
    const double tx = Usr::TwipsPerPixelX(), ty = Usr::TwipsPerPixelY();
    if (bWrite) {
        const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
        m_set.nLeft = qint32(Vb::roundEven(g.x() * tx));
        m_set.nTop = qint32(Vb::roundEven(g.y() * ty));
        m_set.nWidth = qint32(Vb::roundEven(g.width() * tx));
        m_set.nHeight = qint32(Vb::roundEven(g.height() * ty));
        m_set.nTrxWd = qint32(Vb::roundEven(m_split->sizes().value(0) * tx));
        return;
    }
    qint32 l = m_set.nLeft, t = m_set.nTop, w = m_set.nWidth, h = m_set.nHeight;
    if (w == 0 || h == 0) {
        // First start: the design size, centred on the screen.
        const QRect scr = screen() ? screen()->geometry() : QRect(0, 0, 1280, 800);
        w = qint32(Vb::roundEven(width() * tx));
        h = qint32(Vb::roundEven(height() * ty));
        l = qint32(Vb::roundEven((scr.width() * tx - w) / 2));
        t = qint32(Vb::roundEven((scr.height() * ty - h) / 2));
    }
    Usr::FitWkArea(l, t, w, h);
    setGeometry(int(Vb::roundEven(l / tx)), int(Vb::roundEven(t / ty)), int(Vb::roundEven(w / tx)),
                int(Vb::roundEven(h / ty)));
    const int tree = int(Vb::roundEven(m_set.nTrxWd / tx));
    m_split->setSizes({tree, qMax(100, width() - tree)});
}

void fmDoc::RwSetting(bool bWrite)
{
    if (bWrite) {
        twipsGeometry(true);
        m_set.bFkyShow = bFkyShow;
        m_set.sAct = sDbPath;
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

// --- PageHost over the tree and the editor -----------------------------------------------

void fmDoc::edAct(int iJb, const QVariant& vArg) { m_txm->rtAct(qint32(iJb), vArg); }
void fmDoc::edChkUdt(bool& bCancel) { m_txm->ChkUdt(bCancel); }
bool fmDoc::edSetData(const QByteArray& yDt)
{
    bool ok = false;
    m_txm->SetData(yDt, ok, true);
    return ok;
}
bool fmDoc::edSetFile(const QString& sFL)
{
    bool ok = false;
    m_txm->SetDcFL(sFL, ok, true);
    return ok;
}
bool fmDoc::edInsData(const QByteArray& yDt)
{
    bool ok = false;
    m_txm->InsData(yDt, ok);
    return ok;
}
bool fmDoc::edSaveAs(const QString& sFL)
{
    ptext::TxEngine* e = edEngine();
    const bool ok = e && QFileInfo(sFL).dir().mkpath(QStringLiteral(".")) && e->saveFile(sFL, ptext::FmtDocx);
    edEndEngine();
    return ok;
}
QString fmDoc::edTitle() const { return m_txm->Title(); }
void fmDoc::edSetTitle(const QString& s) { m_txm->Title(s); }
bool fmDoc::edChanged() const { return m_txm->bDcEdt(); }
void fmDoc::edSetChanged(bool b) { m_txm->bDcEdt(b); }
void fmDoc::edSetPageNo(qint32 n) { m_txm->nTmpNo = n; }
ptext::TxEngine* fmDoc::edEngine()
{
    ptext::TxEngine* e = nullptr;
    m_txm->GetObj(e);
    return e;
}
void fmDoc::edEndEngine() { m_txm->EndObj(); }
void fmDoc::edFindWord(const QString& s) { m_txm->FndWd(s); }
void fmDoc::trSetTmpKy() { m_tree->SetTmpKy(); }
void fmDoc::trSetRcnt(const QString& sNo, const QString& sSz) { m_tree->SetRcnt(sNo, sSz); }
void fmDoc::trFocus() { m_tree->setFocus(); }
void fmDoc::trUdtNd(QString& sSz, const QString& sSzB, qint32 nNo) { m_tree->UdtNd(sSz, sSzB, nNo); }
void fmDoc::trTagTree(const QString& sSz, const QString& sNo) { m_tree->TagTree(sSz, sNo); }
QString fmDoc::trSlctdKy() const { return m_tree->SlctdKy(); }
QString fmDoc::trNodeText() const
{
    QString s;
    m_tree->GetNodeText(s);
    return s;
}
void fmDoc::trNew(int iPos) { m_tree->trNew(iPos); }
void fmDoc::trNdDL(const QString& sMsg) { m_tree->trNdDL(QString(), sMsg); }
void fmDoc::trRefresh() { m_tree->RefreshTree(); }
void fmDoc::trCdNew() { m_tree->cdNew(); }
void fmDoc::trDropNew() { m_tree->DropNew(); }

bool fmDoc::PickPage(const QString& sCaption, QString& sNo, QString& sTitle)
{
    sNo.clear();
    sTitle.clear();
    sbTrX::Picker().Act(sCaption, sNo, sTitle, false);
    return sNo.toInt() != 0;
}

void fmDoc::PageSaved()
{
    if (!HavePage()) {
        SetTrMenu(true);
        SetDbMenu(true);
    }
}

bool fmDoc::SaveEnabled() const
{
    // What the save item shows when the edit menu opens.
    bool bExDoc = false, bOvrw = false;
    m_txm->ChkJbMn0(bExDoc, bOvrw);
    return bOvrw;
}
