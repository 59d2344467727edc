#pragma once
// uTrX: the tree control over the page placements of the open database.
//
// Any window can host it (the main window, the page-edit window, the page
// browser and picker, the batch dialog, the site settings dialog). Each
// instance keeps its own node keys, key counter, pending new page, re-number
// set, cut list and page clipboard; instances exchange only page numbers and
// node identities ("parent-page", NodeId) through their hosts.
//
// Node keys: "N-0" the root, "N<n>-<page>" an original placement, "L<n>-<page>"
// a link, "X<n>-<page>" a tag node (view only), "NewNode" the unsaved new page.
//
// How a host wires it:
//  - connect eSetDoc (load the page: parent, page, caption, kind 0 tree/dated
//    list, 1 tag, 2 search or recent list, 3 nothing selected; protected flag),
//    eChkMove (set the flag to keep the current page), eFmMsg (status text),
//    eFndWd (words to highlight), eRightClick (its context menu);
//  - fill it: ClearItem(), then SetNodes("0") (or SetNodes("0", true) for a
//    tree under a choosable "Root"), then SetFrame(1) and SetLeaf(start page);
//  - after loading a page call SetTmpKy() and SetRcnt(no, title); after saving
//    call UdtNd(title, old title, no);
//  - the paste submenu: uTrXClipMenu(tree, submenu, pickerAction) keeps the
//    page clipboard's entries in it; the picker action calls trIns(-1, title, no).
//
// The link, dated-list, protected, hidden and cut state of a node is item data;
// its image and colours follow from it.
#include "tree/TreeDb.h"
#include "tree/uTrXClip.h"

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QTabBar;
class QTreeWidgetItem;
class TreeSearch;
class uTrXList;
class uTrXView;

class uTrX : public QWidget {
    Q_OBJECT
public:
    explicit uTrX(QWidget* parent = nullptr);
    ~uTrX() override;

    // --- layout, tabs, search and recent pages ---------------------------------
    void StSize();
    // iTb: 1 tree, 2 search, 3 recent, 0 the current tab, negative removes the
    // recent tab and shows the tree. Returns the tab shown. bRsz: layout only.
    int SetFrame(int iTb, bool bRsz = false);
    int iTabNo() const;
    void SetRcnt(const QString& sNo, const QString& sTx);
    void SetRcntLst(const QString& sCp, const QString& sTp, const QString& sQ);

    // --- nodes ------------------------------------------------------------------
    QString SlctdKy() const;
    void SetTmpKy();
    // After the host saved page nNo: sSz (cleaned in place) is the new title,
    // sSzB the old one. Stores the pending new page's placement.
    void UdtNd(QString& sSz, const QString& sSzB, qint32 nNo);
    void TagTree(const QString& sSz, const QString& sNo);
    bool RootSelect(); // true when the tree has nodes
    void ClearItem(bool bNsrt = false);
    void RefreshTree();
    void SetNodes(const QString& sKy, bool bShwRt = false);
    void StratEdt();

    // --- new placements, order, placement of a node ----------------------------
    // iJb 0 before, 1 after, 2 as the last child of the selected node. sSz gets
    // "新規ﾍﾟｰｼﾞ" when empty.
    void trNew(int iJb, QString& sSz);
    void trNew(int iJb)
    {
        QString s;
        trNew(iJb, s);
    }
    void trSort();
    void GetPrCdNo(QString& sNoP, QString& sNoC, bool& bLnk, const QString& sNdKy = QString()) const;

    // --- expanded state ---------------------------------------------------------
    void GetExPndNds(QString& sExp, QString& sAct) const;
    void SetExPndNds(QString& sExp, QString& sAct);

    // --- editing ----------------------------------------------------------------
    void SetLeaf(const QString& sDno);
    QString sGetLeaf() const;
    void trNdDL(const QString& sKyD, const QString& sMsg);
    // iMn: clipboard slot 0-9, or -1 with a page number in sNo; sNo "*" (or any
    // text of value 0) takes the page of slot iMn. sSz is cleaned in place.
    void trIns(int iMn, QString& sSz, const QString& sNo);
    void trCopy(bool bCut);
    void trChkDcm(bool& bNewDc, bool& bCanMvPrv, bool& bCanMvNxt, bool& bCord) const;
    void trMove(bool bNxt);
    void GetNodeText(QString& sSz) const;

