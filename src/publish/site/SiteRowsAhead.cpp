/*
 * Hands rows from a reader thread to the walk by their place in a fixed page list. Run reads each
 * place that Wanted lets through, and Take moves the walk's mark m_nTaken forward, which makes
 * room for further reads. Both sides meet under m_mx, and the destructor ends and joins the
 * thread.
 */
#include "publish/site/SiteRowsAhead.h"

SiteRowsAhead::SiteRowsAhead(const zSvr::ReaderSource& src, QString sQ, QVariantList binds, QList<qint32> aNo,
                             int nAhead)
    : m_sQ(std::move(sQ)), m_binds(std::move(binds)), m_aNo(std::move(aNo)), m_nAhead(qMax(1, nAhead))
{
    m_at.reserve(m_aNo.size());
    for (int i = 0; i < m_aNo.size(); ++i)
        m_at.insert(m_aNo[i], i);
    m_thread = std::thread([this, src] { Run(src); });
}

SiteRowsAhead::~SiteRowsAhead()
{
    {
        const std::lock_guard<std::mutex> lock(m_mx);
        // Set under the lock, or the reader could miss it between testing its condition and going
        // to sleep.
        m_bEnd = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

// Waits until there is a row to read within the bound ahead of the walk; false at the end.
bool SiteRowsAhead::Wanted(std::unique_lock<std::mutex>& lock)
{
    m_cv.wait(lock, [this] { return m_bEnd || (m_nNext < m_aNo.size() && m_nNext < m_nTaken + m_nAhead); });
    // Skips places the walk has passed: with m_nNext 3 and m_nTaken 7, the next read is place 7.
    m_nNext = qMax(m_nNext, m_nTaken);
    return !m_bEnd && m_nNext < m_aNo.size();
}

void SiteRowsAhead::Run(const zSvr::ReaderSource& src)
{
    zSvr db;
    const bool bOpen = db.D_OpenReader(src);
    if (bOpen)
        db.D_SmallCache();
    std::unique_lock<std::mutex> lock(m_mx);
    while (bOpen && Wanted(lock)) {
        const int i = m_nReading = m_nNext++;
        // The query runs unlocked so that Take can go on meanwhile; the members read here are
        // const.
        lock.unlock();
        QVariantList binds = m_binds;
        binds << m_aNo[i];
        QVariantList row = db.R_Row(m_sQ, binds);
        lock.lock();
        m_nReading = -1;
        // A page without a row, or a failed read: the walk reads it and tells.
        if (row.isEmpty())
            break;
        if (i >= m_nTaken)
            m_rows.insert(i, row);
        m_cv.notify_all();
    }
    m_bEnd = true;
    m_rows.clear();
    lock.unlock();
    m_cv.notify_all();
    db.D_Close();
}

bool SiteRowsAhead::Take(qint32 nNo, QVariantList& row)
{
    std::unique_lock<std::mutex> lock(m_mx);
    const int i = m_at.value(nNo, -1);
    // An unlisted page has place -1, so it fails here too, like one already passed.
    if (i < m_nTaken)
        return false;
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = it.key() < i ? m_rows.erase(it) : std::next(it);
    m_nTaken = i + 1;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_bEnd || m_nReading != i; });
    const auto it = m_rows.find(i);
    if (it == m_rows.end())
        return false;
    row = std::move(*it);
    m_rows.erase(it);
    return true;
}
