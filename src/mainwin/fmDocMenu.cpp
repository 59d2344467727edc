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
#include "mainwin/PageRoad.h"
#include "mainwin/sbRev.h"
#include "sitetools/SiteMenu.h"
#include "tree/sbProp.h"
#include "tree/sbTrRet.h"
#include "tree/uTrX.h"
#include "tree/uTrXClip.h"

#include <QApplication>
#include <QMenuBar>

namespace {

using Items = QList<QPair<int, QString>>;

// Menu groups of the key bar and the dispatcher.
const QHash<QString, int> kGroup = {{"mnFile", 2}, {"mnEdit", 3}, {"mnSelc", 5}, {"mnLocal", 6}, {"mnTree", 14}};

struct FKey {
    const char* key;
    int group, index;
    const char* caption;
    const char* tip;
};
const FKey kFKeys[] = {
    {"F2", 5, 0, "見出1", "指定範囲の書式を見出1(文書表題)のｽﾀｲﾙにします"},
    {"F3", 5, 1, "見出2", "指定範囲の書式を見出2(見出し大)のｽﾀｲﾙにします"},
    {"F4", 5, 2, "見出3", "指定範囲の書式を見出3(見出し小)のｽﾀｲﾙにします"},
    {"F5", 5, 3, "本文", "指定範囲の書式を本文のｽﾀｲﾙにします"},
    {"F6", 5, 4, "強調", "指定範囲の書式を強調のｽﾀｲﾙにします"},
    {"F7", 5, 5, "補足", "指定範囲の書式を補足のｽﾀｲﾙにします"},
    {"F8", 3, 18, "更新", "現在の文書を更新します"},
    {"F9", 14, 1, "次Page", "次に新規ﾍﾟｰｼﾞを作成します"},
    {"C1", 2, 0, "IEﾋﾞｭｰ", "IEでﾌﾟﾚﾋﾞｭｰを表示します"},
    {"C2", 2, 2, "ﾋﾞｭｰ", "ﾍﾟｰｼﾞﾋﾞｭ-を表示します"},
    {"C3", 2, 7, "Word", "MS Wordで開きます"},
    {"C4", 3, 15, "参照", "他のﾍﾟｰｼﾞを参照します"},
    {"C5", 6, 3, "画像", "外部画像ﾌｧｲﾙから画像を取り込みます"},
    {"C6", 6, 11, "ﾘﾝｸ", "ﾊｲﾊﾟｰﾘﾝｸを挿入します"},
    {"C7", 6, 12, "ﾀｸﾞ", "ﾀｸﾞ(文書ﾃﾞｰﾀｰﾍﾞｰｽ内のｰﾘﾝｸ)を挿入します"},
    {"C8", 6, 18, "改頁", "改頁を挿入します"},
    {"C9", 5, 9, "ﾌｫﾝﾄ", "指定範囲のﾌｫﾝﾄ･ｻｲｽﾞ･文字色を設定します"},
};

// Editor commands of the dispatcher by group and index.
const QHash<int, QHash<int, int>> kCommands = {
    {2, {{0, TxCmd::ViewHtml}, {2, TxCmd::PageView}, {6, TxCmd::Export}}},
    {3, {{0, TxCmd::Undo}, {1, TxCmd::Redo}, {3, TxCmd::Cut}, {4, TxCmd::Copy}, {9, TxCmd::Clear}, {10, TxCmd::SelectAll}, {12, TxCmd::Find}, {13, TxCmd::Replace}, {15, TxCmd::ViewOtherPage}, {16, TxCmd::Reformat}, {18, TxCmd::Save}}},
    {5, {{9, TxCmd::Font}, {10, TxCmd::Paragraph}, {11, TxCmd::List}, {14, TxCmd::FmtCopy}, {15, TxCmd::FmtPaste}}},
    {6, {{1, TxCmd::InsTextFile}, {3, TxCmd::InsPicture}, {4, TxCmd::InsPictureSized}, {5, TxCmd::InsMetafile}, {8, TxCmd::TextFrame}, {9, TxCmd::OleObject}, {11, TxCmd::Hyperlink}, {12, TxCmd::Tag}, {14, TxCmd::Tooltip}, {18, TxCmd::PageBreak}, {20, TxCmd::InlineFrame}, {21, TxCmd::ScriptFrame}}},
};

// Editor commands of the table submenus and the settings menu.
const QHash<QString, int> kTableCommands = {{"mnTins", TxCmd::TableInsert}, {"mnTsp", TxCmd::TableSplit},
                                            {"mnTdel", TxCmd::TableDelete}, {"mnTslc", TxCmd::TableSelect},
                                            {"mnProp", TxCmd::TableProps}};
const QHash<int, int> kUserCommands = {{0, TxCmd::PageSetup}, {1, TxCmd::Display}, {2, TxCmd::UserStyles},
                                       {3, TxCmd::PicLayout}, {4, TxCmd::StartOptions}, {6, TxCmd::DefaultPrinter}};

// The editor command a menu item sends, 0 for an item that is no editor command.
int editorCommand(const QString& arr, int idx)
{
    if (arr == QLatin1String("mnPast"))
        return TxCmd::PasteAs;
    if (arr == QLatin1String("mnUser"))
        return kUserCommands.value(idx);
    if (arr == QLatin1String("mnInsDc") && idx == 0)
        return TxCmd::InsDocFile;
    if (kTableCommands.contains(arr))
        return kTableCommands.value(arr);
    if (kGroup.contains(arr))
        return kCommands.value(kGroup.value(arr)).value(idx);
    return 0;
}

// The table menu: submenu -> (command, words by index).
struct TblMenu {
    const char* arr;
    const char* caption;
    int command;
    Items items;
};

} // namespace

