#include "mainwin/sbDoc.h"

#include "core/shared/Globals.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"
#include "mainwin/PageRoad.h"
#include "tree/uTrX.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QSplitter>

namespace {
constexpr qint32 kTreeWidth = 3600; // twips: the tree pane before anything was stored
const char* const kGroup = "位置SUB";
} // namespace

sbDoc* sbDoc::Act(const QString& sExp, const QString& sAct)
{
    if (!s_win || s_win->m_closed)
        s_win = new sbDoc;
    s_win->open(sExp, sAct);
    return s_win;
}

sbDoc* sbDoc::Open() { return s_win && !s_win->m_closed ? s_win.data() : nullptr; }

bool sbDoc::LeaveDb()
{
    sbDoc* w = Open();
    if (!w)
        return true;
    if (!w->CloseWin())
        return false;
    w->close();
    return true;
}

const char* const sbDoc::kSlot = "_SUB";

void sbDoc::EndSession()
{
    sbDoc* w = Open();
    if (!w)
        return;
    w->m_road->KeepUnsaved();
    w->edSetChanged(false);
    w->CloseWin();
    w->close();
}

void sbDoc::OfferUnsaved(const QString& sExp, const QString& sAct)
{
    PageRoad::OfferKept(QString::fromLatin1(kSlot), [&] { return Act(sExp, sAct)->m_road.get(); });
}

sbDoc::sbDoc() : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("sbDoc"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Mivory"));
    resize(900, 680);
    setCentralWidget(MakePanes(m_split));
    // No Word copies, no auto-save and no head data: those are the main window's.
    PagePolicy policy;
    policy.bAutoSave = false;
    policy.bHeadData = false;
    policy.bRowFirst = true;
    policy.bTitleFocus = false;
    policy.sSlot = QString::fromLatin1(kSlot);
    m_road = std::make_unique<PageRoad>(static_cast<PageHost&>(*this), policy);
    m_road->bSaveDoc = false;
    m_road->bDocCash = false;
    buildMenus();
    wire();
}

sbDoc::~sbDoc()
{
    if (m_on)
        m_txm->cOff();
}

void sbDoc::wire()
{
    connect(m_tree, &uTrX::eSetDoc, this,
            [this](const QString&, const QString& sNo, const QString& sSz, int iJb, bool bHg) {
                SetDoc(sNo, sSz, iJb, bHg);
            });
    connect(m_tree, &uTrX::eChkMove, this, [this](bool& bCancel) { m_road->ChkMove(bCancel); });
    connect(m_tree, &uTrX::eFmMsg, this, [this](const QString& s) { ShowMsg(s, 0); });
    connect(m_tree, &uTrX::eFndWd, this, [this](const QString& s) { m_txm->FndWd(s); });
    // The lists below the tree have no menu here.
    connect(m_tree, &uTrX::eRightClick, this, [this](bool bTrv) {
        if (QMenu* m = topMenu("mnDcDb", 1); bTrv && m->menuAction()->isEnabled())
            m->popup(QCursor::pos());
    });
    connect(m_txm, &uTxm::eSaveDB, this, [this](bool& bOk) { bOk = m_road->SaveDB(); });
    connect(m_txm, &uTxm::eClckLink, this,
            [this](const QString& t, const QString& c, const QString& l) { m_road->ClckLink(t, c, l); });
    connect(m_txm, &uTxm::eRtAct, this, [this](qint32& iJb) {
        if (iJb == TxCmd::InsOtherPage)
            m_road->InsOtherPage();
    });
}

void sbDoc::open(const QString& sExp, const QString& sAct)
{
    // Opening again settles the page shown first; Cancel keeps it as it is.
    if (m_on && !m_road->ChkUdt()) {
        raise();
        activateWindow();
        return;
    }
    gBusy = true;
    bFkyShow = true;
    act("mnDcDb", 1)->setEnabled(false);
    act("mnLocal", 7)->setVisible(false);
    RwSetting(false);
    if (!m_on) {
        m_txm->cOn(this, 2);
        m_txm->rtAct(TxCmd::WordCopies, false);
        m_on = true;
    }
    SetFKeys();
    m_fky->StSize();
    ClearView();
    QString exp = sExp, cur = sAct;
    m_tree->SetExPndNds(exp, cur);
    m_tree->StSize();
    m_tree->SetFrame(1);
    gBusy = false;
    show();
    raise();
    activateWindow();
}

