#pragma once
// What the menu items of both page windows send: the dispatcher group of an
// array, the numbered editor command of an item, and the word argument of the
// paste and table items.
#include "mainwin/MainMenus.h"

#include <QString>

class PageRoad;
class QWidget;
class uFky;
class uTrX;

namespace MenuCommands {
// The dispatcher group (MenuGroup) of an array whose clicks go to fnMenu; 0 none.
int Group(const QString& arr);
// The editor command of an item of dispatcher group iGroup; 0 none.
int GroupCommand(int iGroup, int iNdx);
// The editor command a menu item sends; 0 for an item that is no editor command.
int EditorCommand(const QString& arr, int idx);
// The argument of the paste-as items ("OBJ", "PIC", "TXT") and of the table
// submenus ("表", "行", "左", ...); empty where the index has none.
QString Word(const QString& arr, int idx);

// Runs the page items of the "文脈" menu that both page windows share (new,
// move, cut and copy, duplicate, copy from a page, read a file, delete,
// rename); false for an index that is not one of them.
bool PageItem(int idx, PageRoad& road, uTrX& tree);
// Runs the tree's batch dialog (0 copy or move here, 1 from here, 2 delete),
// then repairs the originals and rebuilds the tree, whatever the dialog did.
void TreeBatch(int idx, uTrX& tree);

// One function key of the page windows: the key ("F2", "C3"), the dispatcher
// group and index it runs, its caption and tooltip, and the window that has it.
struct FKey {
    const char* key;
    int group, index;
    const char* caption;
    const char* tip;
    MenuWin win = MenuWin::Both;
};
// Binds the keys of one page window to its key bar, in order.
void BindKeys(uFky& fky, QWidget* host, MenuWin win);
} // namespace MenuCommands