QAction* fmDoc::act(const QString& arr, int idx) const { return m_act.value(arr).value(idx); }
QMenu* fmDoc::topMenu(const QString& arr, int idx) const { return m_top.value(arr).value(idx); }

void fmDoc::trigger(const QString& arr, int idx)
{
    if (QAction* a = act(arr, idx); a && a->isEnabled())
        a->trigger();
}

QMenu* fmDoc::addTop(const QString& arr, int idx, const QString& caption)
{
    QMenu* m = menuBar()->addMenu(caption);
    m_top[arr][idx] = m;
    m_act[arr][idx] = m->menuAction();
    return m;
}

QAction* fmDoc::addItem(QMenu* m, const QString& arr, int idx, const QString& caption, const QKeySequence& key,
                        const QString& keyText)
{
    QAction* a = m->addAction(keyText.isEmpty() ? caption : caption + '\t' + keyText);
    a->setData(QVariant::fromValue(QPair<QString, int>(arr, idx)));
    a->setObjectName(arr + '_' + QString::number(idx));
    if (!key.isEmpty())
        a->setShortcut(key);
    m_act[arr][idx] = a;
    connect(a, &QAction::triggered, this, [this, arr, idx] { onMenu(arr, idx); });
    return a;
}

void fmDoc::addItems(QMenu* m, const QString& arr, const Items& items)
{
    int last = -1;
    for (const auto& [idx, caption] : items) {
        if (idx > last + 1 && last >= 0)
            m->addSeparator();
        addItem(m, arr, idx, caption);
        last = idx;
    }
}

