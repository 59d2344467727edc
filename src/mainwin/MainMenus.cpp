/*
 * Holds every menu entry of the main window and the page-edit window in one static table and hands
 * out the rows that belong to one window. A row names the menu it sits in by array and index, so
 * the tree of menus is spelled out by these references and by row order alone. MenuRows filters
 * the table by window bits, and MainMenuTable keeps the main window's result for the whole run.
 * Two small predicates sit beside the table: one sorts out the rules that depend on the database
 * alone, the other tells whether a key text may become a real shortcut.
 */
#include "mainwin/MainMenus.h"

#include <cstring>

using R = MenuRule;

// Gives true for exactly three rules and false for the rest, so a rule such as R::ExDoc or
// R::TrPage, which needs more than an open database, is not covered here. A new rule that depends
// on the database alone has to be added to this test, otherwise it is treated like those.
bool MenuRuleOfDb(MenuRule r) { return r == R::Db || r == R::SaveAs || r == R::Page; }

// Works on the key text as it stands in the table. "Ctrl+N" gives true, while "F9", "Ctrl+F1",
// "Del" and the empty string give false. The text must not be null, since its first character is
// read at once. The spelling matters too: the comparisons are case-sensitive and expect the exact
// forms "Del" and "Ctrl+".
bool MenuKeyIsShortcut(const char* key)
{
    // The empty string is the default of MenuEntry::key and means the entry shows no key. strcmp
    // returns 0 for equal texts, hence the negation. Only the bare "Del" is caught, not a longer
    // text that begins with it.
    if (!*key || !std::strcmp(key, "Del"))
        return false;
    // strncmp is nonzero when the first five characters differ, and then the text is examined from
    // its start. Otherwise the pointer moves past "Ctrl+", so "Ctrl+F5" is examined as "F5" and
    // gets the same answer as the plain function key. No other modifier is skipped, so a function
    // key behind a different prefix would count as a shortcut.
    const char* k = std::strncmp(key, "Ctrl+", 5) ? key : key + 5;
    // The digit after the F separates function keys from the letter F. "Ctrl+F" leaves "F", whose
    // second character is the terminating zero, so it stays a shortcut, while "Ctrl+F4" leaves
    // "F4" and does not. One digit is enough to check, because F10 and above also begin with 1 to
    // 9. The second character is read only after the first proved to be F, so the read never
    // passes the end of the text.
    return !(k[0] == 'F' && k[1] >= '1' && k[1] <= '9');
}

