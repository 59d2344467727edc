#pragma once
// The one vocabulary of the menu tables, the page windows' (mainwin/MainMenus.h)
// and the page editor's text menu (TxMenus.h): what an item's enabled state and
// its showing follow, and the states the window, the tree and the editor report
// when a menu opens.
#include <QString>

// What an item's enabled state follows. Keep leaves the item as it is;
// Unbuilt keeps an item whose window or command does not exist yet disabled;
// Off keeps an item disabled for good.
enum class MenuRule {
    Keep,
    Unbuilt,
    Off,
    Db,
    SaveAs,
    Page, // the open database
    TrFirst,
    TrPage,
    TrNext,
    TrUp,
    TrDown,
    TrPages,
    Cord, // the tree (文脈)
    ExDoc,
    Undo, // the editor's undo steps
    UndoDoc, // ... with a document there
    Redo,
    Copy,
    Paste,
    PastePic,
    PasteTxt, // the editor's edit state and the clipboard
    Ovrw, // a document is there; it can be saved
    Body, // outside headers, footers and text frames
    NoField, // outside headers, footers and typed fields
    TblMenuIns,
    TblIns,
    TblInsCol,
    TblInsRow,
    TblSplit,
    TblDel,
    TblDelCol,
    TblDelRow,
    TblSelect,
    TblProps,
};

// Which items show only on a typed field of one kind (the change and remove items).
enum class MenuShow { Always, OnLink, OnTag, OnTip };

// The states the window, the tree and the editor report when a menu opens.
struct MenuState {
    bool db = false, saveAs = false, pages = false;
    bool newDc = false, canUp = false, canDown = false, cord = false;
    bool exDoc = false, undo = false, redo = false, copy = false, paste = false;
    bool tx = false, pc = false, mt = false, lk = false, ovrw = false;
    bool inHd = false, inTf = false, inField = false;
    bool insTb = false, insCL = false, insRw = false, delCL = false, delRw = false, slcTb = false, splTb = false;
    QString field; // kind of the typed field at the caret: "LK", "TG", "TP" or empty
};

bool MenuEnabled(MenuRule r, const MenuState& s);
bool MenuShown(MenuShow w, const MenuState& s);
