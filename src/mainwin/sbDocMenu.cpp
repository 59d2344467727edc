// The independent page-edit window's menus, function keys, dispatcher and menu
// states. The insert, format and table menus are the main window's.
#include "mainwin/sbDoc.h"

#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "mainwin/MenuCommands.h"
#include "mainwin/PageRoad.h"
#include "platform/base/Prompt.h"
#include "tree/uTrX.h"
#include "tree/uTrXClip.h"

#include <QMenu>
#include <QMenuBar>

namespace {

using R = MenuRule;

using MenuCommands::FKey;
// No new page after the current one (F9), no preview (C1) and no page view (C2):
// those belong to the main window. C3 views another page and C4 reformats.
const FKey kFKeys[] = {
    {"F2", mgSelc, 0, "見出1", "指定範囲の書式を見出1(文書表題)のｽﾀｲﾙにします"},
    {"F3", mgSelc, 1, "見出2", "指定範囲の書式を見出2(見出し大)のｽﾀｲﾙにします"},
    {"F4", mgSelc, 2, "見出3", "指定範囲の書式を見出3(見出し小)のｽﾀｲﾙにします"},
    {"F5", mgSelc, 3, "本文", "指定範囲の書式を本文のｽﾀｲﾙにします"},
    {"F6", mgSelc, 4, "強調", "指定範囲の書式を強調のｽﾀｲﾙにします"},
    {"F7", mgSelc, 5, "補足", "指定範囲の書式を補足のｽﾀｲﾙにします"},
    {"F8", mgEdit, 18, "更新", "現在の文書を更新します"},
    {"C3", mgEdit, 15, "参照", "他のﾍﾟｰｼﾞを参照します"},
    {"C4", mgEdit, 16, "整形", "段落を単純化します"},
    {"C5", mgLocal, 3, "画像", "外部画像ﾌｧｲﾙから画像を取り込みます"},
    {"C6", mgLocal, 11, "ﾘﾝｸ", "ﾊｲﾊﾟｰﾘﾝｸを挿入します"},
    {"C7", mgLocal, 12, "ﾀｸﾞ", "ﾀｸﾞ(文書ﾃﾞｰﾀｰﾍﾞｰｽ内のｰﾘﾝｸ)を挿入します"},
    {"C8", mgLocal, 18, "改頁", "改頁を挿入します"},
    {"C9", mgSelc, 9, "ﾌｫﾝﾄ", "指定範囲のﾌｫﾝﾄ･ｻｲｽﾞ･文字色を設定します"},
};

bool is(const QString& a, const char* b) { return a == QLatin1String(b); }

} // namespace