namespace {

using W = MenuWin;

// An entry one window shows: where the two windows differ, each has its own
// entry at the same place.
constexpr MenuEntry only(MenuWin w, MenuEntry e)
{
    // The entry came in by value, so only this copy changes. It replaces the default
    // MenuWin::Both, which the rows written without this wrapper keep.
    e.win = w;
    return e;
}

// The rows of both windows together, including pairs that share one place. The context menu mnDcDb
// 1, for instance, appears twice, once for each window, so this list has to pass through MenuRows
// before a menu is built from it; otherwise such places would be filled twice.
const QList<MenuEntry>& allRows()
{
    // Built once, at the first call. A row reads: containing menu and its index, own array and
    // index, caption, then optionally rule, key, hidden and window. {"mnDb", 5, "mnDbRet", 0, ...}
    // therefore sits inside the entry mnDb 5, which itself sits in mnDcDb 0. Array and index
    // together identify an entry within one window and must stay unique there. The indices are
    // identifiers, not positions, and may have gaps, as mnDb goes from 2 to 4. Place a submenu's
    // own row before the rows inside it, as is done throughout.
    static const QList<MenuEntry> t = {
        // 文書ﾌｧｲﾙ
        {"", 0, "mnDcDb", 0, "文書ﾌｧｲﾙ(&F)"},
        {"mnDcDb", 0, "mnDb", 0, "新規(&N)", R::Keep, "Ctrl+N"},
        {"mnDcDb", 0, "mnDb", 1, "開く(&O)", R::Keep, "Ctrl+O"},
        {"mnDcDb", 0, "mnDb", 2, "別名保存(&A)", R::SaveAs},
        {"mnDcDb", 0, "mnDb", 4, "最近開いたﾌｧｲﾙ"},
        {"mnDcDb", 0, "mnDb", 5, "保守"},
        {"mnDb", 5, "mnDbRet", 0, "ﾃﾞｰﾀｰﾍﾞｰｽの最適化(&C)", R::Db},
        {"mnDb", 5, "mnDbRet", 1, "ﾃﾞｰﾀｰﾍﾞｰｽを空にする", R::Db},
        {"mnDb", 5, "mnDbRet", 3, "ﾕｰｻﾞｰﾃﾞｰﾀｰﾌｫﾙﾀﾞを開く"},
        {"mnDcDb", 0, "mnDb", 6, "閉じる(&C)", R::Db},
        {"mnDcDb", 0, "mnExit", 0, "-"},
        {"mnDcDb", 0, "mnExit", 1, "終了(&X)"},

        // 文脈: the page context menu, also the tree's right-click menu.
        only(W::Main, {"", 0, "mnDcDb", 1, "文脈(&C)", R::Db}),
        only(W::Edit, {"", 0, "mnDcDb", 1, "文脈(&C)"}),
        {"mnDcDb", 1, "mnTree", 0, "前に新規ﾍﾟｰｼﾞ(&P)", R::TrFirst},
        only(W::Main, {"mnDcDb", 1, "mnTree", 1, "次に新規ﾍﾟｰｼﾞ(&N)", R::TrPage, "F9"}),
        only(W::Edit, {"mnDcDb", 1, "mnTree", 1, "次に新規ﾍﾟｰｼﾞ(&N)", R::TrPage}),
        {"mnDcDb", 1, "mnTree", 2, "下に新規ﾍﾟｰｼﾞ(&D)", R::TrNext},
        {"mnDcDb", 1, "mnTree", 4, "前に移動", R::TrUp},
        {"mnDcDb", 1, "mnTree", 5, "後へ移動", R::TrDown},
        {"mnDcDb", 1, "mnTree", 7, "切り取り(&T)", R::TrPage},
        {"mnDcDb", 1, "mnTree", 8, "ｺﾋﾟ-(&C)", R::TrPage},
        {"mnDcDb", 1, "mnTree", 9, "貼り付け(&P)", R::TrPages},
        {"mnTree", 9, "mnCpT", 0, "既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)"},
        only(W::Main, {"mnDcDb", 1, "mnTree", 11, "現在の文書を複写して次に挿入", R::TrPage}),
        only(W::Edit, {"mnDcDb", 1, "mnTree", 11, "現在のﾍﾟｰｼﾞを複写して次に挿入", R::TrPage}),
        {"mnDcDb", 1, "mnTree", 12, "一括(複写・移動・削除)", R::TrPage},
        only(W::Main, {"mnTree", 12, "mnTrRet", 0, "複写・移動 (指定ノードから、このノードの下位へ)"}),
        only(W::Main, {"mnTree", 12, "mnTrRet", 1, "複写・移動 (このﾉｰﾄﾞの下位を、指定ノードへ)"}),
        only(W::Main, {"mnTree", 12, "mnTrRet", 2, "削除 (このﾉｰﾄﾞの下位を)"}),
        only(W::Edit, {"mnTree", 12, "mnTrRet", 0, "複写・移動(ここへ)"}),
        only(W::Edit, {"mnTree", 12, "mnTrRet", 1, "複写・移動(ここから)"}),
        only(W::Edit, {"mnTree", 12, "mnTrRet", 2, "削除"}),
        only(W::Main, {"mnDcDb", 1, "mnTree", 14, "既存のﾍﾟｰｼﾞの文書を複写", R::TrPages}),
        only(W::Edit, {"mnDcDb", 1, "mnTree", 14, "既存のﾍﾟｰｼﾞから文書を複写", R::TrPages}),
        {"mnDcDb", 1, "mnTree", 15, "文書ﾌｧｲﾙから読込(doc,rtf,txt)"},
        {"mnDcDb", 1, "mnTree", 17, "削除(&D)", R::TrPage},
        {"mnDcDb", 1, "mnTree", 18, "名前の変更", R::TrPage},
        only(W::Main, {"mnDcDb", 1, "mnTree", 20, "ﾌﾟﾛﾊﾟﾃｨ", R::TrPage}),
        only(W::Main, {"mnDcDb", 1, "mnTree", 21, "現在のﾍﾟｰｼﾞへﾀｸﾞ参照しているﾍﾟｰｼﾞ"}),
        only(W::Main, {"mnDcDb", 1, "mnTree", 22, "逆引き"}),
        only(W::Main, {"mnDcDb", 1, "mnTree", 24, "独立した編集ﾌｫｰﾑを開く"}),

        // 一括: the output procedures.
        {"", 0, "mnDcDb", 2, "一括(&R)", R::Db},
        {"mnDcDb", 2, "mnRet", 0, "HTM 出力", R::Db},
        {"mnDcDb", 2, "mnRet", 2, "文書(txt,doc)に出力", R::Db},
        {"mnDcDb", 2, "mnRet", 3, "ePub出力", R::Db},
        {"mnDcDb", 2, "mnRet", 5, "文書ﾃﾞｰﾀｰﾍﾞｰｽへｴｸｽﾎﾟｰﾄ", R::Page},
        {"mnDcDb", 2, "mnRet", 6, "文書ﾃﾞｰﾀｰﾍﾞｰｽからｲﾝﾎﾟｰﾄ", R::Db},
        {"mnDcDb", 2, "mnRet", 8, "ﾍﾟｰｼﾞ全体に目を通す", R::Db},
        {"mnRet", 8, "mnRetView", 0, "全てのﾍﾟｰｼﾞ", R::Db},
        {"mnRet", 8, "mnRetView", 1, "現在のノード", R::Db},
        {"mnRet", 8, "mnRetView", 2, "現在のノード以降全て", R::Db},
        {"mnDcDb", 2, "mnRet", 10, "ﾜｰﾄﾞ文書にﾊﾞｯｸｱｯﾌﾟ", R::Db},

        // ｻｲﾄ
        {"", 0, "mnDcDb", 3, "ｻｲﾄ(&S)", R::Page},
        {"mnDcDb", 3, "mnWeb", 0, "IEでﾌﾟﾚﾋﾞｭｰ(ﾒﾆｭｰ付)", R::Db},
        {"mnDcDb", 3, "mnWeb", 1, "ｻｲﾄの更新", R::Db},
        {"mnWeb", 1, "mnRetWb", 0, "全てのﾍﾟｰｼﾞ", R::Db},
        {"mnWeb", 1, "mnRetWb", 2, "現在のノード", R::Db},
        {"mnWeb", 1, "mnRetWb", 3, "現在のノード以降全て", R::Db},
        {"mnWeb", 1, "mnRetWb", 4, "指定日以降の変更分の更新", R::Db},
        {"mnDcDb", 3, "mnWeb", 2, "ｻｲﾄの同期", R::Db},
        {"mnDcDb", 3, "mnWeb", 6, "ﾃﾝﾌﾟﾚｰﾄを編集", R::Db},
        {"mnDcDb", 3, "mnWeb", 7, "ｻｲﾄﾏｯﾌﾟを作成", R::Db},
        {"mnDcDb", 3, "mnWeb", 12, "ｻｲﾄ出力PCの初期化"},
        {"mnDcDb", 3, "mnWeb", 13, "FTP同期", R::Db},

        // ﾍﾟｰｼﾞ
        {"", 0, "mnJb", 0, "ﾍﾟｰｼﾞ(&P)", R::Page},
        {"mnJb", 0, "mnFile", 0, "IEでﾌﾟﾚﾋﾞｭｰ", R::ExDoc, "Ctrl+F1"},
        {"mnJb", 0, "mnFile", 2, "ﾍﾟｰｼﾞﾋﾞｭ-・印刷", R::ExDoc, "Ctrl+F2"},
        {"mnJb", 0, "mnFile", 5, "ﾒｰﾙ", R::ExDoc},
        {"mnFile", 5, "mnMail", 0, "本文(Text) + 添付(pdf)"},
        {"mnFile", 5, "mnMail", 1, "本文(Text) + 添付(doc)"},
        {"mnFile", 5, "mnMail", 2, "本文(Text)"},
        {"mnJb", 0, "mnFile", 6, "名前を付けて保存(&O)", R::ExDoc},
        {"mnJb", 0, "mnFile", 7, "Wordで開く(&W)", R::ExDoc, "Ctrl+F3"},

        // 編集
        only(W::Main, {"", 0, "mnJb", 1, "編集(&E)", R::Db}),
        only(W::Edit, {"", 0, "mnJb", 1, "編集(&E)"}),
        {"mnJb", 1, "mnEdit", 0, "元に戻す(&U)", R::UndoDoc, "Ctrl+Z"},
        {"mnJb", 1, "mnEdit", 1, "やり直し(&R)", R::Redo, "Ctrl+Y"},
        {"mnJb", 1, "mnEdit", 3, "切り取り(&T)", R::Copy},
        {"mnJb", 1, "mnEdit", 4, "ｺﾋﾟｰ(&C)", R::Copy},
        {"mnJb", 1, "mnEdit", 5, "貼り付け", R::Paste},
        only(W::Main, {"mnEdit", 5, "mnPast", 0, "ｵﾌﾞｼﾞｪｸﾄとして貼り付け", R::Keep, "Ctrl+V"}),
        only(W::Edit, {"mnEdit", 5, "mnPast", 0, "ｵﾌﾞｼﾞｪｸﾄとして貼り付け", R::Off, "Ctrl+V"}),
        {"mnEdit", 5, "mnPast", 2, "画像として貼り付け", R::PastePic, "Ctrl+B"},
        only(W::Main, {"mnEdit", 5, "mnPast", 3, "ﾃｷｽﾄとして貼り付け", R::PasteTxt, "Ctrl+T"}),
        only(W::Edit, {"mnEdit", 5, "mnPast", 3, "ﾃｷｽﾄとして貼付", R::PasteTxt, "Ctrl+T"}),
        only(W::Edit, {"mnJb", 1, "mnEdit", 6, "貼り付け", R::Off}),
        {"mnJb", 1, "mnEdit", 8, "初期化", R::ExDoc},
        {"mnJb", 1, "mnEdit", 9, "ｸﾘｱ(&A)", R::ExDoc, "Del"},
        {"mnJb", 1, "mnEdit", 10, "全て選択(&L)", R::ExDoc, "Ctrl+A"},
        {"mnJb", 1, "mnEdit", 12, "検索(&F)", R::ExDoc, "Ctrl+F"},
        {"mnJb", 1, "mnEdit", 13, "置換(&R)", R::ExDoc},
        only(W::Main, {"mnJb", 1, "mnEdit", 15, "他のﾍﾟｰｼﾞを参照", R::Keep, "Ctrl+F4"}),
        only(W::Edit, {"mnJb", 1, "mnEdit", 15, "他のﾍﾟｰｼﾞを参照", R::Keep, "Ctrl+F3"}),
        only(W::Main, {"mnJb", 1, "mnEdit", 16, "整形", R::ExDoc}),
        only(W::Edit, {"mnJb", 1, "mnEdit", 16, "整形", R::ExDoc, "Ctrl+F4"}),
        {"mnJb", 1, "mnEdit", 18, "ﾍﾟｰｼﾞを更新", R::Ovrw, "F8"},

        // 表示
        {"", 0, "mnJb", 2, "表示(&V)"},
        {"mnJb", 2, "mnDisp", 0, "ﾌｧﾝｸｼｮﾝﾒﾆｭｰ"},
        {"mnJb", 2, "mnDisp", 2, "最新の状態に更新"},

        // 挿入
        {"", 0, "mnJb", 3, "挿入(&I)", R::Db},
        {"mnJb", 3, "mnLocal", 0, "文書(&D)", R::Body},
        {"mnLocal", 0, "mnInsDc", 0, "ﾜｰﾄﾞ・ﾜｰﾄﾞﾊﾟｯﾄ文書"},
        {"mnLocal", 0, "mnInsDc", 1, "他ﾍﾟｰｼﾞの文書"},
        {"mnJb", 3, "mnLocal", 1, "ﾃｷｽﾄ(&T)", R::Body},
        {"mnJb", 3, "mnLocal", 3, "画像(&P)", R::Body, "Ctrl+F5"},
        {"mnJb", 3, "mnLocal", 4, "画像(ｻｲｽﾞを指定して取込)", R::Body},
        {"mnJb", 3, "mnLocal", 5, "画像 WMF形式 (&W)", R::Body},
        {"mnJb", 3, "mnLocal", 7, "ｸﾞﾗﾌ･ﾁｬｰﾄ(&G)", R::Keep, "", true},
        {"mnLocal", 7, "mnChart", 0, "ｸﾞﾗﾌ"},
        {"mnLocal", 7, "mnChart", 1, "ﾁｬｰﾄ"},
        {"mnJb", 3, "mnLocal", 8, "ﾃｷｽﾄﾌﾚｰﾑ(&F)", R::Body},
        {"mnJb", 3, "mnLocal", 9, "OLEｵﾌﾞｼﾞｪｸﾄ(&O)", R::Body},
        {"mnJb", 3, "mnLocal", 11, "ﾊｲﾊﾟｰﾘﾝｸ(&L)", R::NoField, "Ctrl+F6"},
        {"mnJb", 3, "mnLocal", 12, "ﾀｸﾞ(&G)", R::NoField, "Ctrl+F7"},
        {"mnJb", 3, "mnLocal", 14, "ﾂｰﾙﾁｯﾌﾟ(&T)", R::NoField},
        {"mnJb", 3, "mnLocal", 16, "ﾍｯﾀﾞｰ"},
        {"mnLocal", 16, "mnHeader", 0, "各頁"},
        {"mnLocal", 16, "mnHeader", 1, "先頭頁"},
        {"mnJb", 3, "mnLocal", 17, "ﾌｯﾀｰ"},
        {"mnLocal", 17, "mnFooter", 0, "各頁"},
        {"mnLocal", 17, "mnFooter", 1, "先頭頁"},
        {"mnJb", 3, "mnLocal", 18, "改頁(&B)", R::Body, "Ctrl+F8"},
        {"mnJb", 3, "mnLocal", 20, "ｲﾝﾗｲﾝﾌﾚｰﾑ", R::Body},
        {"mnJb", 3, "mnLocal", 21, "javascript", R::Body},

        // 書式
        {"", 0, "mnJb", 4, "書式(&S)", R::Db},
        {"mnJb", 4, "mnSelc", 0, "表題1", R::Keep, "F2"},
        {"mnJb", 4, "mnSelc", 1, "表題2", R::Keep, "F3"},
        {"mnJb", 4, "mnSelc", 2, "表題3", R::Keep, "F4"},
        {"mnJb", 4, "mnSelc", 3, "本文", R::Keep, "F5"},
        {"mnJb", 4, "mnSelc", 4, "本文強調", R::Keep, "F6"},
        {"mnJb", 4, "mnSelc", 5, "補足", R::Keep, "F7"},
        {"mnJb", 4, "mnSelc", 9, "ﾌｫﾝﾄ(&F)", R::Keep, "Ctrl+F9"},
        {"mnJb", 4, "mnSelc", 10, "段落(&P)"},
        {"mnJb", 4, "mnSelc", 11, "ﾘｽﾄ(&L)"},
        {"mnJb", 4, "mnSelc", 14, "書式のｺﾋﾟｰ"},
        {"mnJb", 4, "mnSelc", 15, "書式の貼り付け"},
        {"mnJb", 4, "mnSelc", 17, "字下げ(任意)", R::Body},
        {"mnJb", 4, "mnSelc", 18, "文字数を指定して字下げ", R::Body},

        // 表
        {"", 0, "mnJb", 5, "表(&T)", R::Db},
        {"mnJb", 5, "mnTbl", 0, "挿入", R::TblMenuIns},
        {"mnTbl", 0, "mnTins", 0, "表", R::TblIns},
        {"mnTbl", 0, "mnTins", 2, "左側に列", R::TblInsCol},
        {"mnTbl", 0, "mnTins", 3, "右側に列", R::TblInsCol},
        {"mnTbl", 0, "mnTins", 5, "上に行", R::TblInsRow},
        {"mnTbl", 0, "mnTins", 6, "下に行", R::TblInsRow},
        {"mnJb", 5, "mnTbl", 1, "分割", R::TblSplit},
        {"mnTbl", 1, "mnTsp", 0, "現在行の上で分割"},
        {"mnTbl", 1, "mnTsp", 1, "現在行の下で分割"},
        {"mnJb", 5, "mnTbl", 2, "削除", R::TblDel},
        {"mnTbl", 2, "mnTdel", 0, "表", R::TblDelRow},
        {"mnTbl", 2, "mnTdel", 1, "列", R::TblDelCol},
        {"mnTbl", 2, "mnTdel", 2, "行", R::TblDelRow},
        {"mnJb", 5, "mnTbl", 3, "選択", R::TblSelect},
        {"mnTbl", 3, "mnTslc", 0, "表", R::TblSelect},
        {"mnTbl", 3, "mnTslc", 1, "行", R::TblSelect},
        {"mnTbl", 3, "mnTslc", 2, "ｾﾙ", R::TblSelect},
        {"mnJb", 5, "mnTbl", 4, "ﾌﾟﾛﾊﾟﾃｨ", R::TblProps},
        {"mnTbl", 4, "mnProp", 0, "表"},
        {"mnTbl", 4, "mnProp", 1, "行"},
        {"mnTbl", 4, "mnProp", 2, "ｾﾙ"},

        // 設定
        {"", 0, "mnJb", 6, "設定(&U)", R::Db},
        {"mnJb", 6, "mnUser", 0, "文書ﾍﾟｰｼﾞ(&P)"},
        {"mnJb", 6, "mnUser", 1, "ﾍﾟｰｼﾞ表示"},
        {"mnJb", 6, "mnUser", 2, "ﾕｰｻﾞｰｽﾀｲﾙ"},
        {"mnJb", 6, "mnUser", 3, "画像ﾚｲｱｳﾄの既定値"},
        {"mnJb", 6, "mnUser", 4, "初期頁・IME･更新確認"},
        {"mnJb", 6, "mnUser", 6, "既定のﾌﾞﾘﾝﾀ設定"},
        {"mnJb", 6, "mnUser", 8, "IEでﾌﾟﾚﾋﾞｭｰ時のｻｲｽﾞ"},
        {"mnUser", 8, "mnIeSize", 0, "800 * 600"},
        {"mnUser", 8, "mnIeSize", 1, "1024 * 768"},
        {"mnUser", 8, "mnIeSize", 2, "1280 * 1024"},
        {"mnUser", 8, "mnIeSize", 3, "1440 * 900"},
        {"mnJb", 6, "mnUser", 9, "ﾊﾞｯｸｱｯﾌﾟとｷｬｯｼｭ"},
        {"mnJb", 6, "mnUser", 11, "ﾃﾞｰﾀｰﾍﾞｰｽ構造の更新", R::Keep, "", true},

        // 運用
        {"", 0, "mnJb", 7, "運用(&A)"},
        {"mnJb", 7, "mnApp", 1, "起動設定"},
        {"mnApp", 1, "mnApSys", 0, "拡張子(*.txdb)の関連付け"},
        {"mnApp", 1, "mnApSys", 1, "「送る」にｼｮｰﾄｶｯﾄ作成"},

        // The dated list's menu: popped up by the tree, never in the bar.
        {"", 0, "mnJb", 8, "時系列のﾍﾟｰｼﾞ", R::Cord, "", true},
        {"mnJb", 8, "mnCod", 0, "新規(&N)"},
        {"mnJb", 8, "mnCod", 2, "削除(&D)"},
    };
    // The reference stays valid until the program ends, because the list is static. The texts in
    // it are string literals, so copies of an entry share them and nobody has to free them.
    return t;
}

} // namespace

// Compares window bits: Both is 3, so it meets Main (1) as well as Edit (2), while 1 & 2 is 0 and
// keeps one window's rows out of the other's. The entry mnTree 1 thus reaches the main window with
// the key F9 and the page-edit window without a key. Passing Both would return all rows, with both
// variants of each differing entry, so callers name a single window. Each call builds a new list
// that belongs to the caller.
QList<MenuEntry> MenuRows(MenuWin win)
{
    QList<MenuEntry> out;
    for (const MenuEntry& e : allRows())
        if (int(e.win) & int(win))
            out.append(e);
    // The rows keep the order of the full table, which is the menu order, and a submenu's row
    // still comes ahead of its contents. Hidden entries are included with their flag set; leaving
    // them out of view is up to whoever builds the menu.
    return out;
}

// Unlike MenuRows, this returns a reference to one shared list, so repeated lookups cost no new
// filtering and pointers to its entries stay good for the whole run.
const QList<MenuEntry>& MainMenuTable()
{
    // The filter runs only at the first call. The table is constant, so the result can never
    // become outdated.
    static const QList<MenuEntry> t = MenuRows(MenuWin::Main);
    return t;
}
