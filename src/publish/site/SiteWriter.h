#pragma once
// The site build's file side: the assembly of each page from its template, its
// pictures moved into place and its file written run on a thread of their own,
// one page after another in the walk's order. What each job wrote or failed at
// comes back to the walk's thread in that same order, so a page is stamped as
// published only once its file is whole in its place. The part of a job that
// needs no order (a page's merge into its template) runs on helper threads
// ahead of it, so that the one ordered thread only places files.
#include <QStringList>
#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class SiteWriter {
public:
    // What one job did.
    struct Out {
        QStringList aWritten; // files written, in order
        QStringList aMenus; // shared side menus written
        QStringList aErr; // problems to report
        bool bOk = false; // the job's page is written
    };
    using Job = std::function<void(Out&)>;
    using After = std::function<void(const Out&)>;

    // bThread false: each job runs at once on the caller's thread. sink takes every
    // result on the caller's thread, in order, before the job's own After.
    SiteWriter(bool bThread, After sink);
    ~SiteWriter();
    SiteWriter(const SiteWriter&) = delete;
    SiteWriter& operator=(const SiteWriter&) = delete;

    // ahead, when given, runs first on a helper thread, in any order with the
    // other jobs' ahead parts; job then runs in order with the same Out.
    void Add(Job job, After after = {}, Job ahead = {});
    // A result made on the caller's thread, passed on after the jobs before it.
    void Note(const Out& o);
    // Passes on the results of the jobs done so far; Finish waits for all of them.
    void Collect();
    void Finish();
    // Finish, then puts what the writer's thread wrote on the disk (its writes skip
    // the syncs of each file, as those of the caller's Codec::SyncBatch do), running
    // meanwhile on the caller's thread; what meanwhile notes is passed on after the
    // flush. False when the flush failed.
    bool Sync(const std::function<void()>& meanwhile);

private:
    struct Entry;
    void Pass(Entry& e);
    void Start(const std::shared_ptr<Entry>& e);
    void Run();

    bool m_bThread = false;
    QThreadPool m_helpers;
    After m_sink;
    std::deque<std::shared_ptr<Entry>> m_queue; // handed on, not yet passed back
    std::thread m_thread;
    std::mutex m_mx;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<Entry>> m_todo; // for the writer's thread
    bool m_bEnd = false;
};
