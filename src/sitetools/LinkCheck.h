#pragma once
// One run of the link checker over the pages the site publishes: placements
// that no shown chain reaches from the top are marked hidden through an
// ancestor (boHide 2); every link field of every checked page is checked (web
// links by a HEAD request, local files on disk, tags in the tree); local links
// into an earlier place of the site folder are repaired; each page's tag list
// is rebuilt; pictures of the enlarged-picture folder that no link uses are
// listed. No widgets: the window shows what a run leaves here.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
namespace ptext {
class TxEngine;
}

class LinkCheck {
public:
    struct Row {
        bool bDead = false;
        qint64 nNo = 0;
        QString sTitle, sLabel, sTarget;
        QString sWas; // a repaired link's target as the page held it
    };

    LinkCheck();
    ~LinkCheck();

    // Called before each page and each web request with the work done so far,
    // the whole and what comes next; false cancels the run.
    std::function<bool(int done, int total, const QString& what)> progress;
    // Time a HEAD request may take before the link counts as dead.
    int iTimeoutMs = 10000;

    // Runs the whole check; false when it was cancelled (what was checked
    // until then stays, as do the database changes already made).
    bool ChkAll();

    // Stops the run at once, the web request under way included.
    void Cancel();

    // True when page nNo is reached from the top through shown placements.
    static bool ChkVisNd(qint64 nNo);
    // Alive (true) when a HEAD request answers with a status below 400 in time.
    bool bWebAlive(const QString& sUrl);
    // The unreferenced enlarged pictures of the site's "pc_zoom" folder, given
    // the names links use (compared ignoring case).
    static QStringList ZoomOrphans(const QStringList& aUsed);
    // Moves the listed pictures (names only, taken from the last run) to the
    // trash; returns the names that could not be moved.
    QStringList DelZoom();

    // Results of the last run.
    QList<Row> aRows;
    QString sMissing; // "page (title)," per tag target without any placement
    QString sUnpub; // the same for tag targets whose placements are hidden
    QStringList aZoom; // unreferenced enlarged pictures (file names)
    bool bZoomDir = false; // the enlarged-picture folder exists
    QString sOldSite; // earlier site-folder prefixes met in repaired links, each followed by ","
    QStringList aFailed; // pages whose document could not be read: "page (title)"
    QStringList aUnsaved; // pages whose repaired links could not be written: "page (title)"
    bool bCancelled = false;

private:
    void markHidden();
    void checkPage(qint64 nNo, const QString& sTitle, bool bWrite);
    // Writes the page's tag list and, when links were repaired (bChg), its
    // document; rows from nFirst on show a repair that was not written as dead.
    void store(qint64 nNo, const QString& sTitle, qint64 rev, const QString& tags, bool bChg, qsizetype nFirst);
    void checkLink(Row& r, const QString& sVal, int id, bool& bChg);
    void checkTag(Row& r, const QString& sVal);
    static void addEntry(QString& sList, qint64 d);
    bool step(const QString& what);

    QNetworkAccessManager* m_net = nullptr;
    QNetworkReply* m_rep = nullptr; // the request under way
    std::unique_ptr<ptext::TxEngine> m_eng; // a page's document, apart from the editor's
    QStringList m_used; // enlarged-picture names the links use
    int m_done = 0, m_total = 0;
};
