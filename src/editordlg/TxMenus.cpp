// The rows of the page editor's text menu and the rules of its item states.
#include "editordlg/TxMenus.h"

#include "editordlg/TxCmd.h"
#include "editordlg/sbTxm.h"

// Tells whether an item is enabled by reading flags the caller has already filled in; nothing is
// worked out or remembered here. A submenu and the items inside it carry separate rules, and this
// function doesn't combine them. With insCL set and plain clear, TblInsCol answers true for the
// column items, while TblMenuIns answers false for the submenu that holds them. A new flag in the
// state has no effect on the menu until a rule here reads it.
bool TxRuleOn(TxRule r, const TxMenuState& s)
{
    // Two rules join several flags because each stands for a whole submenu. TblMenuIns needs plain
    // and at least one of the three insert flags. TblDel is on when either delCL or delRw is set:
    // with delCL alone the delete submenu opens and just its column item is enabled, since the
    // table and row items both follow delRw.
    switch (r) {
    case TxRule::Keep:
        return true;
    case TxRule::Undo:
        return s.undo;
    case TxRule::Redo:
        return s.redo;
    case TxRule::Copy:
        return s.copy;
    case TxRule::Paste:
        return s.paste;
    case TxRule::PastePic:
        return s.pic;
    case TxRule::PasteTxt:
        return s.txt;
    case TxRule::ExDoc:
        return s.exDoc;
    case TxRule::Ovrw:
        return s.ovrw;
    case TxRule::Free:
        return s.free;
    case TxRule::Plain:
        return s.plain;
    case TxRule::TblMenuIns:
        return (s.insTb || s.insCL || s.insRw) && s.plain;
    case TxRule::TblIns:
        return s.insTb;
    case TxRule::TblInsCol:
        return s.insCL;
    case TxRule::TblInsRow:
        return s.insRw;
    case TxRule::TblSplit:
        return s.splTb;
    case TxRule::TblDel:
        return s.delCL || s.delRw;
    case TxRule::TblDelCol:
        return s.delCL;
    case TxRule::TblDelRow:
        return s.delRw;
    case TxRule::TblSelect:
        return s.slcTb;
    }
    // A value without a case above leaves its item enabled. The switch has no default branch, so a
    // compiler can warn when an enumerator is added to the rules and forgotten here.
    return true;
}

// Decides visibility, where TxRuleOn decides whether the item can be chosen; the two answers are
// independent and a row needs both. With the field code "TG", OnTag answers true and OnLink and
// OnTip answer false, so the change and delete items of one kind of field appear and those of the
// other two stay away.
bool TxShown(TxShow w, const TxMenuState& s)
{
    // The comparisons are exact and case-sensitive: "lk" would show none of the link items.
    // Whoever fills s.field must use these same two-letter codes.
    switch (w) {
    case TxShow::Always:
        return true;
    case TxShow::OnLink:
        return s.field == QLatin1String("LK");
    case TxShow::OnTag:
        return s.field == QLatin1String("TG");
    case TxShow::OnTip:
        return s.field == QLatin1String("TP");
    }
    // As with the rules, a value without a case falls to the permissive side and the item is
    // shown.
    return true;
}

