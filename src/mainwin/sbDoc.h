#pragma once
// The independent page-edit window: the page half of the main window (its own
// tree, editor, key bar and page road) over the database the main window has
// open. One window at a time; the main window's tree context menu opens it.
// The main window asks it to let go before its database changes or the
// program ends (LeaveDb), so a page is never written into another database.
#include "mainwin/PageWindow.h"

#include <QPointer>

class sbDoc : public PageWindow {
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

    void fnMenu(qint32 iMenu, qint32 iNdx, const QString& sRet = QString()) override;

    // The close sequence: the save question (false when cancelled), the editor
    // off, the settings written, the sibling order kept.
    bool CloseWin();

    // A saved page: the context menu has pages.
    void PageSaved() override { SetTrMenu(true); }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool hasDb() const override;
    bool panesOn() const override { return m_on; }
    void menuStates(const QMenu* top) override;

private:
    sbDoc();
    void open(const QString& sExp, const QString& sAct);
    void buildMenus();
    void wire();
    void ClearView();
    void RwSetting(bool bWrite);
    void SetDoc(const QString& sNo, const QString& sSz, int iJb, bool bHg);
    void onMenu(const QString& arr, int idx);
    MenuState menuState(bool bEditor) const;

    static inline QPointer<sbDoc> s_win;

    bool m_closed = false; // the close sequence ran: the close goes through
    bool m_on = false; // the editor is on
};
