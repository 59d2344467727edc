#pragma once
// Mivory's main window: the page tree, the page editor and the function-key
// bar in three panes, the menus, the command dispatcher, the database-file
// commands and the road of one page (PageRoad) between them.
//
// Menus are QActions named by their menu array and index ("mnEdit", 18); each
// carries that pair as its data, and act(array, index) finds it. The frame it
// shares with the page-edit window is PageWindow's.
#include "mainwin/MainSettings.h"
#include "mainwin/PageWindow.h"

#include <QDateTime>
#include <QString>

class QMenu;
namespace PageList {
struct Lists;
}

class fmDoc : public PageWindow {
    Q_OBJECT
public:
    explicit fmDoc(QWidget* parent = nullptr);
    ~fmDoc() override;
    // The desktop ends the program (logout, SIGTERM): the ordinary shutdown
    // without questions; an edited page is kept (PageRoad::KeepUnsaved).
    void EndSession();
    // At start: offers back the work each page window kept when the desktop
    // ended the last session, each in its own window.
    void OfferUnsaved();

    // --- start-up, database, shutdown ---
    // Entry from start-up: keeps the database path and the start page, then loads
    // the window (settings, database, editor, tree, start page).
    void SetDBNo(const QString& sDb, qint32 nNo);
    void SetCurNo(qint32 n);
    void OpenDb(QString& sPath);
    void OpenDb(const QString& sPath)
    {
        QString s = sPath;
        OpenDb(s);
    }
    void ChkDocDb(bool& bOk);
    bool CloseDb();
    void AppClose(bool& bCancel);

    // --- settings ---
    void RwSetting(bool bWrite);
    void AddRcnt();

    // --- dispatcher and menu states ---
    void fnMenu(qint32 iMenu, qint32 iNdx, const QString& sRet = QString()) override;
    void SetDbMenu(bool bDb);

    // --- database files ---
    QString DbFileDlg(int iMode, const QString& sTitle, const QString& sInit = QString());
    void NewDb();
    void SaveDbAs();
    void CompactMenu();
    void CompactDb(bool bKeep, QString sMsg);
    void ClearDb();
    void ResetPubPc();
    // The current page and below into a new database (DbExport.cpp); another
    // database merged in at the selected page (DbImport.cpp).
    void ExpDb();
    void ImpDb();
    // The backup and cache options (sbSave); the Word-copy choice goes on to the editor.
    void SaveOptions();

    // --- site (fmDocSite.cpp) ---
    // Builds the site in mode iSiteMd (0 all, 1 current node, 2 and below, -1
    // changes, -2 changes since dySince, -3 template preview); shows the
    // selected page (bView) or the top page. False when it stopped or a page failed.
    bool SiteUdt(bool bView);
    void IeMnView();
    // The template designer's preview: the current page over "tpl_wrk.htm".
    void fnCssVw();
    void SiteMap();
    // --- page and settings menus (fmDocPage.cpp, fmDocUser.cpp) ---
    void Mail(int idx);
    void IeSize(int idx);
    void SetIeSizeMenu();
    void UdtDbStruct();
    qint16 iSiteMd = 0;
    QDateTime dySince;

    // --- outputs of the batch menu (fmDocOut.cpp) ---
    void RetMenu(const QString& arr, int idx);
    void HtmOut();
    void EpubOut();
    // The document export: options, then the text view or a Word document
    // (iMode 1 sections with headers, 2 outline with contents, 3 no pictures).
    void ExpDoc();
    void TextOut();
    void WordOut(int iMode);
    void DmpView(int iScope);
    void WordBkup();
    // The page lists of the scope iSiteMd; false when there is nothing to list.
    bool PageLists(PageList::Lists& l);

    // --- pages (the road) ---
    void LoadPage(QString& sNo, const QString& sSz, int iMode, bool bForce);

    // --- parts and state (tests and other windows read them) ---
    QString dbPath() const { return sDbPath; }
    // The start page as start-up handed it over.
    QString startPage() const { return m_sNoGiven; }
    MainSettings& settings() { return m_set; }

    // --- PageHost: what differs from the panes ---
    void PageSaved() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool hasDb() const override { return !sDbPath.isEmpty(); }
    bool panesOn() const override { return m_loaded; }
    void menuStates(const QMenu* top) override;

private:
    void FormLoad();
    void buildPanes();
    void buildMenus();
    void onMenu(const QString& arr, int idx);
    void ShowProp();
    void RegisterFileType();
    void onPageMenu(int idx);
    void onDbMenu(const QString& arr, int idx);
    // The states the menu rules follow; the editor is asked only for its own menus.
    MenuState menuState(bool bEditor) const;
    void TagReport();
    void WebMenu(const QString& arr, int idx);
    void wireTree();
    void wireEditor();
    void rebuildRecentMenu();
    void openRecent(int idx);
    void exitMenu();
    bool editorHasFocus() const;
    void setCaption();
    void twipsGeometry(bool bWrite);
    bool dbOpenFailed(const QString& sPath);

    MainSettings m_set;

    QString sDbPath; // the open database; empty = none
    QString sStartNo; // the page to select after start-up; cleared once used
    QString m_sNoGiven;
    QString sLastDbDir; // the folder last used in the database file dialog
    bool m_loaded = false;
    bool m_ended = false;
    bool m_bDb = false; // the database menus were last set for an open database
};
