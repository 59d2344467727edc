#include "mainwin/LateIndexBuild.h"

#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "editor/uFky.h"
#include "platform/base/Background.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
const QString kBuilding = QStringLiteral("検索用の%1を作成しています");
const QString kBuilt = QStringLiteral("検索用の索引を作成しました");
const QString kFailed = QStringLiteral("検索用の索引を作成できませんでした");
} // namespace

// What the build's thread and the window share: the server process that
// builds, and its connection (the end of the build reaches the server through
// a copy), or what ends the file connection's statement.
struct LateIndexBuild::Shared {
    LateIndexBuild* owner = nullptr; // none once the thread was let go of
    zSvr::ReaderSource src; // the window's connection
    QList<zDbSchema::LateIndex> todo;
    QMutex lock;
    QString conn;
    int pid = 0;
    std::function<void()> interrupt;
    std::function<void()> cut; // shuts the server connection's socket
    std::atomic<bool> stop = false;
    // the pause between two parts of a file's build ends at the stop
    std::mutex pauseLock;
    std::condition_variable stopped;
    void askStop()
    {
        {
            const std::lock_guard l(pauseLock);
            stop = true;
        }
        stopped.notify_all();
    }
    bool pause(int ms)
    {
        std::unique_lock l(pauseLock);
        return !stopped.wait_for(l, std::chrono::milliseconds(ms), [this] { return stop.load(); });
    }
    // Runs f on the owner's thread, unless the owner has gone.
    template<typename F> void tell(F f)
    {
        QMutexLocker l(&lock);
        if (owner)
            QMetaObject::invokeMethod(
                owner, [o = owner, f = std::move(f)] { f(o); }, Qt::QueuedConnection);
    }
};

void LateIndexBuild::Start(QWidget* window, uFky* bar)
{
    for (LateIndexBuild* old : window->findChildren<LateIndexBuild*>(Qt::FindDirectChildrenOnly))
        old->m_tells = false;
    zSvr& db = zSvr::inst();
    if (!db.bOpen() || db.bReadOnly())
        return;
    const QList<zDbSchema::LateIndex> todo = zDbSchema::LateIndexes(db);
    if (todo.isEmpty())
        return;
    auto* b = new LateIndexBuild(window, bar, todo);
    // after the window's first turn of the event loop, which shows it
    QTimer::singleShot(0, b, &LateIndexBuild::run);
}

LateIndexBuild::LateIndexBuild(QWidget* window, uFky* bar, const QList<zDbSchema::LateIndex>& todo)
    : QObject(window), m_window(window), m_bar(bar), m_todo(todo), m_opening(zSvr::inst().readerSource().opening),
      m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    m_poll.setInterval(500);
    connect(&m_poll, &QTimer::timeout, this, &LateIndexBuild::poll);
}

LateIndexBuild::~LateIndexBuild() { stop(); }

// Ends the build: asked, and cut off if it has not ended within the end's
// deadline; the cut lets the thread go at once, and one that still runs a
// deadline later is let go of, never waited for.
void LateIndexBuild::stop()
{
    Background::Remove(m_owned);
    m_owned = 0;
    askStop();
    if (!m_cut && waitStopped(QDeadlineTimer(Background::DeadlineMs)))
        return;
    cutOff();
    if (!waitStopped(QDeadlineTimer(Background::DeadlineMs)))
        letGo();
}

// The thread ends on its own, telling nothing; its object goes with it.
void LateIndexBuild::letGo()
{
    {
        QMutexLocker l(&m_shared->lock);
        m_shared->owner = nullptr;
    }
    qWarning("The late index build's thread did not end once cut off: let go of");
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread = nullptr;
}

// The server's process ends, a file's statement is undone (the parts written
// before stay); nothing is waited for.
void LateIndexBuild::askStop()
{
    if (!m_thread || m_asked)
        return;
    m_asked = true;
    m_shared->askStop();
    if (m_thread->isRunning()) {
        m_ok = false;
        endServerProcess();
    }
}

