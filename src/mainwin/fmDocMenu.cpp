// The main window's menus, the dispatcher of menu groups and function keys,
// and the menu states.
#include "mainwin/fmDoc.h"

#include "core/UsrDb.h"
#include "core/UsrShell.h"
#include "core/zSvr.h"
#include "platform/base/Prompt.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"
#include "mainwin/MenuCommands.h"
#include "mainwin/PageRoad.h"
#include "mainwin/sbDoc.h"
#include "mainwin/sbRev.h"
#include "sitetools/SiteMenu.h"
#include "tree/sbProp.h"
#include "tree/uTrX.h"
#include "tree/uTrXClip.h"

#include <QApplication>
#include <QMenuBar>
#include <QSet>

// Builds the main window's menu bar, routes what is chosen in it and keeps the items' states. A
// click arrives in onMenu as an array name and an index. Arrays that belong to a group go on to
// fnMenu, the rest are tried as items shared with the page-edit window, then matched by name, and
// what remains falls to onDbMenu. The states come from the flag SetDbMenu keeps and from the page.
// The menus must be built before anything looks an item up with act() or topMenu().
void fmDoc::buildMenus()
{
    // The recent list fills its submenu itself.
    BuildMenus(MainMenuTable(), [this](const QString& arr, int idx) { onMenu(arr, idx); },
               {Place{"mnJb", 0}, {"mnJb", 1}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5}, {"mnDcDb", 1}},
               {Place{"mnDb", 4}});
    // 終了 while a command runs asks for the end, as the window's close does.
    m_menus.SetEndItem(QStringLiteral("mnExit"), 1);
    // The site maintenance windows add their own items to the site menu.
    SiteMenu::Add(topMenu("mnDcDb", 3),
                  {[this] {
                       bool c = false;
                       // ChkUdt sets its argument to true on cancel, so the result is turned
                       // round: true lets the site command go on.
                       m_txm->ChkUdt(c);
                       return !c;
                   },
                   [this] { return qint64(curNo()); }});

    // The help item is not in the menu table, so it is registered by hand under "mnHelp", 0 and
    // connected directly instead of going through onMenu.
    QAction* help = menuBar()->addAction("ﾍﾙﾌﾟ(&H)");
    m_menus.put("mnHelp", 0, help);
    connect(help, &QAction::triggered, this, [] { yIni::inst().W_Help(QStringLiteral("mivory.htm")); });
    DisableUnbuilt();
    yIni::inst().HelpItem(help);
}

void fmDoc::rebuildRecentMenu()
{
    QMenu* m = topMenu("mnDb", 4);
    m->clear();
    // Clearing the QMenu deletes the actions it owns, so the entries that point to them have to go
    // at the same time.
    m_menus.clear("mnDbs");
    const QStringList& paths = m_set.recent;
    // With no recent database the item "1." stands alone and opens the file dialog.
    const int n = paths.isEmpty() ? 1 : int(paths.size());
    for (int k = 0; k < n; ++k) {
        // Labels count from 1 and indexes from 0: three paths give "1." to "3." at 0 to 2. The
        // bare path goes into the action's data, where openRecent reads it. For an empty list
        // paths.value(0) is an empty string, which makes OpenDb show the file dialog.
        QAction* a = m_menus.addItem(m, "mnDbs", k, QString::number(k + 1) + '.' + paths.value(k));
        a->setData(paths.value(k));
    }
    act("mnExit", 0)->setVisible(!paths.isEmpty());
}

void fmDoc::openRecent(int idx)
{
    QAction* a = act("mnDbs", idx);
    QString path = a ? a->data().toString() : QString();
    // OpenDb changes its argument: it trims it, fills in a dialog choice, or clears it when the
    // file is missing. The copy keeps the path that has to be dropped from the list.
    const QString was = path;
    OpenDb(path);
    // Empty now means that the file is gone or the dialog was cancelled. A database that exists
    // but failed to open, or that the user declined, keeps its place. The action may be touched
    // only in this case, because a successful open has rebuilt the menu and deleted it.
    if (path.isEmpty()) {
        m_set.DropRcnt(was);
        if (a)
            a->setVisible(false);
    }
}

// --- dispatch --------------------------------------------------------------------------

