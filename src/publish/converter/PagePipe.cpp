#include "publish/converter/PagePipe.h"

#include "platform/base/Codec.h"

#include <QDir>
#include <QThread>
#include <chrono>
#include <future>

struct PagePipe::Job {
    int iPlan = 0;
    int iSlot = 0;
    yHtmTask task;
    QString sHd, sBd;
    bool bOk = false;
    std::promise<void> done;
    std::future<void> ready;
};

PagePipe::PagePipe(int nWorkers, const QString& sWkRoot, Make make, int nAhead, bool bPass)
    : m_sWkRoot(sWkRoot), m_make(std::move(make))
{
    m_pool.setMaxThreadCount(qMax(1, nWorkers));
    // Enough pages ahead to keep every worker busy while the walk writes.
    m_nAhead = qMax(1, nAhead) * qMax(1, nWorkers) + 2;
    // Pages that need no conversion are made too: enough of them to find the
    // next ones to convert.
    m_nLook = bPass ? 4 * m_nAhead : 0;
}

PagePipe::~PagePipe()
{
    m_pool.waitForDone();
    m_jobs.clear();
    for (int i = 0; i < m_nSlots; ++i)
        QDir(m_sWkRoot + QString("pipe%1").arg(i)).removeRecursively();
}

int PagePipe::Slot()
{
    {
        const std::lock_guard<std::mutex> lock(m_held->mx);
        m_freeSlots << m_held->back;
        m_held->back.clear();
    }
    if (m_freeSlots.isEmpty())
        m_freeSlots << m_nSlots++;
    return m_freeSlots.front();
}

void PagePipe::Fill()
{
    while (m_nNext < m_plan.size() && int(m_jobs.size()) < m_nAhead && (m_nLook == 0 || m_nNext < m_nCons + m_nLook)) {
        const int iPlan = m_nNext++;
        const int iSlot = Slot();
        const QString sWk = m_sWkRoot + QString("pipe%1/").arg(iSlot);
        yHtmTask t = m_make(m_plan[iPlan], sWk);
        if (!t.run)
            continue;
        m_freeSlots.removeFirst();
        auto job = std::make_shared<Job>();
        job->iPlan = iPlan;
        job->iSlot = iSlot;
        job->task = std::move(t);
        job->ready = job->done.get_future();
        m_jobs.push_back(job);
        m_pool.start([job] {
            // The export's pictures are scratch: the walk moves them into the site,
            // and the run's own flush covers them there.
            Codec::SyncBatch scratch(false);
            job->bOk = job->task.run(job->sHd, job->sBd);
            job->done.set_value();
        });
    }
}

// Jobs of pages the walk has passed without taking them (their stored HTML was
// current by then, or the placement was not written after all).
void PagePipe::Drop(std::deque<std::shared_ptr<Job>>::iterator upTo)
{
    for (auto it = m_jobs.begin(); it != upTo; ++it) {
        (*it)->ready.wait();
        m_freeSlots << (*it)->iSlot;
    }
    m_jobs.erase(m_jobs.begin(), upTo);
}

// The walk reaches its planned pages in order, passing over some (their stored
// HTML was current by then); a page it converts that was not planned is rare.
int PagePipe::Find(qint32 nNo, const QString& sOut) const
{
    const int iEnd = int(qMin<qsizetype>(m_plan.size(), m_nCons + 64 * m_nAhead));
    for (int i = m_nCons; i < iEnd; ++i)
        if (m_plan[i].nNo == nNo && m_plan[i].sOut == sOut)
            return i;
    return -1;
}

void PagePipe::Pass(qint32 nNo, const QString& sOut)
{
    const int i = Find(nNo, sOut);
    if (i < 0)
        return;
    for (int k = m_nCons; k < i; ++k)
        m_plan[k].yDt = QByteArray();
    m_nCons = i;
    Fill();
}

bool PagePipe::Take(qint32 nNo, const QString& sOut, const QByteArray* yDt, QString& sHd, QString& sBd,
                    std::shared_ptr<yHtm>* pPics)
{
    const int i = Find(nNo, sOut);
    if (i < 0)
        return false;
    // A page's data is held only until the walk reaches it: the plan of a run
    // lists every page of the site.
    for (int k = m_nCons; k < i; ++k)
        m_plan[k].yDt = QByteArray();
    m_nCons = i + 1;
    auto it = m_jobs.begin();
    while (it != m_jobs.end() && (*it)->iPlan < i)
        ++it;
    Drop(it);
    m_nNext = qMax(m_nNext, i);
    Fill();
    if (m_jobs.empty() || m_jobs.front()->iPlan != i) {
        m_plan[i].yDt = QByteArray();
        return false;
    }
    const std::shared_ptr<Job> job = m_jobs.front();
    m_jobs.pop_front();
    while (m_idle && job->ready.wait_for(std::chrono::seconds(0)) != std::future_status::ready && m_idle()) { }
    job->ready.wait();
    // A page that needs the walk's thread (it links local files), a failed conversion
    // (tried again there) or data changed since the job began: the walk converts it.
    bool bUse = job->bOk && !job->task.conv->bMainOnly && (!yDt || m_plan[i].yDt == *yDt);
    m_plan[i].yDt = QByteArray();
    if (bUse && pPics && !job->task.conv->mPics.aSrc.isEmpty()) {
        // The pictures wait in the job's scratch folder, which no job uses again
        // until the holder is done with them.
        *pPics = std::shared_ptr<yHtm>(job->task.conv.get(),
                                       [conv = job->task.conv, held = m_held, iSlot = job->iSlot](yHtm*) {
                                           const std::lock_guard<std::mutex> lock(held->mx);
                                           held->back << iSlot;
                                       });
    } else if (bUse && pPics) {
        // Nothing waits in the folder: the next job takes it at once, while the
        // holder still clears the page's old pictures in the walk's order.
        *pPics = job->task.conv;
        m_freeSlots << job->iSlot;
    } else {
        // Pictures that could not reach the page's folder: the walk converts it.
        if (bUse && !job->task.conv->PicApply())
            bUse = false;
        m_freeSlots << job->iSlot;
    }
    if (bUse) {
        sHd = job->sHd;
        sBd = job->sBd;
    }
    Fill();
    return bUse;
}

int PagePipe::DefaultWorkers() { return qMax(1, QThread::idealThreadCount() - 1); }
