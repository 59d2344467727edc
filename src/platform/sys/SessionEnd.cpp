#include "platform/sys/SessionEnd.h"

#include "platform/base/PromptEnding.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SessionEnd {
namespace {

int g_fd[2] = {-1, -1};
std::function<bool()>& callback()
{
    static std::function<bool()> f;
    return f;
}
bool g_done = false;
bool g_asked = false;
bool g_waiting = false; // a later try is due: further signals add nothing
int g_gen = 0; // one per Install: a try due from before it is dropped
volatile std::sig_atomic_t g_armed = 0; // a callback is installed

void onSignal(int sig)
{
    const char b = char(sig);
    // Only async-signal-safe work here: the request is marked at once (a lock-free
    // store), so that a running command sees it at its next step, and one byte
    // goes into the pipe for the event loop.
    if (g_armed)
        Prompt::SetEnding(true);
    [[maybe_unused]] const ssize_t n = ::write(g_fd[0], &b, 1);
}

void runOnce(bool retry = false);

// Tries again once the program can run the end, if no later Install came between.
void retryLater(int ms)
{
    g_waiting = true;
    const int gen = g_gen;
    QTimer::singleShot(ms, qApp, [gen] {
        if (gen == g_gen)
            runOnce(true);
    });
}

void runOnce(bool retry)
{
    if (g_done || !callback())
        return;
    if (g_waiting && !retry) {
        // A later signal while the end waits for the runs to return closes
        // what has opened since (or would not close) once more.
        if (Prompt::ModalDepth() > 0)
            Prompt::CloseAll();
        return;
    }
    g_waiting = false;
    g_asked = true;
    // No one answers any more: nothing is shown from here on.
    Prompt::SetEnding(true);
    if (Prompt::ModalDepth() > 0) {
        // The end runs after the dialogs' own loops have returned: the code
        // after a dialog still uses the windows the end would delete.
        Prompt::CloseAll();
        g_waiting = true;
        const int gen = g_gen;
        Prompt::WhenNoModal([gen] {
            if (gen == g_gen)
                retryLater(0);
        });
        return;
    }
    g_done = true;
    static int waits = 0;
    if (!callback()()) {
        // Still starting up: the end comes as soon as the program can run it;
        // a program that never gets there ends as if no handler were set.
        if (++waits > 150) {
            ::signal(SIGTERM, SIG_DFL);
            ::raise(SIGTERM);
        }
        g_done = false;
        retryLater(200);
    }
}

} // namespace

void Install(std::function<bool()> onEnd)
{
    callback() = std::move(onEnd);
    g_armed = callback() ? 1 : 0;
    g_done = false;
    g_asked = false;
    g_waiting = false;
    Prompt::SetEnding(false);
    ++g_gen;
    if (g_fd[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fd) != 0)
        return;
    for (int fd : g_fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_fd[0], F_SETFL, O_NONBLOCK);
    auto* sn = new QSocketNotifier(g_fd[1], QSocketNotifier::Read, qApp);
    QObject::connect(sn, &QSocketNotifier::activated, sn, [] {
        char b = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_fd[1], &b, 1);
        runOnce();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session is ending: save without questions, the same way.
        QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) { runOnce(); });
        QObject::connect(app, &QGuiApplication::saveStateRequest, app, [](QSessionManager&) { runOnce(); });
    }
}

bool Requested() { return g_asked; }

void Finished() { g_done = true; }

void Request() { runOnce(); }

} // namespace SessionEnd
