#pragma once
// The page editor's text menu (the right-click menu of the page) as one table:
// where each item sits, its caption, the command it leads to, and the rules
// that enable and show it each time the menu opens (the vocabulary the page
// windows' menus share, MenuRules.h).
#include "editordlg/MenuRules.h"

#include <QList>
#include <QString>
#include <QtGlobal>

struct TxMenuRow {
    int in; // the submenu the item sits in: its array and index
    int inIdx; // (in = -1: the text menu itself)
    int arr; // the item's own array (sbTxm::Arr) and index
    int idx;
    const char* caption; // "-" is a separator
    qint32 code = 0; // the editor command the item leads to (0: none of its own)
    MenuRule rule = MenuRule::Keep;
    MenuShow show = MenuShow::Always;
    int check = 0; // 1 a check item, 2 a check item that starts checked
    const char* key = ""; // a key shown beside the caption (it acts while the menu is open)
    bool hidden = false; // hidden until the editor type shows it
};

// Every row in menu order; a row that others name as their menu is a submenu.
const QList<TxMenuRow>& TxMenuTable();
