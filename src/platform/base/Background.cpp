#include "platform/base/Background.h"

#include <QCoreApplication>
#include <QSet>
#include <QThreadPool>
#include <map>

namespace Background {
namespace {
struct Stop {
    Part part;
    std::function<void()> stop;
};

// By key, which grows: within a part the earlier registration stops first.
std::map<int, Stop>& stops()
{
    static std::map<int, Stop> m;
    return m;
}

int g_next = 0;
bool g_owned = false;
} // namespace

int Add(Part part, std::function<void()> stop)
{
    // Without an owner the application's end is the last moment the work may
    // still run (a pool's thread reads the application object as it starts).
    static const bool routine = (qAddPostRoutine([] {
                                     if (!g_owned)
                                         Shutdown();
                                 }),
                                 true);
    Q_UNUSED(routine);
    stops().emplace(++g_next, Stop{part, std::move(stop)});
    return g_next;
}

void Remove(int key) { stops().erase(key); }

void Shutdown()
{
    while (!stops().empty()) {
        auto first = stops().begin();
        for (auto it = stops().begin(); it != stops().end(); ++it)
            if (it->second.part < first->second.part)
                first = it;
        // taken out before it runs: a stop may add or remove others
        const std::function<void()> stop = std::move(first->second.stop);
        stops().erase(first);
        if (stop)
            stop();
    }
}

int Pending() { return int(stops().size()); }

void Hold(QThreadPool& pool)
{
    static QSet<QThreadPool*> held;
    if (held.contains(&pool))
        return;
    held.insert(&pool);
    Add(Part::Pools, [p = &pool] {
        held.remove(p);
        p->waitForDone();
    });
}

Owner::Owner()
{
    g_owned = true;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { Shutdown(); });
}

Owner::~Owner()
{
    Shutdown();
    g_owned = false;
}
} // namespace Background
