#pragma once
// The owner of the work a program runs beside its windows: background threads
// and pools, their reader connections and server statements, and the files of
// the process they leave. Each registers how it is stopped; the program's end
// stops them all, once, in a fixed order (searches, then index builds, then
// picture reads, then pools, then files), while the event loop still runs and
// before the database closes. The main function holds one Background::Owner,
// made after the application object and destroyed before it; a process
// without one (a test) stops them as the application ends.
#include <QObject>
#include <functional>

class QThreadPool;

namespace Background {
// The order of the end: lower parts stop first.
enum class Part { Searches = 10, IndexBuilds = 20, PictureReads = 25, Pools = 30, Files = 40 };

// Registers stop for work that runs until it is stopped; the key is for Remove.
// Called on the main thread; stop runs there and returns once the work has ended.
int Add(Part part, std::function<void()> stop);
// The work ended by itself: nothing to stop any more.
void Remove(int key);
// Stops everything registered, in order, each once; safe to call again.
void Shutdown();
// How many registered stops have not run yet: none once the end has passed.
int Pending();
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
