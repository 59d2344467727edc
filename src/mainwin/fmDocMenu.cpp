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

namespace {

using MenuCommands::FKey;
const FKey kFKeys[] = {
    {"F2", mgSelc, 0, "見出1", "指定範囲の書式を見出1(文書表題)のｽﾀｲﾙにします"},
    {"F3", mgSelc, 1, "見出2", "指定範囲の書式を見出2(見出し大)のｽﾀｲﾙにします"},
    {"F4", mgSelc, 2, "見出3", "指定範囲の書式を見出3(見出し小)のｽﾀｲﾙにします"},
    {"F5", mgSelc, 3, "本文", "指定範囲の書式を本文のｽﾀｲﾙにします"},
    {"F6", mgSelc, 4, "強調", "指定範囲の書式を強調のｽﾀｲﾙにします"},
    {"F7", mgSelc, 5, "補足", "指定範囲の書式を補足のｽﾀｲﾙにします"},
    {"F8", mgEdit, 18, "更新", "現在の文書を更新します"},
    {"F9", mgTree, 1, "次Page", "次に新規ﾍﾟｰｼﾞを作成します"},
    {"C1", mgFile, 0, "IEﾋﾞｭｰ", "IEでﾌﾟﾚﾋﾞｭｰを表示します"},
    {"C2", mgFile, 2, "ﾋﾞｭｰ", "ﾍﾟｰｼﾞﾋﾞｭ-を表示します"},
    {"C3", mgFile, 7, "Word", "MS Wordで開きます"},
    {"C4", mgEdit, 15, "参照", "他のﾍﾟｰｼﾞを参照します"},
    {"C5", mgLocal, 3, "画像", "外部画像ﾌｧｲﾙから画像を取り込みます"},
    {"C6", mgLocal, 11, "ﾘﾝｸ", "ﾊｲﾊﾟｰﾘﾝｸを挿入します"},
    {"C7", mgLocal, 12, "ﾀｸﾞ", "ﾀｸﾞ(文書ﾃﾞｰﾀｰﾍﾞｰｽ内のｰﾘﾝｸ)を挿入します"},
    {"C8", mgLocal, 18, "改頁", "改頁を挿入します"},
    {"C9", mgSelc, 9, "ﾌｫﾝﾄ", "指定範囲のﾌｫﾝﾄ･ｻｲｽﾞ･文字色を設定します"},
};

} // namespace

void fmDoc::trigger(const QString& arr, int idx)
{
    if (QAction* a = act(arr, idx); a && a->isEnabled())
        a->trigger();
}

void fmDoc::buildMenus()
{
    using Place = QPair<QString, int>;
    // The recent list fills its submenu itself.
    m_menus.Build(menuBar(), this, MainMenuTable(), [this](const QString& arr, int idx) { onMenu(arr, idx); },
                  {Place{"mnDb", 4}});
    for (const auto& [arr, idx] :
         {Place{"mnJb", 0}, {"mnJb", 1}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5}, {"mnDcDb", 1}}) {
        const QMenu* top = topMenu(arr, idx);
        connect(top, &QMenu::aboutToShow, this, [this, top] { menuStates(top); });
    }
    m_clipMenu = new uTrXClipMenu(m_tree, topMenu("mnTree", 9), act("mnCpT", 0));
    // The site maintenance windows add their own items to the site menu.
    SiteMenu::Add(topMenu("mnDcDb", 3),
                  {[this] {
                       bool c = false;
                       m_txm->ChkUdt(c);
                       return !c;
                   },
                   [this] { return qint64(curNo()); }});
    act("mnDisp", 0)->setCheckable(true);
    act("mnDisp", 0)->setChecked(true);
    for (const char* arr : {"mnHeader", "mnFooter"})
        for (int i : {0, 1})
            act(arr, i)->setCheckable(true);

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
    m_menus.clear("mnDbs");
    const QStringList& paths = m_set.recent;
    // With no recent database the item "1." stands alone and opens the file dialog.
    const int n = paths.isEmpty() ? 1 : int(paths.size());
    for (int k = 0; k < n; ++k) {
        QAction* a = m_menus.addItem(m, "mnDbs", k, QString::number(k + 1) + '.' + paths.value(k));
        a->setData(paths.value(k));
    }
    act("mnExit", 0)->setVisible(!paths.isEmpty());
}

void fmDoc::openRecent(int idx)
{
    QAction* a = act("mnDbs", idx);
    QString path = a ? a->data().toString() : QString();
    const QString was = path;
    OpenDb(path);
    if (path.isEmpty()) {
        m_set.DropRcnt(was);
        if (a)
            a->setVisible(false);
    }
}

// --- dispatch --------------------------------------------------------------------------

