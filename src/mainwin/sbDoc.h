#pragma once
// The independent page-edit window: the page half of the main window (its own
// tree, editor, key bar and page road) over the database the main window has
// open. One window at a time; the main window's tree context menu opens it.
// The main window asks it to let go before its database changes or the
// program ends (LeaveDb), so a page is never written into another database.
#include "editor/uFky.h"
#include "mainwin/MainMenus.h"
#include "mainwin/MenuSet.h"
#include "mainwin/PagePanes.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class PageRoad;
class QSplitter;
class uTrXClipMenu;

class sbDoc : public QMainWindow, public PagePanes, public uFkyHost {
    Q_OBJECT
public:
    // Opens the window (or re-opens the open one) on the main tree's expanded
    // nodes and current node, as uTrX::GetExPndNds gives them.
    static sbDoc* Act(const QString& sExp, const QString& sAct);
    // The open window, or null.
    static sbDoc* Open();
    // Before the main window's database changes or the program ends: the open
    // window asks about its unsaved page and closes. False when the user cancelled.
    static bool LeaveDb();
    // The desktop ends the session: no question; an edited page is kept in
    // this window's own kept-work slot (PageRoad::KeepUnsaved).
    static void EndSession();
    // At start: offers back the work this window kept, in a page-edit window
    // opened on the main tree's nodes (sExp, sAct as for Act).
    static void OfferUnsaved(const QString& sExp, const QString& sAct);
    static const char* const kSlot; // this window's kept-work slot

    // The menu bar of the window, in order.
    static const QList<MenuEntry>& MenuTable();

    ~sbDoc() override;

    void fnMenu(qint32 iMenu, qint32 iNdx, const QString& sRet = QString());
    // uFkyHost
    QAction* FkyMenuItem(const QString& sArray, int iIndex) override { return act(sArray, iIndex); }
    void fnMenu(qint32& iMenu, qint16& iNdx) override { fnMenu(iMenu, qint32(iNdx), QString()); }

    // The close sequence: the save question (false when cancelled), the editor
    // off, the settings written, the sibling order kept.
    bool CloseWin();
    bool HavePage() const;
    void ShowFky(bool bShow);

    // --- parts and state (tests) ---
    QAction* act(const QString& arr, int idx) const { return m_menus.act(arr, idx); }
    QMenu* topMenu(const QString& arr, int idx) const { return m_menus.top(arr, idx); }
    void trigger(const QString& arr, int idx);
    PageRoad& road() const { return *m_road; }
    qint32 curNo() const;
    QSplitter* splitter() const { return m_split; }
    // A saved page: the context menu has pages.
    void PageSaved() override { SetTrMenu(true); }
    bool bFkyShow = true;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    sbDoc();
    void open(const QString& sExp, const QString& sAct);
    void buildMenus();
    void wire();
    void ClearView();
    void RwSetting(bool bWrite);
    void SetFKeys();
    void SetTrMenu(bool bHave);
    void SetDoc(const QString& sNo, const QString& sSz, int iJb, bool bHg);
    void onMenu(const QString& arr, int idx);
    void onPageMenu(int idx);
    void menuStates(const QMenu* top);
    MenuState menuState(bool bEditor) const;
    void DisableUnbuilt();

    static inline QPointer<sbDoc> s_win;

    QSplitter* m_split = nullptr;
    uTrXClipMenu* m_clipMenu = nullptr;
    std::unique_ptr<PageRoad> m_road;
    MenuSet m_menus;
    int iTrMenu = 0; // 2 pages; 0 not yet set
    bool m_closed = false; // the close sequence ran: the close goes through
    bool m_on = false; // the editor is on
};
