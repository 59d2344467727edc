#pragma once
// The site build: walks the page tree and writes the site's pages from the
// templates with their navigation, reusing each page's stored head and body
// while they are newer than the page. It has no window: the main window (or a
// test, or a benchmark) answers for the editor and the browser through Host.
//
// Modes (iSiteMd): 0 all pages, 1 the current node and its children, 2 the
// current node and everything below, -1 the placements changed since they were
// last published, -2 those changed since dySince, -3 the current page written
// over the template preview "tpl_wrk.htm".
#include "publish/site/SiteNav.h"
#include "publish/site/SiteRowsAhead.h"
#include "publish/site/SiteStore.h"
#include "publish/site/SiteWriter.h"
#include "publish/converter/PagePipe.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SiteBuild {
public:
    // What the build needs of its host. Every member may be left empty.
    struct Host {
        // Settles unsaved edits of the page being edited; false when the user cancels.
        std::function<bool()> ChkUdt;
        // Converts stored page data into the head and body of the page file sFL
        // (pictures are written beside it). False when the page could not be converted.
        std::function<bool(const QByteArray& yDt, const QString& sFL, QString& sHd, QString& sBd)> GetHtm;
        // The host's current page (the converter asks the host for its head data).
        std::function<qint32()> CurNo;
        std::function<void(qint32)> SetCurNo;
        // The site title, read by the host's head data.
        std::function<void(const QString&)> SetSiteTtl;
        // Parent and page of the selected tree node.
        std::function<void(QString& sNoP, QString& sNoC)> GetPrCdNo;
        // Reloads the current page into the editor after the build.
        std::function<void()> ReloadPage;
        // GetHtm made ready on this thread (the current page's head data is asked
        // now) to run on a worker with the scratch folder sWkFd. Without it every
        // page is converted on this thread.
        std::function<yHtmTask(const QByteArray& yDt, const QString& sFL, const QString& sWkFd)> GetHtmTask;
    };

    explicit SiteBuild(Host host) : m_host(std::move(host)) { }

    // Runs one build in mode iSiteMd; afterwards shows the selected placement's
    // page (bView) or the top page. False when the build stopped or a page could
    // not be written (the user has been told which).
    bool SiteUdt(bool bView);

    int iSiteMd = 0;
    QDateTime dySince; // the date of mode -2
    bool bShow = true; // show the result in the browser
    // Threads that convert pages ahead of the walk (with Host::GetHtmTask); 0: none.
    int nWorkers = DefaultWorkers();
    // The cores the walk and the writer leave (at least two): more workers only
    // take turns with the walk's thread, which every page waits for.
    static int DefaultWorkers();

    // --- after a run (tests and the benchmark read these) ---
    QStringList aWritten; // paths written by the run, in order
    QStringList aErr; // the problems reported at the end
    QStringList aMenus; // the shared side menus written by the run
    int nConv = 0; // pages converted (not taken from the stored HTML)

    // --- the parts of one run, callable on their own ---
    // "," + page + "," for each page whose children form a dated list.
    QString sCodLst;
    QString sTplLst; // CR, then page TAB template CR per page with its own template
    QString sUdtLst;
    QString sPubPh, sTplPh; // "…/Site/<db>/pub/" and "…/Site/<db>/Template/"
    qint32 nTopNo = 0;
    QString sSiteTtl;
    QString sMnTop, sMnTopDD;
    SiteNav nav;

    void GetTplNm(const QString& sNo, QString& sTpl) const;
    void SetUdtLst(qint32 nNo);
    bool ChkSync(qint64 nP, qint64 nC) const;
    bool ChkSince(qint64 nP, qint64 nC) const;
    bool WriteInMode(qint64 nP, qint64 nC) const;
    static void SetDyUdtP();
    void SiteTree(int iLv, const QString& sNoP, const QString& sTpl, const QString& sCrumb);

    // Page assembly: the page is handed to the writer, which calls stamp on this
    // thread once its file is written.
    using Placement = SiteStore::Placement;
    void PutPage(int iLv, qint32 nNo, QString sOut, int iLnk, const QString& sTplPath, QString sCrumb,
                 const QVector<SiteNav::Item>& side, std::optional<Placement> pub);
    // The side menu of a page: the page's own entry for its list (all entries in
    // the template preview or when it stands alone) and the scripts that put the
    // shared menu around it, written once per distinct menu into "pub/menu".
    void SideMenu(const QVector<SiteNav::Item>& side, bool bRoot, QString& sLi, QString& sCall, SiteWriter::Out& o);
    static QString SideScript(const QStringList& items);
    // Merges head and body into the template text, which becomes the page; false
    // when either has no body to take.
    bool MrgTpl(QString& sTpl, QString& sHd, const QString& sBd) const;
    // Replaces the content of the element carrying sId up to sEnd; false when the
    // element is there without its end (the page is then left as it was).
    static bool RepById(QString& sPage, QString sId, const QString& sEnd, const QString& sNew);
    // Puts the dated list of the page's children before the body's end.
    static bool CodTable(qint32 nNo, QString& sBd);
    void PutCodPgs(const QString& sTpl, const QString& sHd, const QString& sLst, bool bRoot);
    void PutSubPath(const QString& sTpl, const QString& sHd, const QString& sSbP, bool bRoot);
    // Link values of generated menus on a page at the site root, and of the
    // template's own href and src attributes between the root and "pub".
    static void RootHref(QString& sTx);
    static void TplToRoot(QString& sTx);
    static void TplToPub(QString& sTx);
    // An extra page's name: a relative path below "pub" without "..".
    static bool SafeSubPath(const QString& sEntry);