void fmDoc::buildMenus()
{
    // 文書ﾌｧｲﾙ
    QMenu* db = addTop("mnDcDb", 0, "文書ﾌｧｲﾙ(&F)");
    addItem(db, "mnDb", 0, "新規(&N)", QKeySequence("Ctrl+N"));
    addItem(db, "mnDb", 1, "開く(&O)", QKeySequence("Ctrl+O"));
    addItem(db, "mnDb", 2, "別名保存(&A)");
    db->addSeparator();
    QMenu* rc = db->addMenu("最近開いたﾌｧｲﾙ");
    m_top["mnDb"][4] = rc;
    m_act["mnDb"][4] = rc->menuAction();
    QMenu* ret = db->addMenu("保守");
    m_top["mnDb"][5] = ret;
    m_act["mnDb"][5] = ret->menuAction();
    addItems(ret, "mnDbRet", {{0, "ﾃﾞｰﾀｰﾍﾞｰｽの最適化(&C)"}, {1, "ﾃﾞｰﾀｰﾍﾞｰｽを空にする"}, {3, "ﾕｰｻﾞｰﾃﾞｰﾀｰﾌｫﾙﾀﾞを開く"}});
    addItem(db, "mnDb", 6, "閉じる(&C)")->setEnabled(false);
    m_act["mnExit"][0] = db->addSeparator();
    addItem(db, "mnExit", 1, "終了(&X)");

    // 文脈: the page context menu, also the tree's right-click menu.
    QMenu* tr = addTop("mnDcDb", 1, "文脈(&C)");
    addItem(tr, "mnTree", 0, "前に新規ﾍﾟｰｼﾞ(&P)");
    addItem(tr, "mnTree", 1, "次に新規ﾍﾟｰｼﾞ(&N)", {}, "F9");
    addItem(tr, "mnTree", 2, "下に新規ﾍﾟｰｼﾞ(&D)");
    tr->addSeparator();
    addItems(tr, "mnTree", {{4, "前に移動"}, {5, "後へ移動"}});
    tr->addSeparator();
    addItems(tr, "mnTree", {{7, "切り取り(&T)"}, {8, "ｺﾋﾟ-(&C)"}});
    QMenu* paste = tr->addMenu("貼り付け(&P)");
    m_act["mnTree"][9] = paste->menuAction();
    QAction* pick = addItem(paste, "mnCpT", 0, "既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)");
    m_clipMenu = new uTrXClipMenu(m_tree, paste, pick);
    tr->addSeparator();
    addItem(tr, "mnTree", 11, "現在の文書を複写して次に挿入");
    QMenu* batch = tr->addMenu("一括(複写・移動・削除)");
    m_act["mnTree"][12] = batch->menuAction();
    addItems(batch, "mnTrRet", {{0, "複写・移動 (指定ノードから、このノードの下位へ)"},
                              {1, "複写・移動 (このﾉｰﾄﾞの下位を、指定ノードへ)"}, {2, "削除 (このﾉｰﾄﾞの下位を)"}});
    tr->addSeparator();
    addItems(tr, "mnTree", {{14, "既存のﾍﾟｰｼﾞの文書を複写"}, {15, "文書ﾌｧｲﾙから読込(doc,rtf,txt)"}});
    tr->addSeparator();
    addItems(tr, "mnTree", {{17, "削除(&D)"}, {18, "名前の変更"}});
    tr->addSeparator();
    addItem(tr, "mnTree", 20, "ﾌﾟﾛﾊﾟﾃｨ");
    addItem(tr, "mnTree", 22, "逆引き");

    // ｻｲﾄ: what this window does of the site menu.
    QMenu* web = addTop("mnDcDb", 3, "ｻｲﾄ(&S)");
    addItem(web, "mnWeb", 12, "ｻｲﾄ出力PCの初期化");
    SiteMenu::Add(web, {[this] { bool c = false; m_txm->ChkUdt(c); return !c; }, [this] { return qint64(curNo()); }});

    // ﾍﾟｰｼﾞ
    QMenu* file = addTop("mnJb", 0, "ﾍﾟｰｼﾞ(&P)");
    addItem(file, "mnFile", 0, "IEでﾌﾟﾚﾋﾞｭｰ", {}, "Ctrl+F1");
    file->addSeparator();
    addItem(file, "mnFile", 2, "ﾍﾟｰｼﾞﾋﾞｭ-・印刷", {}, "Ctrl+F2");
    file->addSeparator();
    addItem(file, "mnFile", 6, "名前を付けて保存(&O)");
    addItem(file, "mnFile", 7, "Wordで開く(&W)", {}, "Ctrl+F3");

    // 編集
    QMenu* ed = addTop("mnJb", 1, "編集(&E)");
    addItem(ed, "mnEdit", 0, "元に戻す(&U)", QKeySequence("Ctrl+Z"));
    addItem(ed, "mnEdit", 1, "やり直し(&R)", QKeySequence("Ctrl+Y"));
    ed->addSeparator();
    addItem(ed, "mnEdit", 3, "切り取り(&T)");
    addItem(ed, "mnEdit", 4, "ｺﾋﾟｰ(&C)");
    QMenu* past = ed->addMenu("貼り付け");
    m_act["mnEdit"][5] = past->menuAction();
    addItem(past, "mnPast", 0, "ｵﾌﾞｼﾞｪｸﾄとして貼り付け", QKeySequence("Ctrl+V"));
    addItem(past, "mnPast", 2, "画像として貼り付け", QKeySequence("Ctrl+B"));
    addItem(past, "mnPast", 3, "ﾃｷｽﾄとして貼り付け", QKeySequence("Ctrl+T"));
    ed->addSeparator();
    addItem(ed, "mnEdit", 8, "初期化");
    addItem(ed, "mnEdit", 9, "ｸﾘｱ(&A)", {}, "Del");
    addItem(ed, "mnEdit", 10, "全て選択(&L)", QKeySequence("Ctrl+A"));
    ed->addSeparator();
    addItem(ed, "mnEdit", 12, "検索(&F)", QKeySequence("Ctrl+F"));
    addItem(ed, "mnEdit", 13, "置換(&R)");
    ed->addSeparator();
    addItem(ed, "mnEdit", 15, "他のﾍﾟｰｼﾞを参照", {}, "Ctrl+F4");
    addItem(ed, "mnEdit", 16, "整形");
    ed->addSeparator();
    addItem(ed, "mnEdit", 18, "ﾍﾟｰｼﾞを更新", {}, "F8");

    connect(file, &QMenu::aboutToShow, this, [this] { menuStates(0); });
    connect(ed, &QMenu::aboutToShow, this, [this] { menuStates(1); });

    // 表示
    QMenu* disp = addTop("mnJb", 2, "表示(&V)");
    addItem(disp, "mnDisp", 0, "ﾌｧﾝｸｼｮﾝﾒﾆｭｰ")->setCheckable(true);
    act("mnDisp", 0)->setChecked(true);
    disp->addSeparator();
    addItem(disp, "mnDisp", 2, "最新の状態に更新");

    // 挿入
    QMenu* loc = addTop("mnJb", 3, "挿入(&I)");
    QMenu* insDc = loc->addMenu("文書(&D)");
    m_act["mnLocal"][0] = insDc->menuAction();
    addItems(insDc, "mnInsDc", {{0, "ﾜｰﾄﾞ・ﾜｰﾄﾞﾊﾟｯﾄ文書"}, {1, "他ﾍﾟｰｼﾞの文書"}});
    addItem(loc, "mnLocal", 1, "ﾃｷｽﾄ(&T)");
    loc->addSeparator();
    addItem(loc, "mnLocal", 3, "画像(&P)", {}, "Ctrl+F5");
    addItems(loc, "mnLocal", {{4, "画像(ｻｲｽﾞを指定して取込)"}, {5, "画像 WMF形式 (&W)"}});
    QMenu* chart = loc->addMenu("ｸﾞﾗﾌ･ﾁｬｰﾄ(&G)");
    m_act["mnLocal"][7] = chart->menuAction();
    addItems(loc, "mnLocal", {{8, "ﾃｷｽﾄﾌﾚｰﾑ(&F)"}, {9, "OLEｵﾌﾞｼﾞｪｸﾄ(&O)"}});
    loc->addSeparator();
    addItem(loc, "mnLocal", 11, "ﾊｲﾊﾟｰﾘﾝｸ(&L)", {}, "Ctrl+F6");
    addItem(loc, "mnLocal", 12, "ﾀｸﾞ(&G)", {}, "Ctrl+F7");
    loc->addSeparator();
    addItem(loc, "mnLocal", 14, "ﾂｰﾙﾁｯﾌﾟ(&T)");
    loc->addSeparator();
    addItem(loc, "mnLocal", 18, "改頁(&B)", {}, "Ctrl+F8");
    loc->addSeparator();
    addItems(loc, "mnLocal", {{20, "ｲﾝﾗｲﾝﾌﾚｰﾑ"}, {21, "javascript"}});

    // 書式
    QMenu* sel = addTop("mnJb", 4, "書式(&S)");
    const char* styles[] = {"表題1", "表題2", "表題3", "本文", "本文強調", "補足"};
    for (int i = 0; i < 6; ++i)
        addItem(sel, "mnSelc", i, styles[i], {}, "F" + QString::number(i + 2));
    sel->addSeparator();
    addItem(sel, "mnSelc", 9, "ﾌｫﾝﾄ(&F)", {}, "Ctrl+F9");
    addItems(sel, "mnSelc", {{10, "段落(&P)"}, {11, "ﾘｽﾄ(&L)"}});
    sel->addSeparator();
    addItems(sel, "mnSelc", {{14, "書式のｺﾋﾟｰ"}, {15, "書式の貼り付け"}});
    sel->addSeparator();
    addItems(sel, "mnSelc", {{17, "字下げ(任意)"}, {18, "文字数を指定して字下げ"}});

    // 表
    QMenu* tbl = addTop("mnJb", 5, "表(&T)");
    const QList<TblMenu> tbls = {
        {"mnTins", "挿入", TxCmd::TableInsert, {{0, "表"}, {2, "左側に列"}, {3, "右側に列"}, {5, "上に行"}, {6, "下に行"}}},
        {"mnTsp", "分割", TxCmd::TableSplit, {{0, "現在行の上で分割"}, {1, "現在行の下で分割"}}},
        {"mnTdel", "削除", TxCmd::TableDelete, {{0, "表"}, {1, "列"}, {2, "行"}}},
        {"mnTslc", "選択", TxCmd::TableSelect, {{0, "表"}, {1, "行"}, {2, "ｾﾙ"}}},
        {"mnProp", "ﾌﾟﾛﾊﾟﾃｨ", TxCmd::TableProps, {{0, "表"}, {1, "行"}, {2, "ｾﾙ"}}},
    };
    for (const TblMenu& t : tbls)
        addItems(tbl->addMenu(t.caption), t.arr, t.items);

    // 設定
    QMenu* usr = addTop("mnJb", 6, "設定(&U)");
    addItems(usr, "mnUser", {{0, "文書ﾍﾟｰｼﾞ(&P)"}, {1, "ﾍﾟｰｼﾞ表示"}, {2, "ﾕｰｻﾞｰｽﾀｲﾙ"}, {3, "画像ﾚｲｱｳﾄの既定値"},
                             {4, "初期頁・IME･更新確認"}, {6, "既定のﾌﾞﾘﾝﾀ設定"}, {9, "ﾊﾞｯｸｱｯﾌﾟとｷｬｯｼｭ"}});

    // 運用
    QMenu* app = addTop("mnJb", 7, "運用(&A)");
    QMenu* sys = app->addMenu("起動設定");
    addItems(sys, "mnApSys", {{0, "拡張子(*.txdb)の関連付け"}, {1, "「送る」にｼｮｰﾄｶｯﾄ作成"}});

    // The dated list's menu: popped up by the tree, never in the bar.
    QMenu* cod = addTop("mnJb", 8, "時系列のﾍﾟｰｼﾞ");
    addItems(cod, "mnCod", {{0, "新規(&N)"}, {2, "削除(&D)"}});
    cod->menuAction()->setVisible(false);

    QAction* help = menuBar()->addAction("ﾍﾙﾌﾟ(&H)");
    m_act["mnHelp"][0] = help;
    connect(help, &QAction::triggered, this, [] { yIni::inst().W_Help(QStringLiteral("mivory.htm")); });
    DisableUnbuilt();
}

