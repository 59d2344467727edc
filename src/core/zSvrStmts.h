#pragma once
// zSvrStmts: the prepared statements of one connection, kept by their SQL text,
// so that a statement the program runs again and again is parsed and planned
// by the engine once instead of on every call.
//
// take() hands out a query prepared on the text; it is the kept one when that
// is idle, else (the same text still being read further up the stack) one of
// its own. The holder finishes the query when done with it, so that no read
// lock stays open on an SQLite file (writers and the journal wait for it).
// clear() drops them all: before the connection closes and after the schema
// changes.
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <memory>

class zSvrStmts {
public:
    explicit zSvrStmts(int capacity = 48) : m_cap(capacity) { }
    ~zSvrStmts() { clear(); }
    zSvrStmts(const zSvrStmts&) = delete;
    zSvrStmts& operator=(const zSvrStmts&) = delete;

    // A query prepared on sql for the connection conn; key tells apart texts
    // that bind differently. prepared is false when the engine refused the
    // text (the query's lastError says why); reused tells a kept query.
    std::shared_ptr<QSqlQuery> take(const QString& conn, const QString& key, const QString& sql, bool forwardOnly,
                                    bool& prepared, bool& reused);
    // Forgets q when it is the kept query of key (after it failed, so that the
    // next use prepares afresh).
    void drop(const QString& key, const std::shared_ptr<QSqlQuery>& q)
    {
        const auto it = m_kept.find(key);
        if (it != m_kept.end() && it->q == q)
            m_kept.erase(it);
    }
    void clear() { m_kept.clear(); }
    int count() const { return int(m_kept.size()); }

private:
    struct Kept {
        std::shared_ptr<QSqlQuery> q;
        quint64 used = 0;
    };
    bool makeRoom();

    QHash<QString, Kept> m_kept;
    quint64 m_clock = 0;
    int m_cap;
};
