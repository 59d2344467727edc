#include "tree/TitleRanks.h"

#include "core/zDocRow.h"
#include "core/zSvr.h"

#include <QVariant>

#include <algorithm>

Q_DECLARE_METATYPE(std::shared_ptr<TitleRanks>)

std::shared_ptr<TitleRanks> TitleRanks::Of(zSvr& db, const QString& walk)
{
    if (db.engine() != zSvr::SQLite)
        return nullptr;
    // one per open connection: the memo goes with it
    auto held = db.memo(QStringLiteral("titleRanks"), [] {
                      return QVariant::fromValue(std::make_shared<TitleRanks>());
                  }).value<std::shared_ptr<TitleRanks>>();
    if (!held)
        return nullptr;
    // A commit of another connection moves the file's data version; this
    // process's own writes (which the data version of the connection that
    // made them does not show) are counted as they begin.
    const qint64 writes = zDocRow::WritesBegun();
    const QVariant version = db.R_Val(QStringLiteral("PRAGMA data_version"));
    if (!version.isValid())
        return nullptr;
    if (version.toLongLong() == held->m_version && writes == held->m_writes)
        return held;
    if (!held->read(db, walk))
        return nullptr;
    held->m_version = version.toLongLong();
    held->m_writes = writes;
    return held;
}

bool TitleRanks::read(zSvr& db, const QString& walk)
{
    m_version = m_writes = -1;
    m_pages.clear();
    m_rank.clear();
    m_byNo.clear();
    QVector<qint64> nos;
    if (!db.R_Numbers(QStringLiteral("Select noDoc From msDoc") + walk + QStringLiteral(" Order By szDoc, noDoc"), nos))
        return false;
    m_pages.reserve(nos.size());
    for (const qint64 no : nos) {
        // a number no page of the program's has leaves the order unread
        if (no != qint32(no))
            return false;
        m_pages.append(qint32(no));
    }
    // numbers close together (as a file's are) find their places in a list
    // from the first number; others through a table
    const auto [lo, hi] = std::minmax_element(m_pages.cbegin(), m_pages.cend());
    const qint64 span = m_pages.isEmpty() ? 0 : qint64(*hi) - *lo + 1;
    if (span <= 4 * qint64(m_pages.size()) + 1024) {
        m_first = m_pages.isEmpty() ? 0 : *lo;
        m_byNo.fill(-1, span);
        for (int i = 0; i < m_pages.size(); ++i)
            m_byNo[m_pages[i] - m_first] = i;
        return true;
    }
    m_rank.reserve(m_pages.size());
    for (int i = 0; i < m_pages.size(); ++i)
        m_rank.insert(m_pages[i], i);
    return true;
}

int TitleRanks::rank(qint32 no) const
{
    if (m_rank.isEmpty()) {
        const qint64 at = qint64(no) - m_first;
        return at >= 0 && at < m_byNo.size() ? m_byNo[at] : -1;
    }
    return m_rank.value(no, -1);
}
