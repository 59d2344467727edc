/*
 * Maps a menu item, named by its array and index, to what it sends: a dispatcher group, an editor
 * command or a word argument. The lookups read constant tables, and a miss yields 0 or an empty
 * string, so a caller can try several of them in turn. The key table uses the same group and index
 * numbers, which lets a function key and a menu item share one command. The page and batch items
 * have no command number; they act directly on the page road and tree passed in.
 */
#include "mainwin/MenuCommands.h"

#include "core/UsrDb.h"

#include "editor/uFky.h"
#include "editordlg/TxCmd.h"
#include "mainwin/MainMenus.h"
#include "mainwin/PageRoad.h"
#include "tree/sbTrRet.h"
#include "tree/uTrX.h"

#include <QHash>
#include <QStringList>

namespace MenuCommands {
namespace {

const QHash<QString, int> kGroup = {
    {"mnFile", mgFile}, {"mnEdit", mgEdit}, {"mnSelc", mgSelc}, {"mnLocal", mgLocal}, {"mnTree", mgTree}};

// Editor commands of the dispatcher by group and index.
const QHash<int, QHash<int, int>> kCommands = {
    {mgFile, {{0, TxCmd::ViewHtml}, {2, TxCmd::PageView}, {6, TxCmd::Export}}},
    {mgEdit,
     {{0, TxCmd::Undo},
      {1, TxCmd::Redo},
      {3, TxCmd::Cut},
      {4, TxCmd::Copy},
      {9, TxCmd::Clear},
      {10, TxCmd::SelectAll},
      {12, TxCmd::Find},
      {13, TxCmd::Replace},
      {15, TxCmd::ViewOtherPage},
      {16, TxCmd::Reformat},
      {18, TxCmd::Save}}},
    {mgSelc,
     {{9, TxCmd::Font}, {10, TxCmd::Paragraph}, {11, TxCmd::List}, {14, TxCmd::FmtCopy}, {15, TxCmd::FmtPaste}}},
    {mgLocal,
     {{1, TxCmd::InsTextFile},
      {3, TxCmd::InsPicture},
      {4, TxCmd::InsPictureSized},
      {5, TxCmd::InsMetafile},
      {8, TxCmd::TextFrame},
      {9, TxCmd::OleObject},
      {11, TxCmd::Hyperlink},
      {12, TxCmd::Tag},
      {14, TxCmd::Tooltip},
      {18, TxCmd::PageBreak},
      {20, TxCmd::InlineFrame},
      {21, TxCmd::ScriptFrame}}},
};

// Editor commands of the table submenus and the settings menu.
const QHash<QString, int> kTableCommands = {{"mnTins", TxCmd::TableInsert},
                                            {"mnTsp", TxCmd::TableSplit},
                                            {"mnTdel", TxCmd::TableDelete},
                                            {"mnTslc", TxCmd::TableSelect},
                                            {"mnProp", TxCmd::TableProps}};
// Index 5 has no entry, so it looks up as 0, no command.
const QHash<int, int> kUserCommands = {{0, TxCmd::PageSetup}, {1, TxCmd::Display},      {2, TxCmd::UserStyles},
                                       {3, TxCmd::PicLayout}, {4, TxCmd::StartOptions}, {6, TxCmd::DefaultPrinter}};

// The empty strings keep the later words at their menu index: in "mnTins" index 4 has no word and
// index 5 is "上".
const QHash<QString, QStringList> kWords = {{"mnPast", {"OBJ", "", "PIC", "TXT"}},
                                            {"mnTins", {"表", "", "左", "右", "", "上", "下"}},
                                            {"mnTsp", {"上", "下"}},
                                            {"mnTdel", {"表", "列", "行"}},
                                            {"mnTslc", {"表", "行", "ｾﾙ"}},
                                            {"mnProp", {"表", "行", "ｾﾙ"}}};

// The function keys of both page windows. The page-edit window has no new
// page after the current one (F9), no preview (C1), no page view (C2) and no
// Word (C3): there C3 views another page and C4 reformats.
const FKey kFKeys[] = {
    {"F2", mgSelc, 0, "見出1", "指定範囲の書式を見出1(文書表題)のｽﾀｲﾙにします"},
    {"F3", mgSelc, 1, "見出2", "指定範囲の書式を見出2(見出し大)のｽﾀｲﾙにします"},
    {"F4", mgSelc, 2, "見出3", "指定範囲の書式を見出3(見出し小)のｽﾀｲﾙにします"},
    {"F5", mgSelc, 3, "本文", "指定範囲の書式を本文のｽﾀｲﾙにします"},
    {"F6", mgSelc, 4, "強調", "指定範囲の書式を強調のｽﾀｲﾙにします"},
    {"F7", mgSelc, 5, "補足", "指定範囲の書式を補足のｽﾀｲﾙにします"},
    {"F8", mgEdit, 18, "更新", "現在の文書を更新します"},
    {"F9", mgTree, 1, "次Page", "次に新規ﾍﾟｰｼﾞを作成します", MenuWin::Main},
    {"C1", mgFile, 0, "IEﾋﾞｭｰ", "IEでﾌﾟﾚﾋﾞｭｰを表示します", MenuWin::Main},
    {"C2", mgFile, 2, "ﾋﾞｭｰ", "ﾍﾟｰｼﾞﾋﾞｭ-を表示します", MenuWin::Main},
    {"C3", mgFile, 7, "Word", "MS Wordで開きます", MenuWin::Main},
    {"C3", mgEdit, 15, "参照", "他のﾍﾟｰｼﾞを参照します", MenuWin::Edit},
    {"C4", mgEdit, 15, "参照", "他のﾍﾟｰｼﾞを参照します", MenuWin::Main},
    {"C4", mgEdit, 16, "整形", "段落を単純化します", MenuWin::Edit},
    {"C5", mgLocal, 3, "画像", "外部画像ﾌｧｲﾙから画像を取り込みます"},
    {"C6", mgLocal, 11, "ﾘﾝｸ", "ﾊｲﾊﾟｰﾘﾝｸを挿入します"},
    {"C7", mgLocal, 12, "ﾀｸﾞ", "ﾀｸﾞ(文書ﾃﾞｰﾀｰﾍﾞｰｽ内のｰﾘﾝｸ)を挿入します"},
    {"C8", mgLocal, 18, "改頁", "改頁を挿入します"},
    {"C9", mgSelc, 9, "ﾌｫﾝﾄ", "指定範囲のﾌｫﾝﾄ･ｻｲｽﾞ･文字色を設定します"},
};

} // namespace

int Group(const QString& arr) { return kGroup.value(arr); }

// An unknown group gives an empty inner table, which in turn gives 0. In mgEdit, index 3 gives
// TxCmd::Cut, while the unlisted index 2 gives 0.
int GroupCommand(int iGroup, int iNdx) { return kCommands.value(iGroup).value(iNdx); }

// The array names tested here do not overlap, so the order of the tests does not affect the
// result. A new array must keep to that or be placed with care.
int EditorCommand(const QString& arr, int idx)
{
    // The index plays no part in the command; Word turns it into the format, such as "PIC" for 2.
    if (arr == QLatin1String("mnPast"))
        return TxCmd::PasteAs;
    if (arr == QLatin1String("mnUser"))
        return kUserCommands.value(idx);
    // Other indexes of this array match no later test either and end at 0.
    if (arr == QLatin1String("mnInsDc") && idx == 0)
        return TxCmd::InsDocFile;
    // One command serves both arrays; MenuSet::HeaderFooter tells them apart by the signed number
    // it sends along.
    if (arr == QLatin1String("mnHeader") || arr == QLatin1String("mnFooter"))
        return TxCmd::HeaderFooter;
    if (arr == QLatin1String("mnChart"))
        return idx == 0 ? TxCmd::Chart : TxCmd::ChartData;
    // The submenu alone picks the command, and the index picks its argument in kWords.
    if (kTableCommands.contains(arr))
        return kTableCommands.value(arr);
    if (kGroup.contains(arr))
        return GroupCommand(kGroup.value(arr), idx);
    return 0;
}

QString Word(const QString& arr, int idx) { return kWords.value(arr).value(idx); }

void BindKeys(uFky& fky, QWidget* host, MenuWin win)
{
    fky.cOn(host, false);
    // The window values are tested as bits, so a key marked Both has to share a bit with each
    // window. C3 and C4 are listed twice, for different windows, so each window binds them once.
    for (const FKey& k : kFKeys)
        if (int(k.win) & int(win))
            fky.cKey(QString::fromLatin1(k.key), k.group, qint16(k.index), QString::fromUtf8(k.caption),
                     QString::fromUtf8(k.tip));
}

// Every index other than 0 and 1 runs the delete, so the caller must pass nothing beyond 2.
void TreeBatch(int idx, uTrX& tree)
{
    sbTrRet& d = sbTrRet::inst();
    if (idx == 0)
        d.ActG(&tree);
    else if (idx == 1)
        d.ActS(&tree);
    else
        d.ActD(&tree);
    // The repair comes before the refresh so that the rebuilt tree shows its result.
    Usr::TrChkLnk(false);
    tree.RefreshTree();
}

// True means that the index was recognised, not that the action succeeded or was carried through.
bool PageItem(int idx, PageRoad& road, uTrX& tree)
{
    switch (idx) {
    case 0:
    case 1:
    case 2:
        // The index itself goes on as the argument, so these three menu positions cannot be
        // renumbered alone.
        road.NewPage(idx);
        return true;
    case 4:
        tree.trMove(false);
        return true;
    case 5:
        tree.trMove(true);
        return true;
    case 7:
        // The flag runs the other way round from the move pair above: true comes first here, false
        // first there.
        tree.trCopy(true);
        return true;
    case 8:
        tree.trCopy(false);
        return true;
    case 11:
        road.DupPage();
        return true;
    case 14:
        road.CopyFromPage();
        return true;
    case 15:
        road.ReadDocFile();
        return true;
    case 17:
        road.DelPage();
        return true;
    case 18:
        tree.StratEdt();
        return true;
    default:
        return false;
    }
}

} // namespace MenuCommands
