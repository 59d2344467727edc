#include "core/zSvrStmts.h"

#include <QSqlDatabase>

std::shared_ptr<QSqlQuery> zSvrStmts::take(const QString& conn, const QString& key, const QString& sql,
                                           bool forwardOnly, bool& prepared, bool& reused)
{
    ++m_clock;
    reused = false;
    prepared = true;
    const auto it = m_kept.find(key);
    // held by a caller further up the stack while it reads: not to be run again under it
    if (it != m_kept.end() && it->q.use_count() == 1) {
        it->used = m_clock;
        reused = true;
        return it->q;
    }
    auto q = std::make_shared<QSqlQuery>(QSqlDatabase::database(conn, false));
    q->setForwardOnly(forwardOnly);
    prepared = q->prepare(sql);
    if (prepared && it == m_kept.end() && makeRoom())
        m_kept.insert(key, Kept{q, m_clock});
    return q;
}

// The least recently used idle query leaves when the cache is full; false
// when every kept query is in use.
bool zSvrStmts::makeRoom()
{
    if (m_kept.size() < m_cap)
        return true;
    auto oldest = m_kept.end();
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->q.use_count() == 1 && (oldest == m_kept.end() || it->used < oldest->used))
            oldest = it;
    if (oldest == m_kept.end())
        return false;
    m_kept.erase(oldest);
    return true;
}