void fmDoc::onMenu(const QString& arr, int idx)
{
    // Group gives 0 for an array without a group. The page tree has a group too but is left out
    // here, because fnMenu knows only its item 1 while onPageMenu takes them all.
    if (const int g = MenuCommands::Group(arr); g && g != mgTree) {
        fnMenu(g, idx);
    } else if (SharedItem(arr, idx)) {
        return;
    } else if (arr == QLatin1String("mnTree")) {
        onPageMenu(idx);
    } else if (arr == QLatin1String("mnCod")) {
        if (idx == 0)
            m_road->NewDatedPage();
        else
            m_tree->cdDel();
    } else if (arr == QLatin1String("mnChart")) {
        m_txm->rtAct(MenuCommands::EditorCommand(arr, idx));
    } else if (arr == QLatin1String("mnPast")) {
        if (editorHasFocus())
            m_txm->rtAct(TxCmd::PasteAs, MenuCommands::Word(arr, idx));
    } else if (arr.startsWith(QLatin1String("mnT")) || arr == QLatin1String("mnProp")) {
        // The prefix "mnT" also fits "mnTree", which therefore has to be tested further up. An
        // item without a word sends nothing to the editor.
        const QString w = MenuCommands::Word(arr, idx);
        if (!w.isEmpty())
            m_txm->rtAct(MenuCommands::EditorCommand(arr, idx), w);
    } else if (arr == QLatin1String("mnUser") && idx == 9) {
        SaveOptions();
    } else if (arr == QLatin1String("mnUser") && idx == 11) {
        UdtDbStruct();
    } else if (arr == QLatin1String("mnMail")) {
        Mail(idx);
    } else if (arr == QLatin1String("mnIeSize")) {
        IeSize(idx);
    } else if (arr == QLatin1String("mnUser")) {
        // Items 9 and 11 of this array were taken by the branches above; the others are editor
        // commands.
        m_txm->rtAct(MenuCommands::EditorCommand(arr, idx));
    } else {
        onDbMenu(arr, idx);
    }
}

// PageItem gets the first try with the road and the tree; the numbers below count only when it
// returns false.
void fmDoc::onPageMenu(int idx)
{
    if (MenuCommands::PageItem(idx, *m_road, *m_tree))
        return;
    switch (idx) {
    case 20:
        ShowProp();
        break;
    case 21:
        TagReport();
        break;
    case 22:
        sbRev::Act();
        break;
    case 24: {
        QString exp, cur;
        m_tree->GetExPndNds(exp, cur);
        sbDoc::Act(exp, cur);
        break;
    }
    default:
        break;
    }
}

void fmDoc::RegisterFileType()
{
    const QString exe = QCoreApplication::applicationFilePath();
    bool ok = false;
    Usr::RegExt(QStringLiteral("txdbfile"), exe, QStringLiteral("txdb"), ok);
    if (ok)
        Prompt::MsgBox(QStringLiteral("拡張子(*.txdb)を ") + exe + QStringLiteral(" と関連付けしました"));
}

void fmDoc::ShowProp()
{
    // The first visible page at the top level: parent 0, not hidden, lowest sort value. It is 0
    // when there is no such page.
    const qint32 nTop =
        zSvr::inst()
            .R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where boHide=0 And noLfP = 0 Order By inSrt"), 0)
            .toInt();
    QString p, c;
    bool lnk = false;
    m_tree->GetPrCdNo(p, c, lnk);
    sbProp::Act(p, c, nTop, m_tree);
}

