#include "publish/site/SiteStore.h"

#include "core/zDocRow.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <chrono>

namespace {

// Text without surrogates has one UTF-8 form; the common case, told in one pass.
bool plainUtf16(const QString& s)
{
    unsigned bad = 0;
    const ushort* p = s.utf16();
    for (qsizetype i = 0; i < s.size(); ++i)
        bad |= unsigned(p[i] >= 0xD800 && p[i] < 0xE000);
    return bad == 0;
}

// The gap between the parts of a long store.
constexpr int kPartGapMs = 120;

} // namespace

// A UTF-8 SQLite file keeps text as UTF-8: handed the bytes, it is spared its
// own slower conversion of each head and body, and stores the same text. A page
// saved since the run read it keeps its row, and its placement its old stamp: the
// next update writes it again.
bool SiteStore::StoreKept(zSvr& db, const Kept& k, QList<qint32>& aFailed, std::mutex* countMx, qint64* nWrites)
{
    if (!k.bNew) {
        bool ok = false;
        const zDocRow::Version v = zDocRow::Read(db, k.nNo, ok);
        return ok && v.row && v.rev == k.nRev;
    }
    const bool bUtf8 = db.engine() == zSvr::SQLite && !k.sHd.isEmpty() && !k.sBd.isEmpty() && plainUtf16(k.sHd)
        && plainUtf16(k.sBd)
        && db.memo("utf8 text", [&db] { return db.R_Val("PRAGMA encoding").toString() == "UTF-8"; }).toBool();
    zDocRow::Cols c;
    c.txHd = bUtf8 ? QVariant(k.sHd.toUtf8()) : QVariant(k.sHd);
    c.txBd = bUtf8 ? QVariant(k.sBd.toUtf8()) : QVariant(k.sBd);
    c.dyHtm = QDateTime::currentDateTime();
    zDocRow::Result r = zDocRow::Failed;
    if (countMx) {
        const std::lock_guard<std::mutex> lock(*countMx);
        const qint64 nBefore = zDocRow::WritesBegun();
        r = zDocRow::Refresh(db, k.nNo, k.nRev, c);
        *nWrites += zDocRow::WritesBegun() - nBefore;
    } else {
        r = zDocRow::Refresh(db, k.nNo, k.nRev, c);
    }
    if (r == zDocRow::Failed)
        aFailed << k.nNo;
    return r == zDocRow::Written;
}

SiteStore::Part SiteStore::Store(zSvr& db, const QList<Kept>& kept, bool bOwn)
{
    return StoreCounted(db, kept, bOwn, nullptr, nullptr);
}

SiteStore::Part SiteStore::StoreCounted(zSvr& db, const QList<Kept>& kept, bool bOwn, std::mutex* countMx,
                                        qint64* nWrites)
{
    // A tenth of the five seconds another program's save waits for the file.
    constexpr qint64 kHoldMs = 500;
    Part part;
    if (bOwn && !db.D_Tran(0)) {
        part.nTaken = kept.size();
        return part;
    }
    QElapsedTimer held;
    held.start();
    QList<Placement> pubs;
    for (; part.nTaken < kept.size() && (!bOwn || held.elapsed() < kHoldMs); ++part.nTaken) {
        const Kept& k = kept[part.nTaken];
        if (StoreKept(db, k, part.aFailed, countMx, nWrites) && k.pub)
            pubs.append(*k.pub);
    }
    Stamp(db, pubs);
    part.bOk = !bOwn || db.D_Tran(1);
    if (!part.bOk)
        db.D_Tran(2);
    return part;
}

// One statement stamps a run of placements; the last one fills a short run up,
// so that the statement stays the same and is prepared once.
void SiteStore::Stamp(zSvr& db, const QList<Placement>& pubs)
{
    constexpr int kRun = 32;
    static const QString sQ = [] {
        QStringList w;
        for (int i = 0; i < kRun; ++i)
            w << "(noLfP = ? And noLfC = ?)";
        return "Update tbTree Set dyPub = ? Where " + w.join(" Or ");
    }();
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < pubs.size(); i += kRun) {
        QVariantList b{now};
        for (qsizetype k = i; k < i + kRun; ++k) {
            const Placement& s = pubs[qMin(k, pubs.size() - 1)];
            b << s.nP << s.nC;
        }
        db.D_ExeSqB(sQ, b);
    }
}

SiteStore::SiteStore(const zSvr::ReaderSource& src)
{
    m_thread = std::thread([this, src] { Run(src); });
}

SiteStore::~SiteStore() { Finish(); }

void SiteStore::Finish()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mx);
        m_bEnd = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

bool SiteStore::Opened()
{
    std::unique_lock<std::mutex> lock(m_mx);
    m_cv.wait(lock, [this] { return m_iOpen != 0; });
    return m_iOpen > 0;
}

void SiteStore::Add(const QList<Kept>& kept)
{
    {
        const std::lock_guard<std::mutex> lock(m_mx);
        if (!m_bFailed)
            m_todo << kept;
    }
    m_cv.notify_all();
}

void SiteStore::Clear()
{
    {
        const std::lock_guard<std::mutex> lock(m_mx);
        m_iClear = 1;
    }
    m_cv.notify_all();
}

bool SiteStore::Cleared()
{
    std::unique_lock<std::mutex> lock(m_mx);
    m_cv.wait(lock, [this] { return m_iOpen < 0 || m_iClear != 1; });
    return m_iOpen > 0 && m_iClear == 2;
}

bool SiteStore::Wait(QList<qint32>& aFailed)
{
    std::unique_lock<std::mutex> lock(m_mx);
    m_cv.wait(lock, [this] { return m_iOpen < 0 || (m_todo.isEmpty() && !m_bBusy); });
    aFailed << m_aFailed;
    m_aFailed.clear();
    return !m_bFailed;
}

// Each part takes what was given since the last one; what is given meanwhile
// waits for the next.
void SiteStore::Run(const zSvr::ReaderSource& src)
{
    zSvr db;
    const bool bOpen = db.D_OpenReader(src, true);
    if (bOpen)
        db.D_SmallCache();
    std::unique_lock<std::mutex> lock(m_mx);
    m_iOpen = bOpen ? 1 : -1;
    m_cv.notify_all();
    while (bOpen) {
        m_cv.wait(lock, [this] { return m_bEnd || m_iClear == 1 || !m_todo.isEmpty(); });
        if (m_iClear == 1) {
            lock.unlock();
            bool bOk = false;
            {
                const std::lock_guard<std::mutex> count(m_countMx);
                const qint64 nBefore = zDocRow::WritesBegun();
                bOk = zDocRow::ClearConverted(db);
                m_nWrites += zDocRow::WritesBegun() - nBefore;
            }
            lock.lock();
            m_iClear = bOk ? 2 : -1;
            m_cv.notify_all();
            continue;
        }
        if (m_todo.isEmpty())
            break;
        const QList<Kept> kept = m_todo;
        m_bBusy = true;
        lock.unlock();
        Part part = StoreCounted(db, kept, true, &m_countMx, &m_nWrites);
        // A part cut short by its hold leaves the file to others a while, as the walk's own parts do.
        if (part.bOk && part.nTaken < kept.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(kPartGapMs));
        lock.lock();
        m_bBusy = false;
        m_aFailed << part.aFailed;
        m_todo.remove(0, part.nTaken);
        if (!part.bOk) {
            // Nothing is stored after a part that failed (the user hears it once).
            m_bFailed = true;
            m_todo.clear();
        }
        m_cv.notify_all();
    }
    lock.unlock();
    db.D_Close();
}