    // --- placement marks --------------------------------------------------------
    void SetActImg(const QString& sPr, const QString& sNo, bool bCd);
    void HogoNode(bool bHg);
    void HideNode(bool bHd);
    void ChkHideNode(bool& bHide) const;
    void StOrgn(bool bOrg);
    void RefreshNd(const QString& sTxt, const QString& sNoC);
    void RefreshDcNd(const QString& sDno);
    // Shows every node of page c as a link or the original, as stored.
    void SyncOrigin(qint32 c) { syncOrigin(c); }

    // --- dated child list -------------------------------------------------------
    void ChkSlcNd();
    void cdNew();
    void cdDel();
    // Missing: toggle; otherwise switch on or off.
    void CngCod(std::optional<bool> vCd = std::nullopt);

    // --- for hosts and tests ----------------------------------------------------
    const uTrXClip& clip() const { return m_clip; }
    // Empties the page clipboard (its pages are gone when the database is emptied).
    void ClrClip() { m_clip.clear(); }
    static QString KyToNo(const QString& key);
    static QString keyOf(const QTreeWidgetItem* it);
    QTreeWidgetItem* node(const QString& key) const;
    QString imgKey(const QTreeWidgetItem* it) const; // one of the image list's keys
    static bool isLnk(const QTreeWidgetItem* it);
    static bool isCod(const QTreeWidgetItem* it);
    static bool isHogo(const QTreeWidgetItem* it);
    static bool isHide(const QTreeWidgetItem* it);
    static bool isCut(const QTreeWidgetItem* it);
    QString GetNdId(const QTreeWidgetItem* it) const;
    bool bCodMode() const { return m_cod; }
    bool bNewPending() const { return m_newNd != nullptr; }
    bool bNewEntry() const { return m_newEnt; }
    bool bNoRcnt() const { return m_noRcnt; }
    QString curKy() const { return m_curKy; }
    QString curCdKy() const { return m_curCdKy; }
    QString fndWd() const { return m_fndWd; }
    QStringList srtSet() const; // NodeIds of the parents to renumber
    // Gives up the pending new page and the pending dated entry, writing nothing.
    // The selection goes to the node of nShown, the page opened instead, where
    // the tree has one; otherwise back where it stood before the new page.
    void DropNew(qint32 nShown = 0);
    QStringList cutList() const { return m_cut; }
    int keyCounter() const { return m_kyCnt; }
    // A search is still finding its hits (its rows keep arriving).
    bool bSearching() const;

    // The controls.
    QTabBar* stTab = nullptr;
    QWidget* frTree = nullptr;
    QWidget* frFind = nullptr;
    QWidget* frRcnt = nullptr;
    uTrXView* trView = nullptr;
    uTrXView* lsCod = nullptr;
    QComboBox* cmbFind = nullptr;
    QPushButton* cmFind = nullptr;
    uTrXList* lsFind = nullptr;
    uTrXList* lsRsnt = nullptr;
    QPushButton* cmClrRsnt = nullptr;

signals:
    void eFmMsg(const QString& sMsg);
    void eSetDoc(const QString& sNoP, const QString& sNo, const QString& sSz, int iJb, bool bHg);
    void eFndWd(const QString& sFnd);
    void eChkMove(bool& bCancel);
    void eRightClick(bool bTrv);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // node store
    QTreeWidgetItem* addNd(QTreeWidgetItem* parent, int index, const QString& key, const QString& caption);
    void rmNd(QTreeWidgetItem* it);
    void reKey(QTreeWidgetItem* it, const QString& key);
    QString MakeKy(const QString& kind, const QString& page);
    QTreeWidgetItem* selNd() const;
    void select(QTreeWidgetItem* it);
    QList<QTreeWidgetItem*> allNodes() const;
    QList<QTreeWidgetItem*> madeNodes() const; // without the rows still waiting
    QList<QTreeWidgetItem*> siblings(const QTreeWidgetItem* it) const;
    QTreeWidgetItem* firstNode() const;
    QTreeWidgetItem* byNodeId(const QString& id) const;
    QString parentNo(const QTreeWidgetItem* it) const;

