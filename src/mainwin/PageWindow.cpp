/*
 * Joins the tree, the editor and the page road of one window, and runs the menu items and commands
 * that both windows share. Signals from the tree and the editor mostly end in m_road, which is
 * looked up when the signal fires. A menu about to open calls the window's menuStates; PageState
 * gathers the facts for it and ApplyStates puts them on the items. BuildMenus has to run before
 * SetTrMenu, which uses the items unchecked, and HavePage relies on the iTrMenu value that
 * SetTrMenu leaves.
 */
#include "mainwin/PageWindow.h"

#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "editor/uTxm.h"
#include "mainwin/MenuCommands.h"
#include "platform/base/Prompt.h"
#include "tree/uTrX.h"
#include "tree/uTrXClip.h"

#include <QMenu>
#include <QMenuBar>
#include <QSplitter>

PageWindow::PageWindow(MenuWin win, const PagePolicy& policy, QWidget* parent) : QMainWindow(parent), m_win(win)
{
    // The panes come first, since wirePanes needs the tree and the editor as senders.
    setCentralWidget(MakePanes(m_split));
    m_road = std::make_unique<PageRoad>(static_cast<PageHost&>(*this), policy);
    wirePanes();
}

void PageWindow::wirePanes()
{
    // Several of these signals carry their answer back through a reference (bCancel, bOk). That
    // works because the slot runs directly inside the emit; a queued connection would answer too
    // late.
    connect(m_tree, &uTrX::eChkMove, this, [this](bool& bCancel) { m_road->ChkMove(bCancel); });
    connect(m_tree, &uTrX::eFmMsg, this, [this](const QString& s) { ShowMsg(s, 0); });
    connect(m_tree, &uTrX::eFndWd, this, [this](const QString& s) { m_txm->FndWd(s); });
    connect(m_txm, &uTxm::eSaveDB, this, [this](bool& bOk) { bOk = m_road->SaveDB(); });
    connect(m_txm, &uTxm::eClckLink, this,
            [this](const QString& t, const QString& c, const QString& l) { m_road->ClckLink(t, c, l); });
    connect(m_txm, &uTxm::eRtAct, this, [this](qint32& iJb) {
        if (iJb == TxCmd::InsOtherPage)
            m_road->InsOtherPage();
    });
}

void PageWindow::trigger(const QString& arr, int idx)
{
    if (QAction* a = act(arr, idx); a && a->isEnabled())
        a->trigger();
}

// --- menus -----------------------------------------------------------------------------

void PageWindow::BuildMenus(const QList<MenuEntry>& table, MenuSet::Click onClick,
                            std::initializer_list<Place> refreshed, const QList<Place>& emptySubmenus)
{
    // Built before anything else here, because act and topMenu look the items up in m_menus. The
    // table must hold the items named below: they are used without a null test.
    m_menus.Build(menuBar(), this, table, std::move(onClick), emptySubmenus);
    for (const auto& [arr, idx] : refreshed) {
        const QMenu* top = topMenu(arr, idx);
        connect(top, &QMenu::aboutToShow, this, [this, top] { menuStates(top); });
    }
    m_clipMenu = new uTrXClipMenu(m_tree, topMenu("mnTree", 9), act("mnCpT", 0));
    act("mnDisp", 0)->setCheckable(true);
    // Starts checked to agree with bFkyShow, which starts true.
    act("mnDisp", 0)->setChecked(true);
    for (const char* arr : {"mnHeader", "mnFooter"})
        for (int i : {0, 1})
            act(arr, i)->setCheckable(true);
}

void PageWindow::SetFKeys() { MenuCommands::BindKeys(*m_fky, this, m_win); }

void PageWindow::PageState(MenuState& s, bool bEditor) const
{
    s.pages = HavePage();
    m_tree->trChkDcm(s.newDc, s.canUp, s.canDown, s.cord);
    if (bEditor)
        MenuSet::EditorState(*m_txm, s);
}

void PageWindow::ApplyStates(const QMenu* top, const MenuState& s)
{
    m_menus.Apply(top, s, top == topMenu("mnDcDb", 1));
    if (top == topMenu("mnJb", 3))
        m_menus.MarkHeaderFooter(*m_txm);
    // Runs last, so that no rule applied above leaves an item without a handler enabled.
    DisableUnbuilt();
}

void PageWindow::DisableUnbuilt() { m_menus.DisableUnbuilt(MenuCommands::EditorCommand); }

