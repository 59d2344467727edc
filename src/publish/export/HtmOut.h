#pragma once
// The static HTML export ("HTM 出力"): the visible page tree of the open database
// as a set of pages that works from a folder without a server, either with a
// tree menu in every page or as a frame set with a navigation page. The export
// folder is "<user data>/Htm/<database>"; the shared files of the tree menu come
// from "<user data>/Htm/Moto/cmn" (seeded from the shipped copy).
//
// The pages are converted by the editor of the main window; the host lends the
// export what it needs of it through HtmOut::Host.
#include "publish/converter/PagePipe.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Choices of the output settings dialog.
struct HtmOpts {
    int iRet = 0; // 0 nothing, 1 tree-menu pages, 2 frame set, 3 only upload and show
    QString sTpNm; // file name of the first page; empty: numbered names
    bool bDel = true; // remove the previous export's files first
    bool bAsked = false; // the user already agreed to that removal
    int iFtp = 0; // upload afterwards: 0 none, 1 synchronise, 2 mirror upload
    QString sSync; // upload setting name
    QString sPwd; // a password typed into the upload address: this run's upload only, never stored
    int iLout = 0; // tree-menu layout: 0 fixed and centred, 1 variable, 2 liquid
    bool bOpen = true; // open the first page afterwards when nothing is uploaded
};

class HtmOut {
public:
    struct Host {
        // Makes the page the editor's current page (a batch load: no tree selection).
        std::function<bool(qint32 nPg, const QString& sCap)> loadPage;
        // The loaded page's style element and body content for the page file sFL.
        std::function<bool(const QString& sFL, QString& sCss, QString& sBd)> getCssBd;
        // The loaded page as a standalone file sFL (no document type declaration).
        std::function<bool(const QString& sFL)> saveHtm;
        // A line in the status bar.
        std::function<void(const QString& sMsg)> showMsg;
        // getCssBd of page nPg made ready here (its data read now) to run on a worker
        // thread with a converter of its own, its pictures written into the scratch
        // folder sWkFd until the walk takes the page. Without it every page is
        // converted here.
        std::function<yHtmTask(qint32 nPg, const QString& sFL, const QString& sWkFd)> cssBdTask;
        // saveHtm of page nPg made ready likewise (the frame set's pages); the task
        // gives the page's text back in its first string for the walk to write.
        std::function<yHtmTask(qint32 nPg, const QString& sFL, const QString& sWkFd)> saveHtmTask;
    };

    explicit HtmOut(Host host);
    ~HtmOut();
    HtmOut(const HtmOut&) = delete;
    HtmOut& operator=(const HtmOut&) = delete;

    // The export folder of the open database (no trailing "/").
    static QString Folder();
    // The stored choices of the settings dialog (first page, layout, upload).
    // A first-page name is a plain file name in the export folder.
    static bool TopNameOk(const QString& sNm);

    // Writes the set the options ask for, uploads and shows it. False when the run
    // failed; the reason has been said to the user, files written so far stay.
    bool Run(const HtmOpts& o);

    // Creates the export folder and marks the pages that have a placement.
    bool HtmFld();
    // The shared files in "cmn" of the export folder; an existing copy stays.
    bool HtmCmn();
    bool HtmTree(bool bIcon, bool bFix);
    bool HtmFrame(bool bIcon);

    // The next menu id: kind 10 goes one level down, kind 1 to the next sibling.
    static void NxtMnId(QString& id, int kind);
    // The menu's script file in the export folder, shared by every tree-menu page.
    static QString TreeFile() { return QStringLiteral("cmn/tree.js"); }
    QString TreeScript() const;
    // What a page carries where its menu stands: the call that writes the menu
    // opened down to entry sId, and the links down to the page for a reader without scripts.
    static QString MenuCall(const QString& sId, const QString& sTrail, const QString& sCap);

    // Files and folders of the export folder written by the last run (relative),
    // kept in the export folder so that the next run removes only these.
    static QString ListFile() { return QStringLiteral(".mivory-export"); }
    // The folder a run builds its export in, beside the export folder sLive; it
    // takes the export folder's place only when the whole set is written.
    static QString StageFolder(const QString& sLive) { return sLive + QStringLiteral(".new~"); }
    // Where the set a run replaced waits for its removal, which goes on after the
    // run; the next run waits for it first (EndSweep).
    static QString OldFolder(const QString& sLive) { return sLive + QStringLiteral(".old~"); }
    // Where the stage is made with its mark before it takes its name.
    static QString MakingFolder(const QString& sLive) { return sLive + QStringLiteral(".mk~"); }
    static void EndSweep();
    QStringList aWritten;

