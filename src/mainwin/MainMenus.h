#pragma once
// The menus of both page windows as one table: where each item sits, its
// caption and key, the rule that enables it each time its menu opens, and the
// window that shows it.
#include <QList>

// Menu groups the dispatcher (fmDoc::fnMenu) and the function-key bar send.
enum MenuGroup : int { mgFile = 2, mgEdit = 3, mgSelc = 5, mgLocal = 6, mgTree = 14 };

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
    Undo,
    Redo,
    Copy,
    Paste,
    PastePic,
    PasteTxt,
    Ovrw, // the editor
    Body,
    NoField, // outside headers and frames; outside headers and fields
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

// The states the window, the tree and the editor report when a menu opens.
struct MenuState {
    bool db = false, saveAs = false, pages = false;
    bool newDc = false, canUp = false, canDown = false, cord = false;
    bool exDoc = false, undo = false, redo = false, copy = false, paste = false;
    bool tx = false, pc = false, mt = false, lk = false, ovrw = false;
    bool inHd = false, inTf = false, inField = false;
    bool insTb = false, insCL = false, insRw = false, delCL = false, delRw = false, slcTb = false, splTb = false;
};

bool MenuEnabled(MenuRule r, const MenuState& s);
// Rules that follow the database alone: set when a database opens or closes.
bool MenuRuleOfDb(MenuRule r);

// The page window an entry belongs to: the main window, the independent
// page-edit window, or both.
enum class MenuWin : int { Main = 1, Edit = 2, Both = 3 };

struct MenuEntry {
    const char* in; // the menu the entry sits in: its array ("" = the menu bar)
    int inIdx; // ... and index
    const char* arr; // the entry's own array and index
    int idx;
    const char* caption; // "-" is a separator
    MenuRule rule = MenuRule::Keep;
    const char* key = ""; // the key shown beside the caption
    bool hidden = false;
    MenuWin win = MenuWin::Both;
};

// The entries one page window shows, in menu order; an entry that others name
// as their menu is a submenu. The page-edit window takes the tree context menu
// and the editing menus (MenuSet::Branch) and adds its own first menu.
QList<MenuEntry> MenuRows(MenuWin win);
// The main window's entries (MenuRows(MenuWin::Main)).
const QList<MenuEntry>& MainMenuTable();
// Function keys belong to the key bar and Delete to the control that has the
// focus (so it never clears the editor from the tree): the menu only shows them.
bool MenuKeyIsShortcut(const char* key);