bool LateIndexBuild::waitStopped(QDeadlineTimer deadline)
{
    if (!m_thread)
        return true;
    // a statement begun just after an interrupt is interrupted again
    while (!m_thread->wait(std::min(QDeadlineTimer(50), deadline))) {
        if (deadline.hasExpired())
            return false;
        QMutexLocker l(&m_shared->lock);
        if (m_shared->interrupt)
            m_shared->interrupt();
    }
    delete m_thread;
    m_thread = nullptr;
    return true;
}

// A server that does not answer holds the build's statement: its connection
// is closed under it, and the statement fails.
void LateIndexBuild::cutOff()
{
    m_cut = true;
    QMutexLocker l(&m_shared->lock);
    if (m_shared->cut)
        m_shared->cut();
}

// The build's connection ends, not only its statement: a cancel between two
// statements would leave the next to run to its end.
void LateIndexBuild::endServerProcess()
{
    QString conn;
    int pid = 0;
    {
        QMutexLocker l(&m_shared->lock);
        conn = m_shared->conn;
        pid = m_shared->pid;
    }
    if (pid == 0)
        return;
    const QString name = QStringLiteral("late_index_cancel");
    {
        QSqlDatabase c = QSqlDatabase::cloneDatabase(conn, name);
        // a server that does not answer is given up soon (libpq's least wait)
        c.setConnectOptions(c.connectOptions() + QStringLiteral(";connect_timeout=2"));
        if (c.open())
            QSqlQuery(c).exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    }
    QSqlDatabase::removeDatabase(name);
}

bool LateIndexBuild::tells() const
{
    const zSvr& db = zSvr::inst();
    return m_tells && db.bOpen() && db.readerSource().opening == m_opening;
}

void LateIndexBuild::run()
{
    zSvr& db = zSvr::inst();
    if (!tells() || db.bDamaged()) {
        deleteLater();
        return;
    }
    // A file is written only once its check found it whole (and the window's
    // connection has taken it into the log, beside which the build writes).
    if (db.bChecking()) {
        QTimer::singleShot(50, this, &LateIndexBuild::run);
        return;
    }
    show(0, 0);
    m_shared->src = db.readerSource();
    m_shared->todo = m_todo;
    m_thread = QThread::create([shared = m_shared] { RunBeside(shared); });
    m_owned = Background::Add(Background::Part::IndexBuilds,
                              Background::Stopping{QStringLiteral("The late index build"), [this] { askStop(); },
                                                   [this](QDeadlineTimer d) { return waitStopped(d); },
                                                   [this] { cutOff(); }});
    // a file's build ends before the window's connection closes the file
    if (db.engine() == zSvr::SQLite)
        connect(&db, &zSvr::eClosing, this, &LateIndexBuild::stop, Qt::DirectConnection);
    m_thread->start();
    if (db.engine() == zSvr::Postgres)
        m_poll.start();
}

// On the build's thread, on a connection of its own; it reaches its owner
// only through what they share, since the owner may let it go.
void LateIndexBuild::RunBeside(const std::shared_ptr<Shared>& shared)
{
    const QList<zDbSchema::LateIndex>& todo = shared->todo;
    zSvr c;
    if (!c.D_OpenReader(shared->src, true)) {
        shared->tell([](LateIndexBuild* b) { b->whenShown(); });
        return;
    }
    {
        QMutexLocker l(&shared->lock);
        shared->conn = c.readerSource().conn;
        if (c.engine() == zSvr::Postgres)
            shared->pid = c.R_Val(QStringLiteral("SELECT pg_backend_pid()"), 0).toInt();
        shared->interrupt = c.Interrupter();
        shared->cut = c.Cutter();
    }
    for (int i = 0; i < todo.size() && !shared->stop; ++i) {
        shared->tell([i](LateIndexBuild* b) { b->show(i, 0); });
        const zDbSchema::LateStep step = [i, shared](int percent) {
            shared->tell([i, percent](LateIndexBuild* b) { b->show(i, percent); });
            return !shared->stop;
        };
        const bool ok = zDbSchema::BuildLate(c, todo[i], true, step, [shared](int ms) { return shared->pause(ms); });
        if (shared->stop)
            break;
        shared->tell([ok](LateIndexBuild* b) { b->built(ok); });
    }
    {
        QMutexLocker l(&shared->lock);
        shared->pid = 0;
        shared->interrupt = nullptr;
        shared->cut = nullptr;
    }
    c.D_Close();
    shared->tell([](LateIndexBuild* b) { b->end(); });
}

