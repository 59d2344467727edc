// The independent page-edit window's menus, dispatcher and menu states. Its
// menus but the first are rows of the menu table both page windows share.
#include "mainwin/sbDoc.h"

#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "mainwin/MenuCommands.h"
#include "mainwin/PageRoad.h"
#include "tree/uTrX.h"

#include <QMenu>

namespace {

bool is(const QString& a, const char* b) { return a == QLatin1String(b); }

} // namespace

const QList<MenuEntry>& sbDoc::MenuTable()
{
    static const QList<MenuEntry> t = [] {
        QList<MenuEntry> l = {
            {"", 0, "mnDcDb", 0, "操作(&F)"},
            {"mnDcDb", 0, "mnExit", 0, "閉じる(&C)"},
        };
        const QList<MenuEntry> rows = MenuRows(MenuWin::Edit);
        for (const auto& [arr, idx] :
             {QPair<const char*, int>{"mnDcDb", 1}, {"mnJb", 1}, {"mnJb", 2}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5}})
            l += MenuSet::Branch(rows, arr, idx);
        return l;
    }();
    return t;
}

void sbDoc::buildMenus()
{
    BuildMenus(MenuTable(), [this](const QString& arr, int idx) { onMenu(arr, idx); },
               {Place{"mnJb", 1}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5}, {"mnDcDb", 1}});
    DisableUnbuilt();
}

// --- dispatch --------------------------------------------------------------------------

void sbDoc::onMenu(const QString& arr, int idx)
{
    if (const int g = MenuCommands::Group(arr); g == mgEdit || g == mgSelc || g == mgLocal) {
        fnMenu(g, idx);
    } else if (SharedItem(arr, idx)) {
        return;
    } else if (is(arr, "mnTree")) {
        MenuCommands::PageItem(idx, *m_road, *m_tree);
    } else if (is(arr, "mnExit")) {
        close();
    } else if (const int cmd = MenuCommands::EditorCommand(arr, idx)) {
        // Paste-as, chart and the table submenus; an index without its word does nothing.
        const QString w = MenuCommands::Word(arr, idx);
        if (is(arr, "mnChart"))
            m_txm->rtAct(cmd);
        else if (!w.isEmpty())
            m_txm->rtAct(cmd, w);
    }
}

// Groups 3, 5 and 6 only, and no focus test: the commands reach the editor
// from the tree as well.
void sbDoc::fnMenu(qint32 iMenu, qint32 iNdx, const QString&)
{
    if (SharedCommand(iMenu, iNdx) || (iMenu != mgEdit && iMenu != mgSelc && iMenu != mgLocal))
        return;
    if (const int cmd = MenuCommands::GroupCommand(iMenu, iNdx))
        m_txm->rtAct(cmd);
}

// --- menu states -------------------------------------------------------------------------

bool sbDoc::hasDb() const { return !zSvr::inst().sSvr.isEmpty(); }

MenuState sbDoc::menuState(bool bEditor) const
{
    MenuState s;
    s.db = hasDb();
    PageState(s, bEditor);
    return s;
}

void sbDoc::menuStates(const QMenu* top)
{
    const MenuState s = menuState(top != topMenu("mnDcDb", 1));
    ApplyStates(top, s);
    if (top == topMenu("mnJb", 5) && s.inTf)
        act("mnTbl", 0)->setEnabled(false); // no table inside a text frame here
}