const QList<MenuEntry>& sbDoc::MenuTable()
{
    static const QList<MenuEntry> t = [] {
        QList<MenuEntry> l = {
            {"", 0, "mnDcDb", 0, "操作(&F)"},
            {"mnDcDb", 0, "mnExit", 0, "閉じる(&C)"},

            {"", 0, "mnDcDb", 1, "文脈(&C)"},
            {"mnDcDb", 1, "mnTree", 0, "前に新規ﾍﾟｰｼﾞ(&P)", R::TrFirst},
            {"mnDcDb", 1, "mnTree", 1, "次に新規ﾍﾟｰｼﾞ(&N)", R::TrPage},
            {"mnDcDb", 1, "mnTree", 2, "下に新規ﾍﾟｰｼﾞ(&D)", R::TrNext},
            {"mnDcDb", 1, "mnTree", 4, "前に移動", R::TrUp},
            {"mnDcDb", 1, "mnTree", 5, "後へ移動", R::TrDown},
            {"mnDcDb", 1, "mnTree", 7, "切り取り(&T)", R::TrPage},
            {"mnDcDb", 1, "mnTree", 8, "ｺﾋﾟ-(&C)", R::TrPage},
            {"mnDcDb", 1, "mnTree", 9, "貼り付け(&P)", R::TrPages},
            {"mnTree", 9, "mnCpT", 0, "既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)"},
            {"mnDcDb", 1, "mnTree", 11, "現在のﾍﾟｰｼﾞを複写して次に挿入", R::TrPage},
            {"mnDcDb", 1, "mnTree", 12, "一括(複写・移動・削除)", R::TrPage},
            {"mnTree", 12, "mnTrRet", 0, "複写・移動(ここへ)"},
            {"mnTree", 12, "mnTrRet", 1, "複写・移動(ここから)"},
            {"mnTree", 12, "mnTrRet", 2, "削除"},
            {"mnDcDb", 1, "mnTree", 14, "既存のﾍﾟｰｼﾞから文書を複写", R::TrPages},
            {"mnDcDb", 1, "mnTree", 15, "文書ﾌｧｲﾙから読込(doc,rtf,txt)"},
            {"mnDcDb", 1, "mnTree", 17, "削除(&D)", R::TrPage},
            {"mnDcDb", 1, "mnTree", 18, "名前の変更", R::TrPage},

            {"", 0, "mnJb", 1, "編集(&E)"},
            {"mnJb", 1, "mnEdit", 0, "元に戻す(&U)", R::Undo, "Ctrl+Z"},
            {"mnJb", 1, "mnEdit", 1, "やり直し(&R)", R::Redo, "Ctrl+Y"},
            {"mnJb", 1, "mnEdit", 3, "切り取り(&T)", R::Copy},
            {"mnJb", 1, "mnEdit", 4, "ｺﾋﾟｰ(&C)", R::Copy},
            {"mnJb", 1, "mnEdit", 5, "貼り付け", R::Paste},
            {"mnEdit", 5, "mnPast", 0, "ｵﾌﾞｼﾞｪｸﾄとして貼り付け", R::Off, "Ctrl+V"},
            {"mnEdit", 5, "mnPast", 2, "画像として貼り付け", R::PastePic, "Ctrl+B"},
            {"mnEdit", 5, "mnPast", 3, "ﾃｷｽﾄとして貼付", R::PasteTxt, "Ctrl+T"},
            {"mnJb", 1, "mnEdit", 6, "貼り付け", R::Off},
            {"mnJb", 1, "mnEdit", 8, "初期化", R::ExDoc},
            {"mnJb", 1, "mnEdit", 9, "ｸﾘｱ(&A)", R::ExDoc, "Del"},
            {"mnJb", 1, "mnEdit", 10, "全て選択(&L)", R::ExDoc, "Ctrl+A"},
            {"mnJb", 1, "mnEdit", 12, "検索(&F)", R::ExDoc, "Ctrl+F"},
            {"mnJb", 1, "mnEdit", 13, "置換(&R)", R::ExDoc},
            {"mnJb", 1, "mnEdit", 15, "他のﾍﾟｰｼﾞを参照", R::Keep, "Ctrl+F3"},
            {"mnJb", 1, "mnEdit", 16, "整形", R::ExDoc, "Ctrl+F4"},
            {"mnJb", 1, "mnEdit", 18, "ﾍﾟｰｼﾞを更新", R::Ovrw, "F8"},

            {"", 0, "mnJb", 2, "表示(&V)"},
            {"mnJb", 2, "mnDisp", 0, "ﾌｧﾝｸｼｮﾝﾒﾆｭｰ"},
            {"mnJb", 2, "mnDisp", 2, "最新の状態に更新"},
        };
        for (int m : {3, 4, 5})
            l += MenuSet::Branch(MainMenuTable(), "mnJb", m);
        return l;
    }();
    return t;
}

void sbDoc::buildMenus()
{
    m_menus.Build(menuBar(), this, MenuTable(), [this](const QString& arr, int idx) { onMenu(arr, idx); });
    for (const auto& [arr, idx] :
         {QPair<const char*, int>{"mnJb", 1}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5}, {"mnDcDb", 1}}) {
        const QMenu* top = topMenu(arr, idx);
        connect(top, &QMenu::aboutToShow, this, [this, top] { menuStates(top); });
    }
    m_clipMenu = new uTrXClipMenu(m_tree, topMenu("mnTree", 9), act("mnCpT", 0));
    act("mnDisp", 0)->setCheckable(true);
    act("mnDisp", 0)->setChecked(true);
    for (const char* arr : {"mnHeader", "mnFooter"})
        for (int i : {0, 1})
            act(arr, i)->setCheckable(true);
    DisableUnbuilt();
}

void sbDoc::trigger(const QString& arr, int idx)
{
    if (QAction* a = act(arr, idx); a && a->isEnabled())
        a->trigger();
}

void sbDoc::SetFKeys() { MenuCommands::BindKeys(*m_fky, this, kFKeys); }

// --- dispatch --------------------------------------------------------------------------