// A build on the window's connection holds the window: it starts once the
// window is on the screen, so that the user sees it and what is built.
void LateIndexBuild::whenShown()
{
    QWidget* top = m_window ? m_window->window() : nullptr;
    if (!top) {
        runHere();
        return;
    }
    top->winId();
    QWindow* w = top->windowHandle();
    if (w->isExposed())
        runHere();
    else
        w->installEventFilter(this);
}

bool LateIndexBuild::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && w && w->isExposed()) {
        w->removeEventFilter(this);
        // after this exposure has painted the window
        QTimer::singleShot(0, this, &LateIndexBuild::runHere);
    }
    return false;
}

// On the window's connection: the window waits for each index, shown first.
void LateIndexBuild::runHere()
{
    m_poll.stop();
    zSvr& db = zSvr::inst();
    int i = 0;
    for (; i < m_todo.size() && tells(); ++i) {
        show(i, i * 100 / int(m_todo.size()));
        if (m_bar)
            m_bar->progressBar()->repaint();
        // a server's build outside a transaction holds no other writer
        built(zDbSchema::BuildLate(db, m_todo[i], db.engine() == zSvr::Postgres && !db.bInTran()));
    }
    // the database was closed or another opened before all were built
    m_ok = m_ok && i == m_todo.size();
    end();
}

void LateIndexBuild::show(int i, int percent)
{
    m_now = i;
    m_percent = percent;
    if (!tells() || !m_bar)
        return;
    m_bar->pbMax(100);
    QProgressBar* p = m_bar->progressBar();
    p->setFormat(kBuilding.arg(m_todo.value(i).what) + QStringLiteral(" %p%"));
    p->setValue(percent);
}

// The server's account of the build: the table read for it, then checked again.
void LateIndexBuild::poll()
{
    zSvr& db = zSvr::inst();
    int pid = 0;
    {
        QMutexLocker l(&m_shared->lock);
        pid = m_shared->pid;
    }
    if (!tells() || pid == 0 || m_now < 0 || db.engine() != zSvr::Postgres)
        return;
    const QVariantList r = db.R_Row(QStringLiteral("SELECT phase, blocks_done, blocks_total, tuples_done, tuples_total "
                                                   "FROM pg_stat_progress_create_index WHERE pid = ?"),
                                    zBinds{pid});
    if (r.size() < 5)
        return;
    const auto share = [&](int done, int total) {
        const double t = r.value(total).toDouble();
        return t > 0 ? r.value(done).toDouble() / t : 0.0;
    };
    const QString phase = r.value(0).toString();
    double part = share(1, 2);
    if (phase.contains(QLatin1String("loading tuples")))
        part = share(3, 4);
    const bool checking = phase.contains(QLatin1String("validation")) || phase.contains(QLatin1String("old snapshots"));
    const int percent = checking ? 90 + int(part * 9) : int(part * 89);
    if (percent > m_percent)
        show(m_now, percent);
}

void LateIndexBuild::built(bool ok)
{
    m_ok = m_ok && ok;
    // the next search asks again which indexes there are
    if (tells() && ok)
        zSvr::inst().forgetMemo();
}

void LateIndexBuild::end()
{
    m_poll.stop();
    if (tells() && m_bar) {
        m_bar->pbMax(0);
        m_bar->PanelTx(m_ok ? kBuilt : kFailed, m_ok ? 0 : 4);
    }
    emit finished(m_ok);
    deleteLater();
}