// Builds the list on the first call and returns the same one from then on, so callers may keep the
// reference for the life of the program. The list is const, which means that anything that changes
// while the editor runs, such as a check mark, has to be kept outside it. Several rows can share
// one command: the three paste rows all lead to PasteAs, and the table, column and row items all
// lead to TableInsert. The command alone therefore doesn't identify the chosen item; its arr and
// idx do.
const QList<TxMenuRow>& TxMenuTable()
{
    using R = TxRule;
    using W = TxShow;
    using S = sbTxm;
    // Stands in the first column of the six main entries, which sit directly in the text menu.
    // Their second column is 0 and carries no meaning there.
    constexpr int top = -1;
    // The first pair of a row repeats the arr and idx of the row it hangs under: the paste row is
    // mnEdit 5, so the rows starting with mnEdit, 5 form its submenu. These numbers are addresses
    // and may have gaps, as from mnEdit 5 to 7 or mnLocal 16 to 19. Renumbering a submenu row
    // means changing the first pair of its items too. Values are matched to fields by position, so
    // a row that sets only the last one, hidden, must still spell out the check value 0 and the
    // empty key before it.
    static const QList<TxMenuRow> rows = {
        {top, 0, S::mnJb, 1, "編集(&E)"},
        {S::mnJb, 1, S::mnEdit, 0, "元に戻す(&U)", TxCmd::Undo, R::Undo},
        {S::mnJb, 1, S::mnEdit, 1, "やり直し(&R)", TxCmd::Redo, R::Redo}, // also the repeat item
        {S::mnJb, 1, S::mnEdit, 2, "-"},
        {S::mnJb, 1, S::mnEdit, 3, "切り取り(&T)", TxCmd::Cut, R::Copy},
        {S::mnJb, 1, S::mnEdit, 4, "ｺﾋﾟｰ(&C)", TxCmd::Copy, R::Copy},
        {S::mnJb, 1, S::mnEdit, 5, "貼り付け", 0, R::Paste},
        {S::mnEdit, 5, S::mnPast, 0, "ｵﾌﾞｼﾞｪｸﾄとして貼り付け", TxCmd::PasteAs, R::Keep, W::Always, 0, "Ctrl+V"},
        {S::mnEdit, 5, S::mnPast, 1, "-"},
        {S::mnEdit, 5, S::mnPast, 2, "画像として貼り付け", TxCmd::PasteAs, R::PastePic, W::Always, 0, "Ctrl+B"},
        {S::mnEdit, 5, S::mnPast, 3, "ﾃｷｽﾄとして貼り付け", TxCmd::PasteAs, R::PasteTxt, W::Always, 0, "Ctrl+T"},
        {S::mnJb, 1, S::mnEdit, 7, "-"},
        {S::mnJb, 1, S::mnEdit, 8, "初期化", TxCmd::New, R::ExDoc},
        {S::mnJb, 1, S::mnEdit, 9, "ｸﾘｱ(&A)", TxCmd::Clear, R::ExDoc},
        {S::mnJb, 1, S::mnEdit, 10, "全て選択(&L)", TxCmd::SelectAll, R::ExDoc},
        {S::mnJb, 1, S::mnEdit, 11, "-"},
        {S::mnJb, 1, S::mnEdit, 12, "検索(&F)", TxCmd::Find, R::ExDoc},
        {S::mnJb, 1, S::mnEdit, 13, "置換(&R)", TxCmd::Replace, R::ExDoc},
        {S::mnJb, 1, S::mnEdit, 14, "-"},
        {S::mnJb, 1, S::mnEdit, 15, "他のﾍﾟｰｼﾞを参照", TxCmd::ViewOtherPage},
        {S::mnJb, 1, S::mnEdit, 16, "整形", TxCmd::Reformat},
        {S::mnJb, 1, S::mnEdit, 17, "-"},
        {S::mnJb, 1, S::mnEdit, 18, "文書を更新", TxCmd::Save, R::Ovrw},

        {top, 0, S::mnJb, 2, "表示"},
        {S::mnJb, 2, S::mnDisp, 0, "ﾂｰﾙﾊﾞｰ", TxCmd::Bars, R::Keep, W::Always, 2},
        {S::mnJb, 2, S::mnDisp, 1, "文字色指定", TxCmd::Bars, R::Keep, W::Always, 2},
        {S::mnJb, 2, S::mnDisp, 2, "書式指定", TxCmd::Bars, R::Keep, W::Always, 2},
        {S::mnJb, 2, S::mnDisp, 3, "ｽﾃｰﾀｽﾊﾞｰ", TxCmd::Bars, R::Keep, W::Always, 2},
        {S::mnJb, 2, S::mnDisp, 4, "ﾙｰﾗｰ", TxCmd::Bars, R::Keep, W::Always, 1},
        {S::mnJb, 2, S::mnDisp, 5, "-"},
        {S::mnJb, 2, S::mnDisp, 6, "全て表示", TxCmd::Bars},
        {S::mnJb, 2, S::mnDisp, 7, "全て非表示", TxCmd::Bars},

        {top, 0, S::mnJb, 3, "挿入(&I)"},
        {S::mnJb, 3, S::mnLocal, 0, "文書(&D)", 0, R::Free},
        {S::mnLocal, 0, S::mnInsDc, 0, "ﾜｰﾄﾞ・ﾜｰﾄﾞﾊﾟｯﾄ文書", TxCmd::InsDocFile},
        {S::mnLocal, 0, S::mnInsDc, 1, "他ﾍﾟｰｼﾞの文書", TxCmd::InsOtherPage},
        {S::mnLocal, 0, S::mnInsDc, 2, "-", 0, R::Keep, W::Always, 0, "", true},
        {S::mnLocal, 0, S::mnInsDc, 3, "ﾃﾝﾌﾟﾚｰﾄ", 0, R::Keep, W::Always, 0, "", true},
        {S::mnInsDc, 3, S::mnInsDcTp, 0, "?"},
        {S::mnJb, 3, S::mnLocal, 1, "ﾃｷｽﾄ(&T)", TxCmd::InsTextFile, R::Free},
        {S::mnJb, 3, S::mnLocal, 2, "-"},
        {S::mnJb, 3, S::mnLocal, 3, "画像(&P)", TxCmd::InsPicture, R::Free},
        {S::mnJb, 3, S::mnLocal, 4, "画像(ｻｲｽﾞを指定して取込)", TxCmd::InsPictureSized, R::Free},
        {S::mnJb, 3, S::mnLocal, 5, "画像 WMF形式 (&W)", TxCmd::InsMetafile, R::Free},
        {S::mnJb, 3, S::mnLocal, 6, "-"},
        {S::mnJb, 3, S::mnLocal, 7, "ｸﾞﾗﾌ･ﾁｬｰﾄ(&G)"},
        {S::mnLocal, 7, S::mnChart, 0, "ｸﾞﾗﾌ", TxCmd::Chart},
        {S::mnLocal, 7, S::mnChart, 1, "ﾁｬｰﾄ", TxCmd::ChartData},
        {S::mnJb, 3, S::mnLocal, 8, "ﾃｷｽﾄﾌﾚｰﾑ(&F)", TxCmd::TextFrame, R::Free},
        {S::mnJb, 3, S::mnLocal, 9, "OLEｵﾌﾞｼﾞｪｸﾄ(&O)", TxCmd::OleObject, R::Free},
        {S::mnJb, 3, S::mnLocal, 10, "-"},
        {S::mnJb, 3, S::mnLocal, 11, "ﾊｲﾊﾟｰﾘﾝｸ(&L)", TxCmd::Hyperlink, R::Plain},
        {S::mnJb, 3, S::mnLocal, 12, "ﾊｲﾊﾟｰﾘﾝｸの修正", TxCmd::Hyperlink, R::Keep, W::OnLink, 0, "", true},
        {S::mnJb, 3, S::mnLocal, 13, "ﾊｲﾊﾟｰﾘﾝｸの削除", TxCmd::Hyperlink, R::Keep, W::OnLink, 0, "", true},
        {S::mnJb, 3, S::mnLocal, 14, "ﾀｸﾞ(&G)", TxCmd::Tag, R::Plain},
        {S::mnJb, 3, S::mnLocal, 15, "ﾀｸﾞの修正", TxCmd::Tag, R::Keep, W::OnTag, 0, "", true},
        {S::mnJb, 3, S::mnLocal, 16, "ﾀｸﾞの削除", TxCmd::Tag, R::Keep, W::OnTag, 0, "", true},
        {S::mnJb, 3, S::mnLocal, 19, "ﾂｰﾙﾁｯﾌﾟ(&T)", TxCmd::Tooltip, R::Plain},
        {S::mnJb, 3, S::mnLocal, 20, "ﾂｰﾙﾁｯﾌﾟの修正", TxCmd::Tooltip, R::Keep, W::OnTip, 0, "", true},
        {S::mnJb, 3, S::mnLocal, 21, "ﾂｰﾙﾁｯﾌﾟの削除", TxCmd::Tooltip, R::Keep, W::OnTip, 0, "", true},
        {S::mnJb, 3, S::mnLocal, 22, "-"},
        {S::mnJb, 3, S::mnLocal, 23, "ﾍｯﾀﾞｰ"},
        {S::mnLocal, 23, S::mnHeader, 0, "各頁", TxCmd::HeaderFooter, R::Keep, W::Always, 1},
        {S::mnLocal, 23, S::mnHeader, 1, "先頭頁", TxCmd::HeaderFooter, R::Keep, W::Always, 1},
        {S::mnJb, 3, S::mnLocal, 24, "ﾌｯﾀｰ"},
        {S::mnLocal, 24, S::mnFooter, 0, "各頁", TxCmd::HeaderFooter, R::Keep, W::Always, 1},
        {S::mnLocal, 24, S::mnFooter, 1, "先頭頁", TxCmd::HeaderFooter, R::Keep, W::Always, 1},
        {S::mnJb, 3, S::mnLocal, 25, "改頁(&B)", TxCmd::PageBreak, R::Free},
        {S::mnJb, 3, S::mnLocal, 26, "-"},
        {S::mnJb, 3, S::mnLocal, 27, "ｲﾝﾗｲﾝﾌﾚｰﾑ", TxCmd::InlineFrame, R::Free},
        {S::mnJb, 3, S::mnLocal, 28, "javascript", TxCmd::ScriptFrame, R::Free},

        {top, 0, S::mnJb, 4, "書式(&S)"},
        {S::mnJb, 4, S::mnSelc, 0, "表題1", TxCmd::Style},
        {S::mnJb, 4, S::mnSelc, 1, "表題2", TxCmd::Style},
        {S::mnJb, 4, S::mnSelc, 2, "表題3", TxCmd::Style},
        {S::mnJb, 4, S::mnSelc, 3, "本文", TxCmd::Style},
        {S::mnJb, 4, S::mnSelc, 4, "本文強調", TxCmd::Style},
        {S::mnJb, 4, S::mnSelc, 5, "補足", TxCmd::Style},
        {S::mnJb, 4, S::mnSelc, 6, "-"},
        {S::mnJb, 4, S::mnSelc, 9, "ﾌｫﾝﾄ(&F)", TxCmd::Font},
        {S::mnJb, 4, S::mnSelc, 10, "段落(&P)", TxCmd::Paragraph},
        {S::mnJb, 4, S::mnSelc, 11, "ﾘｽﾄ(&L)", TxCmd::List},
        {S::mnJb, 4, S::mnSelc, 13, "-"},
        {S::mnJb, 4, S::mnSelc, 14, "書式のｺﾋﾟｰ", TxCmd::FmtCopy},
        {S::mnJb, 4, S::mnSelc, 15, "書式の貼り付け", TxCmd::FmtPaste},
        {S::mnJb, 4, S::mnSelc, 16, "-"},
        {S::mnJb, 4, S::mnSelc, 17, "字下げ(１文字分)", TxCmd::Indent, R::Free},
        {S::mnJb, 4, S::mnSelc, 18, "文字数を指定して字下げ", TxCmd::Indent, R::Free},

        {top, 0, S::mnJb, 5, "表(&T)"},
        {S::mnJb, 5, S::mnTbl, 0, "挿入", 0, R::TblMenuIns},
        {S::mnTbl, 0, S::mnTins, 0, "表", TxCmd::TableInsert, R::TblIns},
        {S::mnTbl, 0, S::mnTins, 1, "-"},
        {S::mnTbl, 0, S::mnTins, 2, "左側に列", TxCmd::TableInsert, R::TblInsCol},
        {S::mnTbl, 0, S::mnTins, 3, "右側に列", TxCmd::TableInsert, R::TblInsCol},
        {S::mnTbl, 0, S::mnTins, 4, "-"},
        {S::mnTbl, 0, S::mnTins, 5, "上に行", TxCmd::TableInsert, R::TblInsRow},
        {S::mnTbl, 0, S::mnTins, 6, "下に行", TxCmd::TableInsert, R::TblInsRow},
        {S::mnJb, 5, S::mnTbl, 1, "分割", 0, R::TblSplit},
        {S::mnTbl, 1, S::mnTsp, 0, "現在行の上で分割", TxCmd::TableSplit},
        {S::mnTbl, 1, S::mnTsp, 1, "現在行の下で分割", TxCmd::TableSplit},
        {S::mnJb, 5, S::mnTbl, 2, "削除", 0, R::TblDel},
        {S::mnTbl, 2, S::mnTdel, 0, "表", TxCmd::TableDelete, R::TblDelRow},
        {S::mnTbl, 2, S::mnTdel, 1, "列", TxCmd::TableDelete, R::TblDelCol},
        {S::mnTbl, 2, S::mnTdel, 2, "行", TxCmd::TableDelete, R::TblDelRow},
        {S::mnJb, 5, S::mnTbl, 3, "選択", 0, R::TblSelect},
        {S::mnTbl, 3, S::mnTslc, 0, "表", TxCmd::TableSelect, R::TblSelect},
        {S::mnTbl, 3, S::mnTslc, 1, "行", TxCmd::TableSelect, R::TblSelect},
        {S::mnTbl, 3, S::mnTslc, 2, "ｾﾙ", TxCmd::TableSelect, R::TblSelect},
        {S::mnJb, 5, S::mnTbl, 4, "ﾌﾟﾛﾊﾟﾃｨ", 0, R::TblDelRow},
        {S::mnTbl, 4, S::mnProp, 0, "表", TxCmd::TableProps},
        {S::mnTbl, 4, S::mnProp, 1, "行", TxCmd::TableProps},
        {S::mnTbl, 4, S::mnProp, 2, "ｾﾙ", TxCmd::TableProps},

        {top, 0, S::mnJb, 6, "設定(&U)"},
        {S::mnJb, 6, S::mnUser, 0, "文書ﾍﾟｰｼﾞ(&P)", TxCmd::PageSetup},
        {S::mnJb, 6, S::mnUser, 1, "ﾍﾟｰｼﾞ表示", TxCmd::Display},
        {S::mnJb, 6, S::mnUser, 2, "ﾕｰｻﾞｰｽﾀｲﾙ", TxCmd::UserStyles},
        {S::mnJb, 6, S::mnUser, 3, "画像ﾚｲｱｳﾄの既定値", TxCmd::PicLayout},
        {S::mnJb, 6, S::mnUser, 4, "初期頁・IME･更新確認", TxCmd::StartOptions},
        {S::mnJb, 6, S::mnUser, 6, "-"},
        {S::mnJb, 6, S::mnUser, 7, "既定のﾌﾞﾘﾝﾀ設定", TxCmd::DefaultPrinter},
    };
    return rows;
}