void sbDoc::onMenu(const QString& arr, int idx)
{
    if (const int g = MenuCommands::Group(arr); g == mgEdit || g == mgSelc || g == mgLocal) {
        fnMenu(g, idx);
    } else if (is(arr, "mnTree")) {
        onPageMenu(idx);
    } else if (is(arr, "mnCpT")) {
        QString no, title;
        if (PickPage(QStringLiteral("既存ﾍﾟｰｼﾞを参照"), no, title) && !title.trimmed().isEmpty())
            m_tree->trIns(-1, title, no);
    } else if (is(arr, "mnTrRet")) {
        MenuCommands::TreeBatch(idx, *m_tree);
    } else if (is(arr, "mnInsDc")) {
        if (idx == 0)
            m_txm->rtAct(TxCmd::InsDocFile);
        else
            m_road->InsOtherPage();
    } else if (is(arr, "mnExit")) {
        close();
    } else if (is(arr, "mnDisp")) {
        if (idx == 0)
            ShowFky(!bFkyShow);
        else
            m_road->RefreshPage();
    } else if (is(arr, "mnHeader") || is(arr, "mnFooter")) {
        m_menus.HeaderFooter(*m_txm, arr, idx);
    } else if (const int cmd = MenuCommands::EditorCommand(arr, idx)) {
        // Paste-as, chart and the table submenus; an index without its word does nothing.
        const QString w = MenuCommands::Word(arr, idx);
        if (is(arr, "mnChart"))
            m_txm->rtAct(cmd);
        else if (!w.isEmpty())
            m_txm->rtAct(cmd, w);
    }
}

void sbDoc::onPageMenu(int idx) { MenuCommands::PageItem(idx, *m_road, *m_tree); }

// Groups 3, 5 and 6 only, and no focus test: the commands reach the editor
// from the tree as well.
void sbDoc::fnMenu(qint32 iMenu, qint32 iNdx, const QString&)
{
    int cmd = 0;
    if (iMenu == mgEdit) {
        if (iNdx == 18) {
            // Through the road, so that a failed save keeps the page marked as changed.
            m_road->SavePage();
            return;
        }
        if (iNdx == 8) {
            if (Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞ全体を初期化して良いですか"), Prompt::OkCancel) == Prompt::Ok)
                m_txm->rtAct(TxCmd::New);
            return;
        }
    } else if (iMenu == mgSelc) {
        if (iNdx >= 0 && iNdx <= 5) {
            m_txm->rtAct(TxCmd::Style, iNdx);
            return;
        }
        if (iNdx >= 17) {
            m_txm->rtAct(TxCmd::Indent, iNdx == 17 ? 0 : 1);
            return;
        }
    } else if (iMenu != mgLocal) {
        return;
    }
    cmd = MenuCommands::GroupCommand(iMenu, iNdx);
    if (cmd)
        m_txm->rtAct(cmd);
}

// --- menu states -------------------------------------------------------------------------

bool sbDoc::HavePage() const { return !zSvr::inst().sSvr.isEmpty() && iTrMenu == 2; }

void sbDoc::SetTrMenu(bool bHave)
{
    const int state = bHave ? 2 : 1;
    if (state == iTrMenu)
        return;
    act("mnTree", 0)->setText(bHave ? QStringLiteral("前に新規ﾍﾟｰｼﾞ(&P)") : QStringLiteral("最初のﾍﾟｰｼﾞ(&P)"));
    for (int i : {1, 2, 4, 5})
        act("mnTree", i)->setEnabled(bHave);
    iTrMenu = state;
}

MenuState sbDoc::menuState(bool bEditor) const
{
    MenuState s;
    s.db = !zSvr::inst().sSvr.isEmpty();
    s.pages = HavePage();
    m_tree->trChkDcm(s.newDc, s.canUp, s.canDown, s.cord);
    if (bEditor)
        MenuSet::EditorState(*m_txm, s);
    return s;
}

void sbDoc::menuStates(const QMenu* top)
{
    const MenuState s = menuState(top != topMenu("mnDcDb", 1));
    m_menus.Apply(top, s);
    if (top == topMenu("mnJb", 5) && s.inTf)
        act("mnTbl", 0)->setEnabled(false); // no table inside a text frame here
    if (top == topMenu("mnJb", 3))
        m_menus.MarkHeaderFooter(*m_txm);
    DisableUnbuilt();
}

void sbDoc::DisableUnbuilt() { m_menus.DisableUnbuilt(MenuCommands::EditorCommand); }