void sbDoc::ClearView()
{
    gBusy = true;
    m_road->SetCurNo(0);
    m_txm->rtAct(TxCmd::New);
    m_tree->ClearItem();
    m_tree->SetNodes(QStringLiteral("0"));
    m_tree->SetFrame(1);
    gBusy = false;
    SetTrMenu(true);
    act("mnDcDb", 1)->setEnabled(true);
}

qint32 sbDoc::curNo() const { return m_road->nCurNo; }

void sbDoc::SetDoc(const QString& sNo, const QString& sSz, int iJb, bool bHg)
{
    if (gBusy)
        return;
    // The context menu serves page nodes only, not tags or the lists' pages.
    act("mnDcDb", 1)->setEnabled(iJb == 0);
    m_road->SetDoc(sNo, sSz, iJb, bHg);
}

// --- closing -----------------------------------------------------------------------

bool sbDoc::CloseWin()
{
    if (m_closed)
        return true;
    if (m_road->nCurNo > 0 && !m_road->ChkUdt())
        return false;
    if (m_on) {
        m_txm->cOff();
        m_on = false;
    }
    RwSetting(true);
    m_tree->trSort();
    m_closed = true;
    return true;
}

void sbDoc::closeEvent(QCloseEvent* e)
{
    if (m_closed || (!gBusy && CloseWin()))
        e->accept();
    else
        e->ignore();
}

void sbDoc::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (isMinimized() || !m_on)
        return;
    m_fky->StSize();
    m_tree->StSize();
}

void sbDoc::ShowFky(bool bShow)
{
    if (bShow == bFkyShow)
        return;
    m_fky->setVisible(bShow);
    if (bShow)
        m_fky->StSize();
    act("mnDisp", 0)->setChecked(bShow);
    bFkyShow = bShow;
}

// --- settings: the group 位置SUB, in twips ---------------------------------------------

void sbDoc::RwSetting(bool bWrite)
{
    yIni& ini = yIni::inst();
    const double tx = Usr::TwipsPerPixelX(), ty = Usr::TwipsPerPixelY();
    ini.GetGtx(QString::fromUtf8(kGroup));
    if (bWrite) {
        const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
        ini.SetVal(QStringLiteral("Left"), qint64(Vb::roundEven(g.x() * tx)));
        ini.SetVal(QStringLiteral("Top"), qint64(Vb::roundEven(g.y() * ty)));
        ini.SetVal(QStringLiteral("Width"), qint64(Vb::roundEven(g.width() * tx)));
        ini.SetVal(QStringLiteral("Height"), qint64(Vb::roundEven(g.height() * ty)));
        ini.SetVal(QStringLiteral("Function"), bFkyShow ? QStringLiteral("表示") : QStringLiteral("非表示"));
        ini.SetVal(QStringLiteral("TrxWd"), qint64(Vb::roundEven(m_split->sizes().value(0) * tx)));
        ini.SetGtx();
        return;
    }
    qint32 l = qint32(ini.vGtVal(QStringLiteral("Left"), 0)), t = qint32(ini.vGtVal(QStringLiteral("Top"), 0));
    qint32 w = qint32(ini.vGtVal(QStringLiteral("Width"), 0)), h = qint32(ini.vGtVal(QStringLiteral("Height"), 0));
    const qint32 trx = qint32(ini.vGtVal(QStringLiteral("TrxWd"), kTreeWidth));
    ShowFky(ini.vGtVal(QStringLiteral("Function"), "表示") == QStringLiteral("表示"));
    // Without a stored size the window keeps its designed size and place.
    if (w > 0 && h > 0) {
        Usr::FitWkArea(l, t, w, h);
        setGeometry(int(Vb::roundEven(l / tx)), int(Vb::roundEven(t / ty)), int(Vb::roundEven(w / tx)),
                    int(Vb::roundEven(h / ty)));
    }
    const int tree = int(Vb::roundEven(trx / tx));
    m_split->setSizes({tree, qMax(100, width() - tree)});
}
