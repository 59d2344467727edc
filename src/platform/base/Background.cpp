#include "platform/base/Background.h"

#include <QCoreApplication>
#include <QSet>
#include <QThreadPool>
#include <map>
#include <vector>

namespace Background {
namespace {
struct Stop {
    Part part;
    Stopping stopping;
};

// By key, which grows: within a part the earlier registration stops first.
std::map<int, Stop>& stops()
{
    static std::map<int, Stop> m;
    return m;
}

int g_next = 0;
bool g_owned = false;
bool g_leftRunning = false;

// Takes out every stop of the lowest part there is, in the order they came.
// Taken out before they run: a stop may add or remove others.
std::vector<Stopping> takeFirstPart()
{
    Part first = stops().begin()->second.part;
    for (const auto& [key, s] : stops())
        first = std::min(first, s.part);
    std::vector<Stopping> taken;
    for (auto it = stops().begin(); it != stops().end();) {
        if (it->second.part == first) {
            taken.push_back(std::move(it->second.stopping));
            it = stops().erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// Asks each, then waits for each until the deadline; what has not ended by
// then is cut off and told in the log, never waited for.
void stopPart(std::vector<Stopping>& part, const QDeadlineTimer& deadline)
{
    for (const Stopping& s : part)
        if (s.ask)
            s.ask();
    for (const Stopping& s : part) {
        if (!s.wait || s.wait(deadline))
            continue;
        qWarning("%s", qUtf8Printable(s.what + QStringLiteral(" did not stop by the end's deadline: cut off")));
        g_leftRunning = true;
        if (s.cutOff)
            s.cutOff();
    }
}
} // namespace

int Add(Part part, Stopping stopping)
{
    // Without an owner the application's end is the last moment the work may
    // still run (a pool's thread reads the application object as it starts).
    static const bool routine = (qAddPostRoutine([] {
                                     if (!g_owned)
                                         Shutdown();
                                 }),
                                 true);
    Q_UNUSED(routine);
    stops().emplace(++g_next, Stop{part, std::move(stopping)});
    return g_next;
}

int Add(Part part, std::function<void()> stop) { return Add(part, Stopping{QString(), std::move(stop), {}, {}}); }

void Remove(int key) { stops().erase(key); }

void Shutdown()
{
    const QDeadlineTimer deadline(DeadlineMs);
    while (!stops().empty()) {
        std::vector<Stopping> part = takeFirstPart();
        stopPart(part, deadline);
    }
}

int Pending() { return int(stops().size()); }

bool LeftRunning() { return g_leftRunning; }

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
