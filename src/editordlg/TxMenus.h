#pragma once
// The page editor's text menu (the right-click menu of the page) as one table:
// where each item sits, its caption, the command it leads to, and the rules
// that enable and show it each time the menu opens.
#include <QList>
#include <QString>
#include <QtGlobal>

// What an item's enabled state follows. Keep leaves it as it is.
enum class TxRule {
    Keep,
    Undo,
    Redo,
    Copy,
    Paste,
    PastePic,
    PasteTxt, // the editor's edit state and the clipboard
    ExDoc,
    Ovrw, // a document is there; it can be saved
    Free, // outside headers, footers and text frames
    Plain, // outside headers, footers and typed fields
    TblMenuIns,
    TblIns,
    TblInsCol,
    TblInsRow,
    TblSplit,
    TblDel,
    TblDelCol,
    TblDelRow,
    TblSelect,
};

// Which items show only on a typed field of one kind (the change and remove items).
enum class TxShow { Always, OnLink, OnTag, OnTip };

// The states the editor reports when its text menu opens.
struct TxMenuState {
    bool undo = false, redo = false, copy = false, paste = false, pic = false, txt = false;
    bool exDoc = false, ovrw = false, free = false, plain = false;
    bool insTb = false, insCL = false, insRw = false, delCL = false, delRw = false, slcTb = false, splTb = false;
    QString field; // kind of the typed field at the caret: "LK", "TG", "TP" or empty
};

bool TxRuleOn(TxRule r, const TxMenuState& s);
bool TxShown(TxShow w, const TxMenuState& s);

struct TxMenuRow {
    int in; // the submenu the item sits in: its array and index
    int inIdx; // (in = -1: the text menu itself)
    int arr; // the item's own array (sbTxm::Arr) and index
    int idx;
    const char* caption; // "-" is a separator
    qint32 code = 0; // the editor command the item leads to (0: none of its own)
    TxRule rule = TxRule::Keep;
    TxShow show = TxShow::Always;
    int check = 0; // 1 a check item, 2 a check item that starts checked
    const char* key = ""; // a key shown beside the caption (it acts while the menu is open)
    bool hidden = false; // hidden until the editor type shows it
};

// Every row in menu order; a row that others name as their menu is a submenu.
const QList<TxMenuRow>& TxMenuTable();
