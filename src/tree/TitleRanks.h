#pragma once
// TitleRanks: the title order of every page of a file, held beside the
// connection that searches it. The first screen of a word that many pages hold
// comes from the places of the pages its index offers, read from memory,
// instead of from putting every one of those pages in title order; only the
// pages shown are read. The order is read again once the file has changed
// since: another connection committed, or this process wrote a page row.
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

class zSvr;

class TitleRanks {
public:
    // The order of db's file as it stands; null where it cannot be read (the
    // engine is not SQLite, a statement failed). walk: the clause after
    // "From msDoc" that walks the pages in title order.
    static std::shared_ptr<TitleRanks> Of(zSvr& db, const QString& walk);

    // The place of page no in title order, -1 for a page not among them.
    int rank(qint32 no) const;
    qint32 page(int rank) const { return m_pages.at(rank); }
    int count() const { return int(m_pages.size()); }

private:
    bool read(zSvr& db, const QString& walk);

    qint64 m_version = -1; // the file's data version when read
    qint64 m_writes = -1; // this process's page-row writes begun when read
    QVector<qint32> m_pages; // in title order
    // the place of each page: by its number from m_first, or in m_rank
    qint32 m_first = 0;
    QVector<int> m_byNo;
    QHash<qint32, int> m_rank;
};
