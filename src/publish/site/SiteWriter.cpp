#include "publish/site/SiteWriter.h"

#include "platform/base/Codec.h"

#include <QFile>

namespace {
// Pages waiting to be written at most: the walk waits beyond that, which keeps
// the texts held in memory bounded.
constexpr size_t kMaxQueued = 64;
// Helpers for the jobs' ahead parts: a page's merge costs about what its file's
// placing does, so two keep the ordered thread fed.
constexpr int kHelpers = 2;
} // namespace

struct SiteWriter::Entry {
    Job job;
    After after;
    std::promise<void> aheadDone;
    std::future<void> ahead; // valid when the job has an ahead part
    Out out;
    bool bSync = false;
    std::promise<void> done;
    std::future<void> ready;
};

SiteWriter::SiteWriter(bool bThread, After sink) : m_bThread(bThread), m_sink(std::move(sink))
{
    // One thread keeps the file system's order of writes the walk's order.
    m_helpers.setMaxThreadCount(kHelpers);
    if (m_bThread)
        m_thread = std::thread([this] { Run(); });
}

SiteWriter::~SiteWriter()
{
    m_helpers.waitForDone();
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mx);
        m_bEnd = true;
    }
    m_cv.notify_one();
    m_thread.join();
}

void SiteWriter::Run()
{
    Codec::SyncBatch batch;
    for (;;) {
        std::shared_ptr<Entry> e;
        {
            std::unique_lock<std::mutex> lock(m_mx);
            m_cv.wait(lock, [this] { return m_bEnd || !m_todo.empty(); });
            if (m_todo.empty())
                return;
            e = m_todo.front();
            m_todo.pop_front();
        }
        if (e->ahead.valid())
            e->ahead.wait();
        if (e->bSync)
            e->out.bOk = batch.finish();
        else
            e->job(e->out);
        // The menus a helper wrote are flushed with this thread's files.
        for (const QString& s : std::as_const(e->out.aMenus))
            batch.note(QFile::encodeName(s));
        // The page's texts are freed here, not on the walk's thread.
        e->job = nullptr;
        e->done.set_value();
    }
}

void SiteWriter::Start(const std::shared_ptr<Entry>& e)
{
    e->ready = e->done.get_future();
    m_queue.push_back(e);
    {
        const std::lock_guard<std::mutex> lock(m_mx);
        m_todo.push_back(e);
    }
    m_cv.notify_one();
}

void SiteWriter::Pass(Entry& e)
{
    if (m_sink)
        m_sink(e.out);
    if (e.after)
        e.after(e.out);
}

void SiteWriter::Add(Job job, After after, Job ahead)
{
    auto e = std::make_shared<Entry>();
    e->job = std::move(job);
    e->after = std::move(after);
    if (!m_bThread) {
        if (ahead)
            ahead(e->out);
        e->job(e->out);
        Pass(*e);
        return;
    }
    if (ahead) {
        e->ahead = e->aheadDone.get_future();
        m_helpers.start([e, ahead = std::move(ahead)] {
            // What a helper writes is flushed by the writer's thread (Run).
            Codec::SyncBatch deferred(false);
            ahead(e->out);
            e->aheadDone.set_value();
        });
    }
    Start(e);
    while (m_queue.size() > kMaxQueued) {
        m_queue.front()->ready.wait();
        Collect();
    }
}

void SiteWriter::Note(const Out& o)
{
    if (m_queue.empty()) {
        if (m_sink)
            m_sink(o);
        return;
    }
    auto e = std::make_shared<Entry>();
    e->out = o;
    e->ready = e->done.get_future();
    e->done.set_value();
    m_queue.push_back(e);
}

void SiteWriter::Collect()
{
    while (!m_queue.empty() && m_queue.front()->ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        const std::shared_ptr<Entry> e = m_queue.front();
        m_queue.pop_front();
        Pass(*e);
    }
}

void SiteWriter::Finish()
{
    while (!m_queue.empty()) {
        m_queue.front()->ready.wait();
        Collect();
    }
}

bool SiteWriter::Sync(const std::function<void()>& meanwhile)
{
    Finish();
    if (!m_bThread) {
        meanwhile();
        return true;
    }
    auto e = std::make_shared<Entry>();
    e->bSync = true;
    Start(e);
    meanwhile();
    // What meanwhile noted waits behind the flush in the queue.
    Finish();
    return e->out.bOk;
}