    QString sFd; // export folder
    QString sTpNm; // first-page name
    bool bTopPage = false; // the first-page name names the top page (tree-menu set), not the frame set
    qint32 nTop = 0; // top page (first visible top-level placement)
    QString sTopCap; // its caption
    QString sMenu; // the run's menu, one line per entry
    QString sFrame; // the run's page frame
    // Threads that convert the pages ahead of the walk (with Host::cssBdTask or
    // Host::saveHtmTask); 0: none.
    int nWorkers = PagePipe::DefaultWorkers();

private:
    struct Row {
        qint32 nPg = 0;
        QString sCap;
        int iCod = 0;
        int iLnk = 0;
        int iHogo = 0;
    };
    // The tree's rows, read once per run: the tree does not change while the export
    // runs, and the plan, the menu and the pages each ask for them again.
    QList<Row> Children(qint32 nPar, int iCod, bool bOrigOnly = false);
    int VisibleChildren(qint32 nPg);
    QHash<quint64, QList<Row>> m_kids;
    QHash<qint32, int> m_nVisible;
    bool m_bCounted = false;
    QString FileOf(qint32 nPar, qint32 nPg, int iLnk) const;
    bool Fail(const QString& sWhy);
    void Msg(const QString& s) const;
    bool WriteFile(const QString& sRel, const QString& sText);
    void DelPrevious();
    // The entries the list file of the export in sFd names (bHave: there is one).
    static QStringList PrevList(const QString& sFd, bool& bHave);
    void SaveList() const;
    // A protected placement whose earlier files the user keeps (answered No).
    bool KeepsOld(const Row& r) const;
    // The file of a kept placement, carried with its pictures once the run's
    // own files are written (CarryKept).
    void Keep(const QString& sFile) { m_aKept << sFile; }
    QStringList m_aKept;
    // The kept files come into the new set as the earlier export had them, with
    // their pictures and the files of that export they name that the new set lacks;
    // false (the user told) when one could not be.
    bool CarryKept();
    QString m_sLive; // the export folder the run's set will replace
    static bool Stage(const QString& sLive, const QSet<QString>& skip);
    static bool Swap(const QString& sLive);
    void Show() const;

    // Tree-menu pages.
    void TrMnItem(int iLv, qint32 nPar, const Row& r, const QString& sId, bool bChild, QSet<qint32>& path);
    void TrMnList(int iLv, qint32 nPg, const QString& sId, int iCod, QSet<qint32>& path);
    bool TrMnPage(qint32 nPar, const Row& r, const QString& sId, const QString& sTrail, QSet<qint32>& path);
    // The files of a kept placement and of everything below it.
    void TrMnKeep(qint32 nPar, const Row& r, QSet<qint32>& path);
    // The pages TrMnPage will convert, in its order, for the pipe.
    void TrMnPlan(qint32 nPar, const Row& r, QSet<qint32>& path);
    bool PageCssBd(const Row& r, const QString& sFL, QString& sCss, QString& sBd);
    QString PageFrame(bool bIcon, bool bFix) const;

    // Frame set.
    bool FrmPage(const Row& r, QSet<qint32>& done);
    void FrmKeep(qint32 nPg, QSet<qint32>& done);
    // The pages FrmPage will write, in its order, for the pipe.
    void FrmPlan(qint32 nPg, QSet<qint32>& done);
    void FrmNavi(qint32 nPar, int iDep, QString& sTx, int& iMax, int iCod, QSet<qint32>& path, QList<Row>& links);

    // Tree-menu page files filled and written behind the walk, on a thread of their own.
    struct Writer;
    std::unique_ptr<Writer> m_writer;
    bool PutPage(const QString& sFile, const QMap<QString, QString>& val);
    QString EndWrites();

    Host m_host;
    bool m_bIcon = false;
    std::unique_ptr<PagePipe> m_pipe; // conversions ahead of the walk
};