private:
    struct Stored {
        bool bRow = false;
        bool bCod = false;
        QString sHd, sBd;
        std::shared_ptr<yHtm> pics; // a worker's conversion whose pictures are still to move
        bool bNew = false; // converted by this run; stored once its pictures are in place
        QString sNewHd, sNewBd; // what is stored then
        qint64 nRev = 0; // the page's save count as read: a save since leaves the page unstored
    };
    // What follows a page's writer job on this thread: a conversion of this run is
    // kept for the next store only now, its pictures in place, so that a commit
    // never waits for the writer; the page is stamped once its file is whole.
    SiteWriter::After Keep(qint32 nNo, const Stored& st, std::optional<Placement> pub);
    QSet<qint32> m_unstored; // pages converted whose rows are not updated yet
    // What the run stores, kept until the next store.
    using Kept = SiteStore::Kept;
    QList<Kept> m_kept;
    // Stores what was kept in one short transaction of its own, ended once it has
    // held the file a share of another program's wait (the rest waits for the
    // next); bAll: everything, in as many transactions as that takes. Beside the
    // walk the store's thread takes what was kept (bAll: and the walk waits for it).
    void Store(bool bAll);
    bool StorePart(qsizetype nMost = -1);
    bool StoreIdle();
    void StartStore();
    bool ClearBeside();
    void ClearDone();
    bool HandStore(bool bAll);
    void Unstored(const QList<qint32>& aFailed);
    void EndStore();
    std::unique_ptr<SiteStore> m_store;
    bool m_bClearing = false; // the store's thread was asked to forget the stored conversions
    QList<qint32> m_handed; // pages given to the store's thread, not known stored yet
    QElapsedTimer m_storeAge; // since the last store
    // A page's row as a read takes it: boCod, dyUdt, dyHtm, head, body, noDoc,
    // obDoc, the save count.
    struct Row {
        QVariantList v;
        qint64 nWrites = 0; // Writes() at the read
    };
    static Row ReadRow(qint32 nNo, qint64 nWrites);
    static QString RowQuery();
    static QVariantList RowBinds();
    // The row the plan read for this placement while no page row was written since
    // but by the run's own stores; else the row read now.
    Row TakeRow(qint32 nNo, const QString& sOut);
    qint64 Writes() const;
    QHash<QString, Row> m_rows; // rows read ahead by the plan, by page and file
    qint64 m_nOwnWrites = 0; // the page-row writes of the run's own stores
    static void ApplyPics(Stored& st);
    // A page on its way to its file: what this thread gathered for the writer.
    struct PageJob {
        qint32 nNo = 0;
        int iLv = 0;
        bool bRoot = false;
        int iNd = 0; // the node whose neighbours the page links to
        QString sPath; // the file written
        Stored st;
        QString sTpl, sTop, sCr;
        QVector<SiteNav::Item> side;
        QString sSide, sSideCall;
        bool bSideMade = false, bMenusPut = false; // done on this thread already
        bool bSkip = false; // nothing to write (no row, no template text, no conversion)
        QString sErr; // the reason the page is not written
    };
    void Gather(PageJob& j, int iLnk, const QString& sTplPath, const QString& sCrumb);
    QString PutMenus(PageJob& j) const;
    void Compose(PageJob& j, SiteWriter::Out& o);
    void Place(PageJob& j, SiteWriter::Out& o);
    // The stored head and body as the reads take them: without a conversion date,
    // or with the date a full build forgets them by, the page is converted
    // whatever they hold, so they are not read then.
    static constexpr const char* kStoredCols = "Case When dyHtm Is Null Or dyHtm = ? Then Null Else txHd End, "
                                               "Case When dyHtm Is Null Or dyHtm = ? Then Null Else txBd End";
    // The page's stored head and body, converted again first when they are older
    // than the page. bRow false when the page has no row; false on a failed conversion.
    bool PageHtml(qint32 nNo, const QString& sOut, bool bSinceRule, Stored& st);
    // Whether a page's stored head and body serve as they are; bChanged: the mode -2
    // rule asks for a new conversion whatever the dates say.
    bool Current(const QVariant& vUdt, const QVariant& vHtm, const QString& sHd, const QString& sBd, bool bSinceRule,
                 bool& bChanged) const;
    // The walk without writing: the pages it will convert, in its order, for the pipe.
    void PlanPage(qint32 nNo, QString sOut, int iLnk);
    void Plan(qint32 nNo, const QString& sOut, bool bRule);
    void StartRows();
    yHtmTask MakeTask(PagePipe::Page& p, const QString& sWkFd);
    void StartPipe(const QString& sTopTpl);
    bool Write(const QString& sPath, const QString& sTx, SiteWriter::Out& o) const;
    mutable QSet<QString> m_dirs; // folders of the site that stand, as Write found them
    // The visible placements under a page, in their order, as the run found them:
    // both walks and the node list read the tree once.
    struct TreeRow {
        qint64 nC = 0;
        QString sCap;
        int iLnk = 0;
        bool bProt = false;
    };
    const QVector<TreeRow>& Kids(qint64 nP) const;
    void ReadTree();
    void Breathe();
    static void TakeInput();
    void Fail(const QString& sMsg);
    bool Prepare(QString& sTopTpl, QString& sNoP, QString& sNoC);
    void Show(bool bView, const QString& sNoP, const QString& sNoC);

    Host m_host;
    QSet<qint64> m_path; // pages on the way down (link placements can form cycles)
    QHash<QByteArray, QString> m_side; // side menus of the run by their entries, and their files
    std::mutex m_sideMx;
    qint32 m_nSelNo = 0; // the selected node's page
    std::unique_ptr<PagePipe> m_pipe; // conversions ahead of the walk
    // The rows of the pages the walk converts, read ahead of it while no page row
    // is written but by the run's own stores (m_nAheadWrites: Writes() at its start).
    std::unique_ptr<SiteRowsAhead> m_ahead;
    qint64 m_nAheadWrites = 0;
    QList<qint32> m_aPlanNo; // each planned page once, in the plan's order
    QSet<qint32> m_planNo;
    std::unique_ptr<SiteWriter> m_out; // assembly and writes behind the walk
    QHash<QString, QString> m_tpl; // template texts of the run by path
    QHash<qint64, QVector<TreeRow>> m_tree; // visible placements by parent
    QHash<qint64, QString> m_sbp; // the extra pages of each page (tbHtm.saSbP)
    QString m_sSite; // the site folder, cleaned, with "/"
    bool m_bPlan = false; // the walk only plans
    bool m_bStop = false; // the walk ends before its next page
    QSet<qint32> m_made; // pages handed to a worker in this run
    bool m_bBatch = false; // the run stores in transactions of its own, some pages at a time
    bool m_bStoreFailed = false; // a store of the run failed: the rest is given up
    QElapsedTimer m_eventAge; // since the window's events were last let in
};