void fmDoc::onMenu(const QString& arr, int idx)
{
    if (const int g = MenuCommands::Group(arr); g && g != mgTree) {
        fnMenu(g, idx);
    } else if (arr == QLatin1String("mnTree") || arr == QLatin1String("mnCpT") || arr == QLatin1String("mnCod")
               || arr == QLatin1String("mnTrRet") || arr == QLatin1String("mnInsDc")) {
        if (arr == QLatin1String("mnTree"))
            onPageMenu(idx);
        else if (arr == QLatin1String("mnCpT")) {
            QString no, title;
            if (PickPage(QStringLiteral("既存ﾍﾟｰｼﾞを参照"), no, title) && !title.trimmed().isEmpty())
                m_tree->trIns(-1, title, no);
        } else if (arr == QLatin1String("mnTrRet")) {
            MenuCommands::TreeBatch(idx, *m_tree);
        } else if (arr == QLatin1String("mnCod")) {
            if (idx == 0)
                m_road->NewDatedPage();
            else
                m_tree->cdDel();
        } else if (idx == 0) {
            m_txm->rtAct(TxCmd::InsDocFile);
        } else {
            m_road->InsOtherPage();
        }
    } else if (arr == QLatin1String("mnHeader") || arr == QLatin1String("mnFooter")) {
        m_menus.HeaderFooter(*m_txm, arr, idx);
    } else if (arr == QLatin1String("mnChart")) {
        m_txm->rtAct(MenuCommands::EditorCommand(arr, idx));
    } else if (arr == QLatin1String("mnPast")) {
        if (editorHasFocus())
            m_txm->rtAct(TxCmd::PasteAs, MenuCommands::Word(arr, idx));
    } else if (arr == QLatin1String("mnDisp")) {
        if (idx == 0)
            ShowFky(!bFkyShow);
        else
            m_road->RefreshPage();
    } else if (arr.startsWith(QLatin1String("mnT")) || arr == QLatin1String("mnProp")) {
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
        m_txm->rtAct(MenuCommands::EditorCommand(arr, idx));
    } else {
        onDbMenu(arr, idx);
    }
}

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
    const qint32 nTop =
        zSvr::inst()
            .R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where boHide=0 And noLfP = 0 Order By inSrt"), 0)
            .toInt();
    QString p, c;
    bool lnk = false;
    m_tree->GetPrCdNo(p, c, lnk);
    sbProp::Act(p, c, nTop, m_tree);
}

void fmDoc::onDbMenu(const QString& arr, int idx)
{
    if (arr == QLatin1String("mnDb")) {
        switch (idx) {
        case 0:
            NewDb();
            break;
        case 1:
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
    const QWidget* f = QApplication::focusWidget();
    return f && (f == m_txm || m_txm->isAncestorOf(f));
}

void fmDoc::fnMenu(qint32 iMenu, qint32 iNdx, const QString&)
{
    int cmd = 0;
    switch (iMenu) {
    case mgFile:
        if (iNdx == 7) {
            m_road->OpenWord();
            return;
        }
        if (iNdx == 0 || iNdx == 1) {
            bool bCancel = false;
            m_road->ChkUdt(bCancel);
            if (bCancel)
                return;
        }
        break;
    case mgEdit:
        if (iNdx == 18) {
            // The page save goes through the road so that a failed save keeps
            // the page marked as changed.
            m_road->SavePage();
            return;
        }
        if (iNdx == 8) {
            if (Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞ全体を初期化して良いですか"), Prompt::OkCancel) == Prompt::Ok)
                cmd = TxCmd::New;
        }
        break;
    case mgSelc:
        if (iNdx >= 0 && iNdx <= 5) {
            m_txm->rtAct(TxCmd::Style, iNdx);
            return;
        }
        if (iNdx == 17 || iNdx >= 18) {
            m_txm->rtAct(TxCmd::Indent, iNdx == 17 ? 0 : 1);
            return;
        }
        break;
    case mgTree:
        if (iNdx == 1)
            m_road->NewPage(1);
        return;
    default:
        break;
    }
    if (cmd == 0)
        cmd = MenuCommands::GroupCommand(iMenu, iNdx);
    if (cmd == 0)
        return;
    if ((cmd == TxCmd::Undo || cmd == TxCmd::Redo || cmd == TxCmd::Cut || cmd == TxCmd::SelectAll) && !editorHasFocus())
        return;
    m_txm->rtAct(cmd);
}

// --- function keys -------------------------------------------------------------------------

void fmDoc::SetFKeys() { MenuCommands::BindKeys(*m_fky, this, kFKeys); }

// --- menu states -----------------------------------------------------------------------------

MenuState fmDoc::menuState(bool bEditor) const
{
    MenuState s;
    s.db = m_bDb;
    s.saveAs = zSvr::inst().bMnSaveAs;
    s.pages = HavePage();
    m_tree->trChkDcm(s.newDc, s.canUp, s.canDown, s.cord);
    if (bEditor)
        MenuSet::EditorState(*m_txm, s);
    return s;
}

void fmDoc::menuStates(const QMenu* top)
{
    const QMenu* tree = topMenu("mnDcDb", 1);
    m_menus.Apply(top, menuState(top != tree), top == tree);
    if (top == topMenu("mnJb", 3))
        m_menus.MarkHeaderFooter(*m_txm);
    DisableUnbuilt();
}

void fmDoc::TagReport()
{
    const zAry rows = zSvr::inst().R_Ary(QStringLiteral("Select noDoc, szDoc From msDoc Where saTgs like ?"),
                                         {"%." + QString::number(curNo()) + ".%"});
    QString msg;
    for (const QVariantList& r : rows.rows)
        msg += r.value(1).toString() + " (" + r.value(0).toString() + ")\n";
    Prompt::MsgBox(rows.isEmpty() ? QStringLiteral("この文書はタグ参照されていません")
                                  : msg + QStringLiteral("\tからタグ参照されています"));
}

void fmDoc::DisableUnbuilt() { m_menus.DisableUnbuilt(MenuCommands::EditorCommand); }

void fmDoc::SetTrMenu(bool bHave)
{
    const int state = bHave ? 2 : 1;
    if (state == iTrMenu)
        return;
    act("mnTree", 0)->setText(bHave ? QStringLiteral("前に新規ﾍﾟｰｼﾞ(&P)") : QStringLiteral("最初のﾍﾟｰｼﾞ(&P)"));
    for (int i : {1, 2, 4, 5})
        act("mnTree", i)->setEnabled(bHave);
    iTrMenu = state;
}

bool fmDoc::HavePage() const { return !sDbPath.isEmpty() && iTrMenu == 2; }

void fmDoc::SetDbMenu(bool bDb)
{
    m_bDb = bDb;
    m_menus.ApplyDb(menuState(false));
    DisableUnbuilt();
}
