#pragma once
// The owner of the work a program runs beside its windows: background threads
// and pools, their reader connections and server statements, and the files of
// the process they leave. Each registers how it is stopped; the program's end
// stops them all, once, in a fixed order (searches, then index builds, then
// picture reads, then pools, then files), while the event loop still runs and
// before the database closes. The end has one deadline: work that another
// party may hold (a server that no longer answers) is asked to stop, and what
// still runs at the deadline is cut off from outside, logged, and not waited
// for. The main function holds one Background::Owner, made after the
// application object and destroyed before it; a process without one (a test)
// stops them as the application ends.
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <functional>

class QThreadPool;

namespace Background {
// The order of the end: lower parts stop first.
enum class Part { Searches = 10, IndexBuilds = 20, PictureReads = 25, Pools = 30, Files = 40 };

// How long the whole end lets the work stop before it cuts off what still runs.
inline constexpr int DeadlineMs = 3000;

// Work that ends on a thread of its own once asked, unless something outside
// holds it. All three run on the main thread.
struct Stopping {
    QString what; // named in the log when it is cut off
    std::function<void()> ask; // asks it to stop; returns at once
    std::function<bool(QDeadlineTimer)> wait; // true once it has ended, false when the deadline came first
    std::function<void()> cutOff; // ends it from outside without waiting (closes its connection)
};

// Registers stop for work that runs until it is stopped and ends at once when
// told (a pool's tasks, a picture read at its next row); the key is for Remove.
// Called on the main thread; stop runs there and returns once the work has ended.
int Add(Part part, std::function<void()> stop);
// Registers work stopped by asking, within the end's deadline.
int Add(Part part, Stopping stopping);
// The work ended by itself: nothing to stop any more.
void Remove(int key);
// Stops everything registered, in order, each once; safe to call again. The
// stops of one part are all asked before any is waited for; a part begins once
// the one before has ended or been cut off.
void Shutdown();
// How many registered stops have not run yet: none once the end has passed.
int Pending();
// Whether the end cut off work whose thread may still run: the process must
// then leave without the libraries' teardown, which would run under it.
bool LeftRunning();
// A pool of our own: the end waits for its tasks. Called before each use (on
// the main thread); once is enough until the end has waited.
void Hold(QThreadPool& pool);

class Owner : public QObject {
public:
    // After the application object: the end's stops run as it leaves its loop.
    Owner();
    ~Owner() override;
};
} // namespace Background
