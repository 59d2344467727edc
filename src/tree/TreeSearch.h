#pragma once
// TreeSearch: the page-text search of the tree's search tab, run on a thread
// of its own over a second connection, so that a word most pages hold does not
// stop the window while the database finds and sorts tens of thousands of hits.
//
// The hits come back in title order in batches, each read by a statement of
// its own that starts after the last row of the one before, the first one
// small: the first screen fills after as many rows as it shows, never after
// all hits are found and sorted; in a file, a word the first titles show
// thick (on the server: shows at all) has its first screen from the texts of
// those titles alone, without the index's list of its pages. A word whose
// hits the first titles do not show so is found through the substring index
// instead, however many pages hold it: the titles of the pages it offers are sorted first (a bounded sort
// for the first screen; in a file, for a word on more pages than the index
// lists at once, the places of its pages in the title order held for the file,
// TitleRanks) and their texts tried in that order a batch at a time
// (on the server the pages its letter or trigram index offers likewise; there
// a word on many pages has its first screen read a stretch of titles at a
// time, where a sample of the pages foretells its first hits, so that only
// that stretch's texts are tried). A new search, cancel() or the end of the
// owner drops the one running: none of its rows reach the owner after that.
// The search runs on the window's own connection instead when a second one
// cannot open (a server that asked the window for a password) or read (a
// file locked past the wait), or when the window's connection is inside a
// transaction (a reader would not see its rows).
#include "tree/uTrXViews.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class TreeSearchJob;

class TreeSearch : public QObject {
    Q_OBJECT
public:
    using Row = uTrXPageRows::Row;
    // A search as its readers walk it.
    struct Query {
        QString where; // Where(), empty for all pages
        QVariantList binds;
        QString exact; // where without the index's narrowing: the text tests (Holds) alone
        QVariantList exactBinds;
        QString walk; // zDbSchema::TitleWalk of the window's database
        QVariantList indexed; // the substring index's bind value of each word it serves
        QString grams; // the server's letter-index conditions of the words it serves
        QVariantList gramBinds;
        bool trigrams = false; // the server's trigram index narrows where
        bool nullsFirst = true; // where untitled pages stand in title order
        // Words of one or two characters the index narrows: the pages it
        // offers are added to where when few pages hold the word, for a word
        // most pages hold costs more to narrow than to walk.
        QStringList shorts;
        // The index's narrowing of each word it serves, whatever the pages it
        // offers.
        struct Narrow {
            QString cond;
            QVariantList binds;
        };
        QList<Narrow> narrows;
    };

    explicit TreeSearch(QObject* parent = nullptr);
    ~TreeSearch() override;

    // The conditions of a search for text on msDoc: the pages whose plain text
    // holds every blank-separated word (empty without words: all pages).
    // indexed, when given, gets the substring index's value of each word it serves.
    static QString Where(const QString& text, QVariantList& binds, QVariantList* indexed = nullptr);
    // The search for text as one statement, ordered by title and among equal
    // titles by page number: the order the batches give.
    static QString Statement(const QString& text, QVariantList& binds);
    // The condition "the page text holds word" (the index narrows where it
    // can, Holds decides), its values appended to binds.
    static QString Contains(const QString& word, QVariantList& binds, QVariantList* indexed = nullptr);
    // The test of the text alone of Contains: a case-blind Like, or on the
    // server, for a word without letters of two cases, the word as it stands.
    static QString Holds(const QString& word, QVariantList& binds);

    // False, after telling the user, when the search text holds a control
    // character: a NUL would cut the text short on its way to the database.
    static bool bWordsOk(const QString& text);

    // Starts a search for text, dropping the one running; refused text
    // (bWordsOk) starts none. True when it runs
    // on its own thread: rows() and finished() follow from the event loop;
    // false when it ran at once on the window's connection.
    bool start(const QString& text);
    // Opens the search's own connection ahead of the first search (the window
    // shows a database's tree meanwhile), on its thread.
    void warm();
    void cancel();
    bool running() const { return m_running; }

signals:
    void rows(const QList<uTrXPageRows::Row>& batch);
    // count: the hits handed on. read is false when the search could not be
    // read to its end (a lost server connection): the hits are not all there.
    void finished(int count, bool read);

private:
    // The search for text as its readers walk it, on the window's database.
    static Query queryOf(const QString& text);
    void runHere(int skip = 0);
    void onBatch(quint64 gen, const QList<uTrXPageRows::Row>& batch);
    void onDone(quint64 gen, int count, bool read);

    // The running search's job. Its last rows and its end may arrive after it
    // is gone (the end of the program stops and drops it), so it is looked at
    // only while it is there.
    QPointer<TreeSearchJob> m_job;
    bool m_running = false;
    quint64 m_gen = 0;
    Query m_query; // the running search, for a rerun on the window's connection
    int m_given = 0; // rows of the running search handed to the list
};
