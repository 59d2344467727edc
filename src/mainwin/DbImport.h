#pragma once
// The merge of another document database (the source, for instance a file the
// export wrote) into the open one at a target page. A page is recognised across
// databases by its identity (wkRnd): a source page that exists here updates it,
// subject to both dates and the user's answers; every other page becomes a new
// page. The source is only read; every question is asked before anything is
// written, and the writing runs in one transaction of the open database.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class zSvr;

class DbImport {
public:
    // The target, from the tree: its parent, its page (0 for a new, unsaved
    // page) and the node's caption.
    qint32 nParent = 0;
    qint32 nTarget = 0;
    QString sCaption;

    // Runs the whole import from the file sSrc (every question included).
    // True when it was written; sMsg is the closing message (empty: none).
    bool Run(const QString& sSrc);
    QString sMsg;
    // Where the import ended: the page that stands for the source's root here.
    qint32 nResult() const { return nTarget; }

    // One source page: its number here (nDcS) and how the two copies compare
    // (iCmp: 0 new, 1 the source is newer or replaces the target, 2 the copy
    // here is newer, 3 the same date).
    struct Page {
        qint32 no = 0;
        double wkRnd = 0;
        QDateTime dyUdt;
        QString szDoc;
        qint32 nDcS = 0;
        int iCmp = 0;
        bool bExists = false; // a row numbered nDcS exists here
        bool bWrite = false;
        qint64 rev = 0; // the save count of the page here as compared
    };
    // One source placement and its parent and child here.
    struct Place {
        qint32 p = 0, c = 0;
        QString szDoc;
        qint32 inSrt = 0;
        QVariant dyUdt, dyUdtP;
        qint32 nLpS = 0, nLcS = 0;
        bool bExists = false;
        bool bWrite = false;
    };

private:
    bool ReadSource(zSvr& src, const QString& sSrc);
    bool MatchPages();
    bool Confirm();
    void MapPlacements();
    // False when the session ends during the questions, or the user stops the
    // import at one: nothing is written.
    bool AskPages();
    bool AskOverwriteOlder(Page& pg);
    bool Write(zSvr& src);
    bool WritePage(zSvr& src, Page& pg, const QString& cnv);
    bool WriteHolder();
    bool WritePlace(const Place& pl);
    // The conversion table of the tag renumbering: "source=here," per page.
    QString sCnv() const;

    bool bNewTarget = false;
    double nTargetRnd = 0;
    int iRoots = 0; // 1 a single root, 2 several top pages
    qint32 nRoot = 0;
    QString sTitle;
    double nRootRnd = 0;
    QString sAsk; // the confirmation text
    bool bReplace = false, bSame = false, bOverwrite = false;
    qint32 nHolder = 0; // a new page holding several top pages
    QList<Page> pages;
    QList<Place> places;
    QString sErr;
};
