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
const QHash<int, int> kUserCommands = {{0, TxCmd::PageSetup}, {1, TxCmd::Display},      {2, TxCmd::UserStyles},
                                       {3, TxCmd::PicLayout}, {4, TxCmd::StartOptions}, {6, TxCmd::DefaultPrinter}};

const QHash<QString, QStringList> kWords = {{"mnPast", {"OBJ", "", "PIC", "TXT"}},
                                            {"mnTins", {"表", "", "左", "右", "", "上", "下"}},
                                            {"mnTsp", {"上", "下"}},
                                            {"mnTdel", {"表", "列", "行"}},
                                            {"mnTslc", {"表", "行", "ｾﾙ"}},
                                            {"mnProp", {"表", "行", "ｾﾙ"}}};

} // namespace

int Group(const QString& arr) { return kGroup.value(arr); }

int GroupCommand(int iGroup, int iNdx) { return kCommands.value(iGroup).value(iNdx); }

int EditorCommand(const QString& arr, int idx)
{
    if (arr == QLatin1String("mnPast"))
        return TxCmd::PasteAs;
    if (arr == QLatin1String("mnUser"))
        return kUserCommands.value(idx);
    if (arr == QLatin1String("mnInsDc") && idx == 0)
        return TxCmd::InsDocFile;
    if (arr == QLatin1String("mnHeader") || arr == QLatin1String("mnFooter"))
        return TxCmd::HeaderFooter;
    if (arr == QLatin1String("mnChart"))
        return idx == 0 ? TxCmd::Chart : TxCmd::ChartData;
    if (kTableCommands.contains(arr))
        return kTableCommands.value(arr);
    if (kGroup.contains(arr))
        return GroupCommand(kGroup.value(arr), idx);
    return 0;
}

QString Word(const QString& arr, int idx) { return kWords.value(arr).value(idx); }

void BindKeys(uFky& fky, QWidget* host, std::span<const FKey> keys)
{
    fky.cOn(host, false);
    for (const FKey& k : keys)
        fky.cKey(QString::fromLatin1(k.key), k.group, qint16(k.index), QString::fromUtf8(k.caption),
                 QString::fromUtf8(k.tip));
}

void TreeBatch(int idx, uTrX& tree)
{
    sbTrRet& d = sbTrRet::inst();
    if (idx == 0)
        d.ActG(&tree);
    else if (idx == 1)
        d.ActS(&tree);
    else
        d.ActD(&tree);
    Usr::TrChkLnk(false);
    tree.RefreshTree();
}

bool PageItem(int idx, PageRoad& road, uTrX& tree)
{
    switch (idx) {
    case 0:
    case 1:
    case 2:
        road.NewPage(idx);
        return true;
    case 4:
        tree.trMove(false);
        return true;
    case 5:
        tree.trMove(true);
        return true;
    case 7:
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