void PageWindow::SetTrMenu(bool bHave)
{
    // iTrMenu starts at 0, which equals neither state, so the first call sets the texts and states
    // even when there is no page; later calls with the same answer return at once.
    const int state = bHave ? 2 : 1;
    if (state == iTrMenu)
        return;
    act("mnTree", 0)->setText(bHave ? QStringLiteral("前に新規ﾍﾟｰｼﾞ(&P)") : QStringLiteral("最初のﾍﾟｰｼﾞ(&P)"));
    for (int i : {1, 2, 4, 5})
        act("mnTree", i)->setEnabled(bHave);
    iTrMenu = state;
}

bool PageWindow::HavePage() const { return hasDb() && iTrMenu == 2; }

// --- items and commands both windows run alike ------------------------------------------

bool PageWindow::SharedItem(const QString& arr, int idx)
{
    if (arr == QLatin1String("mnCpT")) {
        QString no, title;
        // A picked page with a blank title is not inserted, just like a cancelled pick.
        if (PickPage(QStringLiteral("既存ﾍﾟｰｼﾞを参照"), no, title) && !title.trimmed().isEmpty())
            m_tree->trIns(-1, title, no);
    } else if (arr == QLatin1String("mnTrRet")) {
        MenuCommands::TreeBatch(idx, *m_tree);
    } else if (arr == QLatin1String("mnInsDc")) {
        if (idx == 0)
            m_txm->rtAct(TxCmd::InsDocFile);
        else
            m_road->InsOtherPage();
    } else if (arr == QLatin1String("mnDisp")) {
        // Goes by bFkyShow and not by the item's check mark, which the click itself has already
        // turned; ShowFky then sets the mark to match the bar.
        if (idx == 0)
            ShowFky(!bFkyShow);
        else
            m_road->RefreshPage();
    } else if (arr == QLatin1String("mnHeader") || arr == QLatin1String("mnFooter")) {
        m_menus.HeaderFooter(*m_txm, arr, idx);
    } else {
        return false;
    }
    return true;
}

bool PageWindow::SharedCommand(qint32 iMenu, qint32 iNdx)
{
    if (iMenu == mgEdit && iNdx == 18) {
        // Through the road, so that a failed save keeps the page marked as changed.
        m_road->SavePage();
    } else if (iMenu == mgEdit && iNdx == 8) {
        if (Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞ全体を初期化して良いですか"), Prompt::OkCancel) == Prompt::Ok)
            m_txm->rtAct(TxCmd::New);
    } else if (iMenu == mgSelc && iNdx >= 0 && iNdx <= 5) {
        m_txm->rtAct(TxCmd::Style, iNdx);
    } else if (iMenu == mgSelc && iNdx >= 17) {
        // Index 17 passes 0 and anything above it passes 1. In this group 6 to 16 match no branch
        // and return false, so the caller can handle them.
        m_txm->rtAct(TxCmd::Indent, iNdx == 17 ? 0 : 1);
    } else {
        return false;
    }
    return true;
}

// --- layout ----------------------------------------------------------------------------

void PageWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // Skipped while minimized, when the size is not one to lay out for, and until the window
    // reports its panes on.
    if (isMinimized() || !panesOn())
        return;
    m_fky->StSize();
    m_tree->StSize();
}

void PageWindow::ShowFky(bool bShow)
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

PageWindow::Twips PageWindow::TwipsPlace() const
{
    const double tx = Usr::TwipsPerPixelX(), ty = Usr::TwipsPerPixelY();
    // For a maximized window this is the place it returns to, so the full-screen size is not taken
    // as its own. At 15 twips per pixel, a width of 800 pixels becomes 12000.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    return {qint32(Vb::roundEven(g.x() * tx)), qint32(Vb::roundEven(g.y() * ty)), qint32(Vb::roundEven(g.width() * tx)),
            qint32(Vb::roundEven(g.height() * ty)), qint32(Vb::roundEven(m_split->sizes().value(0) * tx))};
}

void PageWindow::SetTwipsPlace(Twips t)
{
    const double tx = Usr::TwipsPerPixelX(), ty = Usr::TwipsPerPixelY();
    // Without a size, as in settings never written, the window stays where it is and only the tree
    // width below is applied. The fitting works in twips, so it comes before the division into
    // pixels.
    if (t.width > 0 && t.height > 0) {
        Usr::FitWkArea(t.left, t.top, t.width, t.height);
        setGeometry(int(Vb::roundEven(t.left / tx)), int(Vb::roundEven(t.top / ty)), int(Vb::roundEven(t.width / tx)),
                    int(Vb::roundEven(t.height / ty)));
    }
    const int tree = int(Vb::roundEven(t.tree / tx));
    // width() is read after setGeometry, so the editor gets what the new width leaves. At 15 twips
    // per pixel a tree of 3600 is 240 pixels, leaving 660 of 900; a window of 300 would leave 60,
    // and 100 is asked for instead.
    m_split->setSizes({tree, qMax(100, width() - tree)});
}
