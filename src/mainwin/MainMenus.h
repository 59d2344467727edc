#pragma once
// The menus of both page windows as one table: where each item sits, its
// caption and key, the rule that enables it each time its menu opens (the
// vocabulary the editor's text menu shares, editordlg/MenuRules.h), and the
// window that shows it.
#include "editordlg/MenuRules.h"

#include <QList>

// Menu groups the dispatcher (fmDoc::fnMenu) and the function-key bar send.
enum MenuGroup : int { mgFile = 2, mgEdit = 3, mgSelc = 5, mgLocal = 6, mgTree = 14 };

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
