#pragma once
// TreeSearch: the page-text search of the tree's search tab, run on a thread
// of its own over a second connection, so that a word most pages hold does not
// stop the window while the database finds and sorts tens of thousands of hits.
//
// The hits come back in the query's order in batches, the first one small so
// that the first screen fills at once. A new search, cancel() or the end of
// the owner drops the one running: none of its rows reach the owner after
// that. The search runs on the window's own connection instead when a second
// one cannot open (a server that asked the window for a password) or read (a
// file locked past the wait), or when the window's connection is inside a
// transaction (a reader would not see its rows).
#include "tree/uTrXViews.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class TreeSearchJob;

class TreeSearch : public QObject {
    Q_OBJECT
public:
    using Row = uTrXPageRows::Row;
    explicit TreeSearch(QObject* parent = nullptr);
    ~TreeSearch() override;

    // The statement of a search for text: the pages whose plain text holds
    // every blank-separated word, ordered by title (all pages without words).
    static QString Statement(const QString& text, QVariantList& binds);
    // The condition "the page text holds word" (the index narrows where it
    // can, the Like decides), its values appended to binds.
    static QString Contains(const QString& word, QVariantList& binds);

    // False, after telling the user, when the search text holds a control
    // character: a NUL would cut the text short on its way to the database.
    static bool bWordsOk(const QString& text);

    // Starts a search for text, dropping the one running; refused text
    // (bWordsOk) starts none. True when it runs
    // on its own thread: rows() and finished() follow from the event loop;
    // false when it ran at once on the window's connection.
    bool start(const QString& text);
    void cancel();
    bool running() const { return m_job != nullptr; }

signals:
    void rows(const QList<uTrXPageRows::Row>& batch);
    // count: the hits of the whole search.
    void finished(int count);

private:
    void runHere(const QString& sql, const QVariantList& binds, int skip = 0);
    void onBatch(quint64 gen, const QList<uTrXPageRows::Row>& batch);
    void onDone(quint64 gen, int count, bool read);

    TreeSearchJob* m_job = nullptr;
    quint64 m_gen = 0;
    QString m_sql; // the running search, for a rerun on the window's connection
    QVariantList m_binds;
    int m_given = 0; // rows of the running search handed to the list
};
