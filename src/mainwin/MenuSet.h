#pragma once
// The menu bar of a page window built from a menu table (MainMenus.h): the
// items by array and index, and the enabling rules applied as a menu opens.
// The main window and the independent page-edit window each keep one.
#include "mainwin/MainMenus.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class uTxm;

class MenuSet {
public:
    using Click = std::function<void(const QString& arr, int idx)>;

    // Builds every entry of the table into the bar; a click on an item calls
    // onClick. emptySubmenus: entries without entries of their own that are
    // submenus all the same (filled while the program runs).
    void Build(QMenuBar* bar, QWidget* owner, const QList<MenuEntry>& table, Click onClick,
               const QList<QPair<QString, int>>& emptySubmenus = {});
    QAction* act(const QString& arr, int idx) const { return m_act.value(arr).value(idx); }
    QMenu* top(const QString& arr, int idx) const { return m_top.value(arr).value(idx); }
    QMenu* addMenu(QWidget* in, const QString& arr, int idx, const QString& caption);
    QAction* addItem(QMenu* m, const QString& arr, int idx, const QString& caption,
                     const QKeySequence& key = QKeySequence(), const QString& keyText = QString());
    void put(const QString& arr, int idx, QAction* a) { m_act[arr][idx] = a; }
    // The item that ends the program: while a command runs it closes the
    // window (which asks for the end) where every other item does nothing.
    void SetEndItem(const QString& arr, int idx) { m_endItem = {arr, idx}; }
    void clear(const QString& arr) { m_act[arr].clear(); }

    // Applies the rules of the items under one top-level menu (and the dated
    // list's rule with the page context menu).
    void Apply(const QMenu* topMenu, const MenuState& s, bool bCord = false);
    // Applies the rules that follow the database alone.
    void ApplyDb(const MenuState& s);
    // Disables the items whose command is not built: the Unbuilt rule, and
    // editor commands (fnCommand) without a handler.
    void DisableUnbuilt(const std::function<int(const QString&, int)>& fnCommand);

    // The header and footer items' check marks, as the editor reports them.
    void MarkHeaderFooter(uTxm& txm);
    // A header or footer item clicked: its mark has turned already, and the
    // editor switches that header or footer on or off to match.
    void HeaderFooter(uTxm& txm, const QString& arr, int idx);
    // Fills the editor's part of a menu state (its ChkJbMn0/1/5).
    static void EditorState(uTxm& txm, MenuState& s);
    // The entry (arr, idx) of a table with everything beneath it, in table order.
    static QList<MenuEntry> Branch(const QList<MenuEntry>& table, const char* arr, int idx);

private:
    struct Ruled {
        QAction* a;
        MenuRule rule;
        const QMenu* top; // the top-level menu the item sits under
    };
    QWidget* m_owner = nullptr;
    Click m_click;
    QHash<QString, QMap<int, QAction*>> m_act;
    QHash<QString, QMap<int, QMenu*>> m_top;
    QList<Ruled> m_ruled;
    QPair<QString, int> m_endItem;
};
