#pragma once
// The page editor's command codes, as uTxm::rtAct takes them. The numbers are
// fixed: the editor's menus (sbTxm), the function keys and the host windows send
// them. They live below the editor so that its menu host can name them too.
#include <QtGlobal>

namespace TxCmd {
enum : qint32 {
    OpenFile = 1, New = 2, OpenByExt = 3, Save = 4, Export = 5, Print = 6, PageView = 7, ViewHtml = 8,
    TitleFocus = 9, TakeWordCopy = 10, Undo = 11, Redo = 12, Cut = 13, Copy = 14, PasteAs = 15,
    RepaintBar = 16, Clear = 20, SelectAll = 21, Find = 22, Replace = 23, Reformat = 24,
    ViewOtherPage = 25, Display = 26, Bars = 27, InsDocFile = 30, InsOtherPage = 31, InsTextFile = 32,
    InsPicture = 33, InsPictureSized = 34, InsMetafile = 35, TextFrame = 40, OleObject = 41,
    InlineFrame = 44, ScriptFrame = 45, Hyperlink = 50, Tag = 51, Tooltip = 52, PageBreak = 53,
    Indent = 54, FillInMark = 55, HeaderFooter = 56, Style = 60, Font = 61, TextColor = 62,
    Paragraph = 63, List = 64, PageSetup = 65, UserStyles = 66, PicLayout = 67, StartOptions = 68,
    DefaultPrinter = 69, FmtCopy = 70, FmtPaste = 71, TableInsert = 80, TableSplit = 81,
    TableDelete = 82, TableSelect = 83, Grid = 84, TableProps = 85, Zoom = 86, WordCopies = 87,
    Repaint = 88,
    Chart = 42, ChartData = 43  // graph and chart: no handler yet
};
}
