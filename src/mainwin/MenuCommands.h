#pragma once
// What the menu items of both page windows send: the dispatcher group of an
// array, the numbered editor command of an item, and the word argument of the
// paste and table items.
#include <QString>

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
}