    // looks
    void setKind(QTreeWidgetItem* it, bool lnk, bool cod, int ch);
    void setLoaded(QTreeWidgetItem* it, bool lnk, qint32 page, bool cod, int hasCh = -1);
    void SetNdImg(QTreeWidgetItem* it, int mode);
    void paint(QTreeWidgetItem* it);

    // opening and showing
    void SlctNd(QTreeWidgetItem* it);
    void ShowNd(QTreeWidgetItem* it);
    // The node of a page along its original placements; where the path breaks
    // off, the last node reached, or none when bExact.
    QTreeWidgetItem* leafNode(const QString& sDno, bool bExact);
    void DelNewNd(QTreeWidgetItem* it, bool bShow = true, QTreeWidgetItem* backTo = nullptr);
    void AddSrtPr(const QTreeWidgetItem* it);
    void loadChildren(QTreeWidgetItem* it);
    void afterLabelEdit(QTreeWidgetItem* it, const QString& text);
    void UdtNdTr(const QString& sSz, const QString& sSzB, qint32 nNo);
    QString GetExpIds() const;
    void SetExpIds(const QString& list);
    void DelChNd(QTreeWidgetItem* it);
    bool cutSource(const QString& cutKey, qint32& pc) const;
    bool moveCut(QTreeWidgetItem* cut, QTreeWidgetItem* s);
    bool insertPlaced(QTreeWidgetItem* s, qint32 page, qint32 P, const QString& sSz, const QString& cutKey);
    void syncOrigin(qint32 c);
    void renew(QTreeWidgetItem* it);

    // frames
    void layoutFrame(int iTb);
    void FindDoc();
    void openFound();
    void openRecent();

    // dated list
    void SetCodLst(const QString& key);
    void lsCodClick();
    void UdtNdCd(const QString& sSz, const QString& sSzB, qint32 nNo);

    // Wide folders: nodes are made in batches as the view reaches them. The
    // rows of a parent not yet made into nodes (nullptr: the top level) wait
    // here; anything that walks or changes a parent's children makes them first.
    static constexpr int kNodeBatch = 500;
    // count < 0: every waiting row.
    void makeNodes(QTreeWidgetItem* parent, qsizetype count);
    void fillChildren(const QTreeWidgetItem* parent) const;
    void fillAllNodes() const;
    void growVisible();
    void walkDown(const QList<QTreeWidgetItem*>& level, const std::function<bool(QTreeWidgetItem*)>& enter) const;
    // The database is read a batch at a time too: the rows read and not made
    // yet wait in rows, the rest of the folder in more.
    struct Waiting {
        QList<TreeDb::Child> rows;
        TreeDb::ChildReader more;
    };
    QHash<QTreeWidgetItem*, Waiting> m_rest;

    QHash<QString, QTreeWidgetItem*> m_ky; // key -> node
    QTreeWidgetItem* m_newNd = nullptr; // pending new page
    QString m_keyBeforeNew; // the node selected when the pending page was begun
    bool m_newEnt = false; // pending "NEW" entry of the dated list
    QString m_curKy;
    QString m_curCdKy;
    QStringList m_hist; // search texts already in the box's list
    QString m_fndWd;
    TreeSearch* m_search = nullptr;
    // Keys of the parents to renumber ("-1" the top): a key names one node even
    // when its placement is shown twice under two open parents.
    QStringList m_srt;
    QStringList m_cut; // keys of cut nodes
    uTrXClip m_clip;
    int m_kyCnt = 0;
    int m_newSrt = 100;
    bool m_cod = false;
    bool m_busy = true;
    bool m_noRcnt = false;
    int m_tab = 0;
};
