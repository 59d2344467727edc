#pragma once
// Page rows read ahead of the site build's walk, in its order, on a thread and
// a connection of their own: the walk's thread then spends its time on the pages
// and not on the file. The reader keeps a bounded number of rows ahead of what
// the walk took. A page the reader has not reached, or could not read, is read
// by the walk itself, as is every page when the reader's connection cannot open.
#include "core/zSvr.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <condition_variable>
#include <mutex>
#include <thread>

class SiteRowsAhead {
public:
    // sQ reads one page's row with binds, then the page's number as the last bind;
    // aNo: the pages in the order the walk takes them, each once.
    SiteRowsAhead(const zSvr::ReaderSource& src, QString sQ, QVariantList binds, QList<qint32> aNo, int nAhead);
    ~SiteRowsAhead();
    SiteRowsAhead(const SiteRowsAhead&) = delete;
    SiteRowsAhead& operator=(const SiteRowsAhead&) = delete;

    // The row of page nNo as the reader read it, waiting for it only while it is
    // being read; false when the walk reads it itself. The pages listed before it
    // are given up.
    bool Take(qint32 nNo, QVariantList& row);

private:
    void Run(const zSvr::ReaderSource& src);
    bool Wanted(std::unique_lock<std::mutex>& lock);

    const QString m_sQ;
    const QVariantList m_binds;
    const QList<qint32> m_aNo;
    QHash<qint32, int> m_at; // each page's place in m_aNo
    const int m_nAhead;

    std::mutex m_mx;
    std::condition_variable m_cv;
    QHash<int, QVariantList> m_rows; // read, not yet taken, by place
    int m_nNext = 0; // the next place the reader reads
    int m_nReading = -1; // the place being read
    int m_nTaken = 0; // places before this one are taken or given up
    bool m_bEnd = false; // the reader stopped (or is asked to)
    std::thread m_thread;
};
