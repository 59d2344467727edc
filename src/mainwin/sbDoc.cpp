/*
 * Runs the separate page-edit window from opening to closing, with one live window at a time held
 * in a guarded pointer. Opening settles the page shown before, switches the editor on once,
 * empties the view and then expands the tree to the nodes handed in. A page picked in the tree
 * comes back as a signal and goes through SetDoc to the page road, unless the shared busy flag is
 * up. Every way of closing passes through CloseWin, which must succeed before the window may go;
 * the session's end first keeps the edited page so that no question comes.
 */
#include "mainwin/sbDoc.h"

#include "core/shared/Globals.h"
#include "mainwin/SubSettings.h"
#include "editor/uTxm.h"
#include "mainwin/PageRoad.h"
#include "tree/uTrX.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>

sbDoc* sbDoc::Act(const QString& sExp, const QString& sAct)
{
    // A closed window may still exist until Qt deletes it, so m_closed is tested besides the
    // pointer; such a window is replaced, not reopened.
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
    // CloseWin has set m_closed by now, so closeEvent accepts at once and does not ask a second
    // time.
    w->close();
    return true;
}

const char* const sbDoc::kSlot = "_SUB";

void sbDoc::EndSession()
{
    sbDoc* w = Open();
    if (!w)
        return;
    // The work is kept first and only then marked unchanged; with the mark still up, CloseWin
    // would put the save question.
    w->m_road->KeepUnsaved();
    w->edSetChanged(false);
    w->CloseWin();
    w->close();
}

void sbDoc::OfferUnsaved(const QString& sExp, const QString& sAct)
{
    // Act runs inside the callback, so the window opens only if OfferKept asks for its page road.
    PageRoad::OfferKept(QString::fromLatin1(kSlot), [&] { return Act(sExp, sAct)->m_road.get(); });
}

namespace {
// No Word copies, no auto-save and no head data: those are the main window's.
PagePolicy editPolicy()
{
    PagePolicy policy;
    policy.bAutoSave = false;
    policy.bHeadData = false;
    policy.bRowFirst = true;
    policy.bTitleFocus = false;
    policy.sSlot = QString::fromLatin1(sbDoc::kSlot);
    return policy;
}
} // namespace

sbDoc::sbDoc() : PageWindow(MenuWin::Edit, editPolicy(), nullptr)
{
    setObjectName(QStringLiteral("sbDoc"));
    // Closing deletes the window, which also sets s_win to null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Mivory"));
    resize(900, 680);
    m_road->bSaveDoc = false;
    m_road->bDocCash = false;
    buildMenus();
    wire();
}

// CloseWin clears m_on, so the editor is switched off here only if the close sequence did not do
// it.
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
    // The lists below the tree have no menu here.
    connect(m_tree, &uTrX::eRightClick, this, [this](bool bTrv) {
        if (QMenu* m = topMenu("mnDcDb", 1); bTrv && m->menuAction()->isEnabled())
            m->popup(QCursor::pos());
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
    // ClearView has already lowered the busy flag, so a page signalled while the nodes expand is
    // not turned away by SetDoc.
    m_tree->SetExPndNds(exp, cur);
    m_tree->StSize();
    m_tree->SetFrame(1);
    gBusy = false;
    show();
    raise();
    activateWindow();
}

// Leaves no page current and the editor empty. It ends with the busy flag down even if the caller
// had raised it.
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
    // The question comes before anything is switched off or written, so a cancel leaves the window
    // fully usable. Without a current page nothing is asked.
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
    // While an action is running the close is refused, unless the close sequence has already been
    // through.
    if (m_closed || (!gBusy && CloseWin()))
        e->accept();
    else
        e->ignore();
}

// --- settings: the group 位置SUB, in twips ---------------------------------------------

void sbDoc::RwSetting(bool bWrite)
{
    if (bWrite) {
        const Twips p = TwipsPlace();
        SubWindowSettings set;
        set.left = p.left;
        set.top = p.top;
        set.width = p.width;
        set.height = p.height;
        set.tree = p.tree;
        set.keyBar = bFkyShow;
        set.Write();
        return;
    }
    const SubWindowSettings set = SubWindowSettings::Read();
    ShowFky(set.keyBar);
    // Without a stored size the window keeps its designed size and place.
    SetTwipsPlace({set.left, set.top, set.width, set.height, set.tree});
}