void fmDoc::rebuildRecentMenu()
{
    QMenu* m = topMenu("mnDb", 4);
    m->clear();
    m_act["mnDbs"].clear();
    const QStringList& paths = m_set.recent;
    // With no recent database the item "1." stands alone and opens the file dialog.
    const int n = paths.isEmpty() ? 1 : int(paths.size());
    for (int k = 0; k < n; ++k) {
        QAction* a = addItem(m, "mnDbs", k, QString::number(k + 1) + '.' + paths.value(k));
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
    if (kGroup.contains(arr) && arr != QLatin1String("mnTree")) {
        fnMenu(kGroup[arr], idx);
    } else if (arr == QLatin1String("mnTree") || arr == QLatin1String("mnCpT") || arr == QLatin1String("mnCod")
               || arr == QLatin1String("mnTrRet")
               || arr == QLatin1String("mnInsDc")) {
        if (arr == QLatin1String("mnTree"))
            onPageMenu(idx);
        else if (arr == QLatin1String("mnCpT")) {
            QString no, title;
            if (PickPage(QStringLiteral("既存ﾍﾟｰｼﾞを参照"), no, title) && !title.trimmed().isEmpty())
                m_tree->trIns(-1, title, no);
        } else if (arr == QLatin1String("mnTrRet")) {
            Batch(idx);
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
    } else if (arr == QLatin1String("mnPast")) {
        static const QStringList words = {"OBJ", "", "PIC", "TXT"};
        if (editorHasFocus())
            m_txm->rtAct(TxCmd::PasteAs, words.value(idx));
    } else if (arr == QLatin1String("mnDisp")) {
        if (idx == 0)
            ShowFky(!bFkyShow);
        else
            m_road->RefreshPage();
    } else if (arr.startsWith(QLatin1String("mnT")) || arr == QLatin1String("mnProp")) {
        static const QHash<QString, QStringList> words = {{"mnTins", {"表", "", "左", "右", "", "上", "下"}},
                                                          {"mnTsp", {"上", "下"}},
                                                          {"mnTdel", {"表", "列", "行"}},
                                                          {"mnTslc", {"表", "行", "ｾﾙ"}},
                                                          {"mnProp", {"表", "行", "ｾﾙ"}}};
        const QString w = words.value(arr).value(idx);
        if (!w.isEmpty())
            m_txm->rtAct(kTableCommands.value(arr), w);
    } else if (arr == QLatin1String("mnUser") && idx == 9) {
        SaveOptions();
    } else if (arr == QLatin1String("mnUser")) {
        m_txm->rtAct(kUserCommands.value(idx));
    } else {
        onDbMenu(arr, idx);
    }
}

void fmDoc::onPageMenu(int idx)
{
    switch (idx) {
    case 0: case 1: case 2: m_road->NewPage(idx); break;
    case 4: m_tree->trMove(false); break;
    case 5: m_tree->trMove(true); break;
    case 7: m_tree->trCopy(true); break;
    case 8: m_tree->trCopy(false); break;
    case 11: m_road->DupPage(); break;
    case 14: m_road->CopyFromPage(); break;
    case 15: m_road->ReadDocFile(); break;
    case 17: m_road->DelPage(); break;
    case 18: m_tree->StratEdt(); break;
    case 20: ShowProp(); break;
    case 22: sbRev::Act(); break;
    default: break;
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
    const qint32 nTop = zSvr::inst()
                            .R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where boHide=0 And noLfP = 0 Order By inSrt"), 0)
                            .toInt();
    QString p, c;
    bool lnk = false;
    m_tree->GetPrCdNo(p, c, lnk);
    sbProp::Act(p, c, nTop, m_tree);
}

void fmDoc::Batch(int idx)
{
    sbTrRet& d = sbTrRet::inst();
    if (idx == 0)
        d.ActG(m_tree);
    else if (idx == 1)
        d.ActS(m_tree);
    else
        d.ActD(m_tree);
    // Whatever the dialog did, the originals are repaired and the tree rebuilt.
    Usr::TrChkLnk(false);
    m_tree->RefreshTree();
}

void fmDoc::onDbMenu(const QString& arr, int idx)
{
    if (arr == QLatin1String("mnDb")) {
        switch (idx) {
        case 0: NewDb(); break;
        case 1: OpenDb(QString()); break;
        case 2: SaveDbAs(); break;
        case 6: CloseDb(); break;
        default: break;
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
    } else if (arr == QLatin1String("mnWeb") && idx == 12) {
        ResetPubPc();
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
    case 2:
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
    case 3:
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
    case 5:
        if (iNdx >= 0 && iNdx <= 5) {
            m_txm->rtAct(TxCmd::Style, iNdx);
            return;
        }
        if (iNdx == 17 || iNdx >= 18) {
            m_txm->rtAct(TxCmd::Indent, iNdx == 17 ? 0 : 1);
            return;
        }
        break;
    case 14:
        if (iNdx == 1)
            m_road->NewPage(1);
        return;
    default:
        break;
    }
    if (cmd == 0)
        cmd = kCommands.value(iMenu).value(iNdx);
    if (cmd == 0)
        return;
    if ((cmd == TxCmd::Undo || cmd == TxCmd::Redo || cmd == TxCmd::Cut || cmd == TxCmd::SelectAll) && !editorHasFocus())
        return;
    m_txm->rtAct(cmd);
}

// --- function keys -------------------------------------------------------------------------

void fmDoc::SetFKeys()
{
    m_fky->cOn(this, false);
    for (const FKey& k : kFKeys)
        m_fky->cKey(QString::fromLatin1(k.key), k.group, qint16(k.index), QString::fromUtf8(k.caption),
                    QString::fromUtf8(k.tip));
}

// --- menu states -----------------------------------------------------------------------------

void fmDoc::menuStates(int iJb)
{
    bool bExDoc = false, bOvrw = false;
    if (iJb == 0) {
        m_txm->ChkJbMn0(bExDoc, bOvrw);
        for (int i : {0, 2, 6, 7})
            act("mnFile", i)->setEnabled(bExDoc);
        DisableUnbuilt();
        return;
    }
    bool bUndo = false, bRedo = false, bCopy = false, bPaste = false, bTx = false, bPc = false, bMt = false,
         bLk = false;
    int iRet = 0;
    m_txm->ChkJbMn1(bUndo, bRedo, bCopy, bPaste, bExDoc, bOvrw, bTx, bPc, bMt, bLk, iRet);
    act("mnEdit", 0)->setEnabled(bUndo && bExDoc);
    act("mnEdit", 1)->setEnabled(bRedo);
    act("mnEdit", 3)->setEnabled(bCopy);
    act("mnEdit", 4)->setEnabled(bCopy);
    act("mnEdit", 5)->setEnabled(bPaste);
    if (bPaste) {
        act("mnPast", 2)->setEnabled(bPc || bMt || bLk);
        act("mnPast", 3)->setEnabled(bTx);
    }
    for (int i : {8, 9, 10, 12, 13, 16})
        act("mnEdit", i)->setEnabled(bExDoc);
    act("mnEdit", 18)->setEnabled(bOvrw);
    DisableUnbuilt();
}

void fmDoc::DisableUnbuilt()
{
    for (auto g = m_act.cbegin(); g != m_act.cend(); ++g)
        for (auto it = g.value().cbegin(); it != g.value().cend(); ++it) {
            const int cmd = editorCommand(g.key(), it.key());
            if (cmd && it.value() && !uTxm::JobBuilt(cmd))
                it.value()->setEnabled(false);
        }
}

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
    const bool bPg = HavePage();
    // Save-as copies a database file: a server database has none.
    act("mnDb", 2)->setEnabled(bDb && zSvr::inst().bMnSaveAs);
    for (const auto& [arr, idx] : QList<QPair<QString, int>>{{"mnDbRet", 0}, {"mnDbRet", 1}, {"mnDb", 6}, {"mnDcDb", 1},
                                                             {"mnJb", 1}, {"mnJb", 3}, {"mnJb", 4}, {"mnJb", 5},
                                                             {"mnJb", 6}})
        act(arr, idx)->setEnabled(bDb);
    for (const auto& [arr, idx] : QList<QPair<QString, int>>{{"mnDcDb", 3}, {"mnJb", 0}})
        act(arr, idx)->setEnabled(bPg);
}
