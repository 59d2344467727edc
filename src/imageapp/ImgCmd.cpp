/*
 * Decides which part of the program carries out a group and item pair. OwnerOf tries the fixed
 * groups first, then the main window's table, and last asks the editor through EditorDoes. The one
 * piece of changing state is the registered detailed save function, which switches its menu item
 * on.
 */
#include "imageapp/ImgCmd.h"

#include "imageedit/uPcE.h"

#include <QHash>
#include <QSet>

namespace ImgCmd {
namespace {
DetailSaveFn& detail()
{
    // Created on first use, so registering works even during static initialization.
    static DetailSaveFn fn;
    return fn;
}

// The groups the main window carries out itself, with their items ("*" any item).
const QHash<QString, QSet<QString>>& routed()
{
    static const QHash<QString, QSet<QString>> r = {
        {"取込", {"範囲", "選択", "選択256", "非選択"}},
        {"ﾌｧｲﾙ", {"ﾌｧｲﾙを削除", "名前を付けて保存", "終了", "画像を添付してﾒｰﾙ", "SendTo", "ｻﾌﾞﾌｫｰﾑを開く"}},
        {"作業", {"連番をつけて保存", "ｴｸｽﾌﾟﾛｰﾗｰで開く", "ﾂﾘｰﾋﾞｰｭｰにｾｯﾄ"}},
        {"格納", {"連番をつけて保存", "ｴｸｽﾌﾟﾛｰﾗｰで開く", "ﾂﾘｰﾋﾞｰｭｰにｾｯﾄ", "画像格納の指定"}},
        {"ﾂﾘｰ", {"*"}},
        {"ﾌｫﾙﾀﾞ指定", {"*"}},
        {"ｻﾑﾈｲﾙ", {"不要なｻﾑﾈｲﾙの削除", "ｻｲｽﾞ等", "直下", "専用"}},
        {"APR", {"0", "1", "2", "4"}},
        {"削除前", {"*"}},
        {"行指定", {"*"}},
        {"表示", {"ｽｹｰﾙ", "実寸", "横合わせ", "縦合わせ", "ｽﾄﾚｯﾁ"}},
    };
    return r;
}
} // namespace

void SetDetailSave(DetailSaveFn fn) { detail() = std::move(fn); }
const DetailSaveFn& DetailSave() { return detail(); }

bool EditorDoes(const QString& g, const QString& c)
{
    // For JPG the item is not looked up in the list, so any item there goes on to IsBuilt.
    for (const auto& [group, items] : uPcE::Commands())
        if (group == g && (items.contains(c) || g == "JPG"))
            return uPcE::IsBuilt(g, c);
    return false;
}

Owner OwnerOf(const QString& g, const QString& c)
{
    if (g == "ｺﾏﾝﾄﾞ" || (g == "ﾏｸﾛ" && (c == "開始" || c == "終了" || c == "修正")))
        return Owner::Macro;
    if (g == "spImg" || g == "Cpds")
        return Owner::Requester;
    // Decided before the table, which does not list this item; otherwise it would fall through to
    // the editor.
    if (g == "ﾌｧｲﾙ" && c == "別名保存(詳細指定)")
        return detail() ? Owner::Router : Owner::None;
    // A listed group does not claim its unlisted items: those still go to the editor.
    const auto it = routed().constFind(g);
    if (it != routed().constEnd() && (it->contains("*") || it->contains(c)))
        return Owner::Router;
    return EditorDoes(g, c) ? Owner::Editor : Owner::None;
}
} // namespace ImgCmd
