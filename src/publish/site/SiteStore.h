#pragma once
// The site build's converted pages and published placements stored in the file,
// in parts: a part is one short transaction, ended once it has held the file a
// share of another program's wait. Beside the walk the parts run on a thread and
// a connection of their own, so that the walk's thread does not wait for the
// disk; where that cannot be, the walk stores them on its own connection.
#include "core/zSvr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class SiteStore {
public:
    // A placement published by the run (parent, page): stamped once its page is written.
    struct Placement {
        qint64 nP = 0, nC = 0;
    };
    // What the run stores: a page's conversion and its placement's stamp, both
    // given up when the page was saved since its read.
    struct Kept {
        qint32 nNo = 0;
        bool bNew = false;
        QString sHd, sBd;
        qint64 nRev = 0;
        std::optional<Placement> pub;
    };
    // One part on db: the first of kept, in a transaction of its own (bOwn) or in
    // the caller's; nTaken of them are done with, stored or given up.
    struct Part {
        qsizetype nTaken = 0;
        bool bOk = false; // its transaction began and committed
        QList<qint32> aFailed; // pages whose conversion could not be stored
    };
    static Part Store(zSvr& db, const QList<Kept>& kept, bool bOwn);
    // Placements written since the last store: stamped as published with it.
    static void Stamp(zSvr& db, const QList<Placement>& pubs);

    // The thread, on a connection opened from src.
    explicit SiteStore(const zSvr::ReaderSource& src);
    ~SiteStore();
    SiteStore(const SiteStore&) = delete;
    SiteStore& operator=(const SiteStore&) = delete;
    // Stores what it was given and ends its thread (and its connection).
    void Finish();
    // Waits for its connection; false when it could not open (the walk stores itself).
    bool Opened();
    void Add(const QList<Kept>& kept);
    // Forgets the stored conversions (a full build's first write) before anything
    // it is given; Cleared waits for it, false when it was not done.
    void Clear();
    bool Cleared();
    // Waits until everything given is stored or given up. The pages whose
    // conversion could not be stored since the last call come back; false once a
    // part failed (nothing is stored after).
    bool Wait(QList<qint32>& aFailed);
    // The page-row writes this thread began. The lock is held from before a
    // write begins until it is counted here, so that whoever takes it reads
    // both counts alike.
    std::mutex& CountLock() { return m_countMx; }
    qint64 Writes() const { return m_nWrites; }

private:
    void Run(const zSvr::ReaderSource& src);
    static bool StoreKept(zSvr& db, const Kept& k, QList<qint32>& aFailed, std::mutex* countMx, qint64* nWrites);
    static Part StoreCounted(zSvr& db, const QList<Kept>& kept, bool bOwn, std::mutex* countMx, qint64* nWrites);

    std::mutex m_mx;
    std::condition_variable m_cv;
    QList<Kept> m_todo;
    bool m_bBusy = false; // a part is being stored
    int m_iClear = 0; // 1 asked, 2 done, -1 failed
    int m_iOpen = 0; // 1 opened, -1 could not
    bool m_bFailed = false;
    bool m_bEnd = false;
    QList<qint32> m_aFailed;
    std::mutex m_countMx;
    qint64 m_nWrites = 0;
    std::thread m_thread;
};