// Takes the arrays onMenu did not match. Single items with their own handling, such as "mnRet" 5
// and 6 or "mnWeb" 12, must stand before the branch that takes the whole array.
void fmDoc::onDbMenu(const QString& arr, int idx)
{
    if (arr == QLatin1String("mnDb")) {
        switch (idx) {
        case 0:
            NewDb();
            break;
        case 1:
            // The temporary picks the const overload, which works on a copy; the empty path brings
            // up the file dialog.
            OpenDb(QString());
            break;
        case 2:
            SaveDbAs();
            break;
        case 6:
            CloseDb();
            break;
        default:
            break;
        }
    } else if (arr == QLatin1String("mnDbs")) {
        openRecent(idx);
    } else if (arr == QLatin1String("mnDbRet")) {
        if (idx == 0)
            CompactMenu();
        else if (idx == 1)
            ClearDb();
        else if (idx == 3)
            yIni::inst().W_ExpFd(gUsrFd, false);
    } else if (arr == QLatin1String("mnExit")) {
        exitMenu();
    } else if (arr == QLatin1String("mnApSys")) {
        if (idx == 0)
            RegisterFileType();
        else
            yIni::inst().W_SendTo();
    } else if (arr == QLatin1String("mnRet") && (idx == 5 || idx == 6)) {
        // The import too asks first: it may replace the page in the editor.
        if (m_road->ChkUdt())
            idx == 5 ? ExpDb() : ImpDb();
    } else if (arr == QLatin1String("mnWeb") && idx == 12) {
        ResetPubPc();
    } else if (arr == QLatin1String("mnWeb") || arr == QLatin1String("mnRetWb")) {
        WebMenu(arr, idx);
    } else if (arr == QLatin1String("mnRet") || arr == QLatin1String("mnRetView")) {
        RetMenu(arr, idx);
    }
}

bool fmDoc::editorHasFocus() const
{
    // The focus usually sits on a child of the editor, hence the ancestor test. The pointer is
    // null when no widget of the program has the focus.
    const QWidget* f = QApplication::focusWidget();
    return f && (f == m_txm || m_txm->isAncestorOf(f));
}

void fmDoc::fnMenu(qint32 iMenu, qint32 iNdx, const QString&)
{
    if (SharedCommand(iMenu, iNdx))
        return;
    if (iMenu == mgFile && iNdx == 7) {
        m_road->OpenWord();
        return;
    }
    // These two file commands ask about unsaved changes first. Without a cancel they do not end
    // here but run on to the editor command below.
    if (iMenu == mgFile && (iNdx == 0 || iNdx == 1)) {
        bool bCancel = false;
        m_road->ChkUdt(bCancel);
        if (bCancel)
            return;
    }
    if (iMenu == mgTree) {
        if (iNdx == 1)
            m_road->NewPage(1);
        return;
    }
    const int cmd = MenuCommands::GroupCommand(iMenu, iNdx);
    if (cmd == 0)
        return;
    // These commands act on the editor's text, so they are dropped while the focus is elsewhere,
    // for example in the tree.
    if ((cmd == TxCmd::Undo || cmd == TxCmd::Redo || cmd == TxCmd::Cut || cmd == TxCmd::SelectAll) && !editorHasFocus())
        return;
    m_txm->rtAct(cmd);
}

// --- menu states -----------------------------------------------------------------------------

MenuState fmDoc::menuState(bool bEditor) const
{
    MenuState s;
    // This is the flag from the last SetDbMenu, not a test of sDbPath, so a path that is set but
    // was refused counts as no database.
    s.db = m_bDb;
    s.saveAs = zSvr::inst().bMnSaveAs;
    PageState(s, bEditor);
    return s;
}

// For the page menu "mnDcDb", 1 the editor is not asked; for the other menus it is.
void fmDoc::menuStates(const QMenu* top) { ApplyStates(top, menuState(top != topMenu("mnDcDb", 1))); }

void fmDoc::TagReport()
{
    // The page numbers in saTgs are looked for between dots, so page 12 searches for "%.12.%":
    // this finds ".5.12.7." but not ".112.".
    const zAry rows = zSvr::inst().R_Ary(QStringLiteral("Select noDoc, szDoc From msDoc Where saTgs like ?"),
                                         {"%." + QString::number(curNo()) + ".%"});
    QString msg;
    for (const QVariantList& r : rows.rows)
        msg += r.value(1).toString() + " (" + r.value(0).toString() + ")\n";
    Prompt::MsgBox(rows.isEmpty() ? QStringLiteral("この文書はタグ参照されていません")
                                  : msg + QStringLiteral("\tからタグ参照されています"));
}

void fmDoc::SetDbMenu(bool bDb)
{
    // Has to be set before ApplyDb, because menuState reads it. RwSetting also relies on it when
    // it decides whether the path is stored for the next start.
    m_bDb = bDb;
    m_menus.ApplyDb(menuState(false));
    DisableUnbuilt();
}
