#pragma once
// The frame both page windows share (the main window fmDoc and the independent
// page-edit window sbDoc): the panes and the road of one page, the menu bar
// built from the menu table, the function keys, the page context menu's
// states, the menu items that do the same in both, and the window's place in
// twips. Each window adds what is its own.
#include "editor/uFky.h"
#include "mainwin/MainMenus.h"
#include "mainwin/MenuSet.h"
#include "mainwin/PagePanes.h"
#include "mainwin/PageRoad.h"

#include <QMainWindow>
#include <QPair>
#include <initializer_list>
#include <memory>

class QAction;
class QMenu;
class QSplitter;
class uTrXClipMenu;

class PageWindow : public QMainWindow, public PagePanes, public uFkyHost {
    Q_OBJECT
public:
    // The dispatcher of menu groups and function keys.
    virtual void fnMenu(qint32 iMenu, qint32 iNdx, const QString& sRet = QString()) = 0;
    // uFkyHost: the key bar reaches the menus and the dispatcher.
    QAction* FkyMenuItem(const QString& sArray, int iIndex) override { return act(sArray, iIndex); }
    void fnMenu(qint32& iMenu, qint16& iNdx) override { fnMenu(iMenu, qint32(iNdx), QString()); }

    // The menu item of an array and index (null when it does not exist).
    QAction* act(const QString& arr, int idx) const { return m_menus.act(arr, idx); }
    QMenu* topMenu(const QString& arr, int idx) const { return m_menus.top(arr, idx); }
    // A menu item clicked, as a user does (tests).
    void trigger(const QString& arr, int idx);

    PageRoad& road() const { return *m_road; }
    qint32 curNo() const { return m_road->nCurNo; }
    QSplitter* splitter() const { return m_split; }

    void ShowFky(bool bShow);
    void SetFKeys();
    // The page context menu with pages (its first item adds before the
    // current page) or without (it adds the first page).
    void SetTrMenu(bool bHave);
    // A database is open and has pages.
    bool HavePage() const;
    bool bFkyShow = true;

protected:
    using Place = QPair<QString, int>;
    PageWindow(MenuWin win, const PagePolicy& policy, QWidget* parent);

    // A database is open in this window.
    virtual bool hasDb() const = 0;
    // The panes are on (the window loaded): resizing lays out the key bar and the tree.
    virtual bool panesOn() const = 0;
    // Sets the states of the items under a top-level menu as it opens.
    virtual void menuStates(const QMenu* top) = 0;

    // Builds the window's menu table into the menu bar; the menus in
    // `refreshed` set their states as they open (menuStates).
    void BuildMenus(const QList<MenuEntry>& table, MenuSet::Click onClick, std::initializer_list<Place> refreshed,
                    const QList<Place>& emptySubmenus = {});
    // The page, tree and editor parts of a menu state; the editor is asked
    // only for its own menus.
    void PageState(MenuState& s, bool bEditor) const;
    // Applies the rules of the items under a top-level menu, the header and
    // footer marks and the unbuilt commands.
    void ApplyStates(const QMenu* top, const MenuState& s);
    // Disables every menu item whose editor command has no handler yet.
    void DisableUnbuilt();
    // The items both windows run alike (page picker link, tree batch, document
    // insert, display, header and footer); false for any other item.
    bool SharedItem(const QString& arr, int idx);
    // The group commands both windows run alike (save, clear the page,
    // styles, indents); false for any other command.
    bool SharedCommand(qint32 iMenu, qint32 iNdx);

    // The window's place and the tree pane's width in twips, as the settings keep them.
    struct Twips {
        qint32 left = 0, top = 0, width = 0, height = 0, tree = 0;
    };
    Twips TwipsPlace() const;
    // Puts the window at a place fitted into the work area (when it has a size)
    // and the tree pane at its width.
    void SetTwipsPlace(Twips t);

    void resizeEvent(QResizeEvent* e) override;

    QSplitter* m_split = nullptr;
    uTrXClipMenu* m_clipMenu = nullptr;
    std::unique_ptr<PageRoad> m_road;
    MenuSet m_menus;
    int iTrMenu = 0; // 1 no page, 2 pages, 0 not yet set

private:
    void wirePanes();
    MenuWin m_win;
};
