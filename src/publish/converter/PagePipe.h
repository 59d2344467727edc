#pragma once
// Page conversions run ahead of an output's page walk (the site build, the static
// export) on worker threads. The walk plans its pages first (in the order it will
// write them); the pipe keeps a bounded number of them converting, each task with
// an engine, a converter copy and a scratch folder of its own, and hands each
// result back when the walk reaches its page. Everything that reads or writes the
// database, the window or the output's files stays on the walk's thread, in the
// walk's order.
#include "publish/converter/yHtm.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class PagePipe {
public:
    struct Page {
        qint32 nNo = 0;
        QString sOut; // the page file the conversion is made for
        bool bRule = true; // the walk's own mark for Make (the site build: its mode -2 rule applies)
        QByteArray yDt; // the page data the task converts (set by Make)
    };
    // Called on the walk's thread for a planned page: the conversion made ready for a
    // worker with the scratch folder sWkFd, or an empty task when the page needs none.
    using Make = std::function<yHtmTask(Page& p, const QString& sWkFd)>;

    // nWorkers threads; scratch folders below sWkRoot; nAhead pages converting or
    // waiting to be taken for each worker. bPass: the walk tells every planned page
    // it reaches (Pass), and Make is asked no further ahead of it than a few
    // times the pages converting, so that what Make keeps of each stays bounded.
    PagePipe(int nWorkers, const QString& sWkRoot, Make make, int nAhead = 2, bool bPass = false);
    ~PagePipe();
    PagePipe(const PagePipe&) = delete;
    PagePipe& operator=(const PagePipe&) = delete;

    void Plan(qint32 nNo, const QString& sOut, bool bRule) { m_plan.append({nNo, sOut, bRule, {}}); }
    // Hands the first planned pages to the workers (Take keeps handing on).
    void Fill();
    // The conversion of page nNo for sOut (from the data *yDt, when given), its
    // pictures moved into place now (with pPics, left to the caller's PicApply on
    // *pPics); false when there is none to take: the walk converts the page itself.
    bool Take(qint32 nNo, const QString& sOut, const QByteArray* yDt, QString& sHd, QString& sBd,
              std::shared_ptr<yHtm>* pPics = nullptr);
    // The walk has reached page nNo for sOut (before its Take, if any).
    void Pass(qint32 nNo, const QString& sOut);
    // Work of the walk's own that Take does while the conversion it waits for is
    // not ready; idle returns false when there is none left for now.
    void SetIdle(std::function<bool()> idle) { m_idle = std::move(idle); }
    // Worker threads an output uses by default: one fewer than the machine's cores.
    static int DefaultWorkers();

private:
    struct Job;
    void Drop(std::deque<std::shared_ptr<Job>>::iterator upTo);
    int Find(qint32 nNo, const QString& sOut) const;

    QThreadPool m_pool;
    QString m_sWkRoot;
    Make m_make;
    std::function<bool()> m_idle;
    QList<Page> m_plan;
    int m_nNext = 0; // next planned page to hand to a worker
    int m_nCons = 0; // planned pages before this one the walk has passed
    int m_nAhead = 0; // most jobs converting or waiting to be taken
    int m_nLook = 0; // most planned pages made ahead of the walk (0: no bound)
    std::deque<std::shared_ptr<Job>> m_jobs; // in plan order
    // Scratch folders: free, made so far, and those given back by the holders of
    // pictures still to move (from any thread).
    int Slot();
    QList<int> m_freeSlots;
    int m_nSlots = 0;
    struct Held {
        std::mutex mx;
        QList<int> back;
    };
    std::shared_ptr<Held> m_held = std::make_shared<Held>();
};
