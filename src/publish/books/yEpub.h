#pragma once
// The EPUB writer: the pages of the tree, a node or a node and everything below
// it as an EPUB 2.0 book (OPF 2.0 package, NCX table of contents, one XHTML 1.1
// file per page and its pictures), packed from the work folder
// "<user data>/ePub/<database>" into "<user data>/ePub/<name>.epub".
//
// The pages are rendered by an editor, which the host lends through yEpub::Host.
#include "publish/converter/PagePipe.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>

// What the options dialog hands the writer.
struct EpubOpts {
    int iRet = 0; // 0 nothing; 1 all pages; 2 the current node and its children; 3 the node and all below
    QString sNam; // book file name without ".epub"
    bool bFld = false; // open the output folder afterwards
    QString sTtl, sUid, sCre, sPub;
    int yTbF = 0; // tables fitted to the page width
    int yNit = 0; // no italic
};

class yEpub {
public:
    struct Host {
        // Loads stored document data into the editor as a new document.
        std::function<bool(const QByteArray& yDt)> loadData;
        // Appends the links to the page's visible children (the node scope).
        std::function<void(qint32 nPg)> addLinks;
        // Writes the loaded page as an XHTML 1.1 book page with its pictures in
        // "Images" beside it.
        std::function<bool(const QString& sFL, const QString& sTtl, bool bPng)> saveXHtm;
        // The same three steps for page nPg made ready here (its data read now) to run
        // on a worker thread; bLinks: with addLinks. Without it every page is made here.
        std::function<yHtmTask(qint32 nPg, const QString& sFL, bool bLinks)> pageTask;
    };

    explicit yEpub(Host host);

    // Shows the options dialog and writes the book; iRet is the scope chosen
    // (0 when nothing is to be written). Reports the result to the user.
    void Publish(qint32 nRNo, int& iRet);
    // Writes the book of the options' scope below nRNo; false when it failed.
    bool Write(const EpubOpts& o, qint32 nRNo);

    static QString WorkFolder();
    // The book file of a name typed by the user: a plain, safe file name.
    static QString BookPath(const QString& sNam);
    static QString SafeName(const QString& sNam);

    QString sWk; // work folder
    QString sDone = "."; // pages written: ".n.m."
    QStringList aFiles; // page files in the order of their first placement
    int iMaxLv = 0; // dtb:depth
    // Threads that write the pages ahead of the walk (with Host::pageTask); 0: none.
    int nWorkers = PagePipe::DefaultWorkers();

private:
    void MkWork();
    void AddSet(qint32 nNo, QString& sSet, bool bDeep, QSet<qint32>& inSet);
    // The visible children of a page in sibling order, read once per book: the tree
    // does not change while the book is written, and the set, the plan and the walk
    // each ask for them.
    QList<QPair<qint32, QString>> Children(qint32 n);
    QHash<qint32, QList<QPair<qint32, QString>>> m_kids;
    void ReadTree();
    bool m_bTreeRead = false; // m_kids holds every page's children
    QSet<qint32> m_done; // the pages of sDone, to look up
    void NavPnt(qint32 nNo, bool bDeep, QString& sNav, int& iPlay, int iLv, QSet<qint32>& path);
    bool PgName(qint32 nNo, QString& sFile);
    void PutPage(qint32 nNo, bool bDeep, const QString& sFile);
    // The pages NavPnt will write, in its order, for the pipe.
    void StartPipe(qint32 nRoot, bool bRoot, bool bDeep);
    void PlanPnt(qint32 nNo, bool bDeep, QSet<qint32>& path, QSet<qint32>& seen);
    void PlanPage(qint32 nNo, bool bDeep, QSet<qint32>& seen);
    bool PutOpf(const EpubOpts& o);
    bool PutNcx(const EpubOpts& o, const QString& sNav);
    void NavOpen(QString& sNav, int iLv, int& iPlay, const QString& sCap, const QString& sFile);
    static void NavClose(QString& sNav, int iLv);

    Host m_host;
    std::unique_ptr<PagePipe> m_pipe; // pages made ahead of the walk
    std::future<void> m_sweep; // deletes the earlier book's work files
    bool m_bOk = true;
    QHash<QString, int> m_play; // play order of each page file
    int m_nPoint = 0; // navigation points so far
};
