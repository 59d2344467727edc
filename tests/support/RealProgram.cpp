/*
 * Runs a built program as a child process, watches and drives its windows through xdotool and
 * xprop, and judges how it ended. Looks for a window repeat until one is found, the bound passes
 * or the program ends. The calls that ask for an end first note the program's child processes, as
 * they can no longer be looked up through it afterwards. waitEnd then waits or kills, and endFault
 * and childrenLeft report on what it left.
 */
#include "RealProgram.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// A program on a loaded machine can take long to show its first window.
constexpr int kShowBoundMs = kEventBoundMs * 3 / 2;

// Waits until the process has ended, at most until the deadline; a process
// that has ended but is not yet reaped counts as ended.
bool processEnded(qint64 pid, const QDeadlineTimer& deadline)
{
    // A pidfd can be opened for a process that is not our own child, which waitpid could not wait
    // for; it turns readable when the process ends.
    const int fd = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0)
        return true; // gone already
    pollfd p{fd, POLLIN, 0};
    // poll takes a negative time as endless, so the rest is held at 0 or more; at 0 it still looks
    // once.
    const int r = poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
    close(fd);
    return r > 0;
}

} // namespace

RealProgram::~RealProgram()
{
    if (running()) {
        m_p.kill();
        m_p.waitForFinished(kEventBoundMs);
    }
}

QString RealProgram::toolsMissing()
{
    // Only a null result counts as a failed start; empty output that is not null passes.
    if (toolOutput("xdotool", {"version"}).isNull())
        return QStringLiteral("xdotool could not be started");
    if (toolOutput("xprop", {"-version"}).isNull())
        return QStringLiteral("xprop could not be started");
    return {};
}

bool RealProgram::start(const QString& name, const QStringList& args, const Start& how)
{
    const QString exe = qEnvironmentVariable("MIVORY_BINARY_DIR") + "/bin/" + name;
    if (!QFileInfo(exe).isExecutable()) {
        m_why = exe + " is not built";
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!how.home.isEmpty()) {
        // The XDG variables would still point to the old folders; without them the program falls
        // back to those under the new HOME.
        env.insert("HOME", how.home);
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
    }
    if (how.prompts)
        env.remove("MIVORY_PROMPT_SCRIPTED");
    // Put in last, so the caller's variables win over the changes above.
    for (auto it = how.env.begin(); it != how.env.end(); ++it)
        env.insert(it.key(), it.value());
    m_p.setProcessEnvironment(env);
    // With errors set, only standard output is passed on, and standard error stays in the process
    // object for errors() to read.
    m_p.setProcessChannelMode(how.errors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    m_p.start(exe, args);
    if (!m_p.waitForStarted(kEventBoundMs)) {
        m_why = exe + ": " + m_p.errorString();
        return false;
    }
    return true;
}

// QProcess learns of the end in its event loop or in a wait: a look that lets
// it learn.
bool RealProgram::ended() const { return m_p.state() == QProcess::NotRunning || m_p.waitForFinished(0); }

QString RealProgram::search(const QStringList& args) const
{
    const QDeadlineTimer deadline(kShowBoundMs);
    QString found;
    // The deadline is looked at between two looks and does not cut one short. The program's end
    // also stops the loop, so a crash at the start does not cost the whole bound.
    while (found.isEmpty() && !deadline.hasExpired() && !ended())
        found = toolOutput("xdotool", args).section('\n', 0, 0);
    return found;
}

bool RealProgram::shown() const
{
    return !search({"search", "--sync", "--onlyvisible", "--pid", QString::number(pid())}).isEmpty();
}

// --all: xdotool's default takes any window of the program or any window of
// that name (the start's untitled wait window among them).
QString RealProgram::window(const QString& name) const
{
    return search({"search", "--all", "--sync", "--onlyvisible", "--pid", QString::number(pid()), "--name", name});
}

bool RealProgram::shows(const QString& name) const
{
    return !toolOutput("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid()), "--name", name})
                .trimmed()
                .isEmpty();
}

QStringList RealProgram::windows(Kind kind) const
{
    const QStringList ids = toolOutput("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid())})
                                .split('\n', Qt::SkipEmptyParts);
    if (kind == Kind::Any)
        return ids;
    QStringList out;
    for (const QString& id : ids) {
        const QString type = toolOutput("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"});
        // The first test holds only when xprop read the property. The second has to agree with the
        // kind asked for: Main takes every window with a type that does not name DIALOG.
        if (type.contains("_NET_WM_WINDOW_TYPE(ATOM)")
            && type.contains("_NET_WM_WINDOW_TYPE_DIALOG") == (kind == Kind::Dialog))
            out << id;
    }
    return out;
}

QString RealProgram::firstWindow(Kind kind) const
{
    const QDeadlineTimer deadline(kShowBoundMs);
    QStringList found;
    while (found.isEmpty() && !deadline.hasExpired() && !ended())
        found = windows(kind);
    // value(0) gives an empty text for an empty list, where an index would be out of range.
    return found.value(0);
}

QString RealProgram::title(const QString& window) { return toolOutput("xdotool", {"getwindowname", window}); }

void RealProgram::keys(const QStringList& keys)
{
    toolOutput("xdotool", QStringList{"key", "--clearmodifiers"} + keys);
}

void RealProgram::type(const QString& text) { toolOutput("xdotool", {"type", text}); }

void RealProgram::activate(const QString& window) { toolOutput("xdotool", {"windowactivate", "--sync", window}); }

void RealProgram::close(const QString& window) { askEnd(window, {"alt+F4"}); }

void RealProgram::askEnd(const QString& window, const QStringList& keys)
{
    noteChildren();
    // Activation and keys go in one call of xdotool, so the keys are sent only after the window
    // has become active.
    toolOutput("xdotool", QStringList{"windowactivate", "--sync", window, "key", "--clearmodifiers"} + keys);
}

bool RealProgram::endBy(int sig, int boundMs)
{
    // Has to come before the signal: once the program is gone, noteChildren returns without
    // looking.
    noteChildren();
    ::kill(pid_t(pid()), sig);
    return waitEnd(boundMs);
}

bool RealProgram::waitEnd(int boundMs)
{
    // ended() is asked first because waitForFinished returns false for a process that has already
    // finished, which would pass for a timeout.
    if (ended() || m_p.waitForFinished(boundMs))
        return true;
    // Remembered for endFault: a killed process also has a crash as its exit status, so endFault
    // tests this flag before that status.
    m_killed = true;
    m_p.kill();
    m_p.waitForFinished(kEventBoundMs);
    return false;
}

QString RealProgram::endFault() const
{
    if (!ended())
        return QStringLiteral("it still runs");
    if (m_killed)
        return QStringLiteral("it did not end within the bound and was killed");
    if (m_p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("it crashed");
    return m_p.exitCode() == 0 ? QString() : QStringLiteral("it ended with status %1").arg(m_p.exitCode());
}

void RealProgram::noteChildren()
{
    if (ended())
        return;
    // Adds to the list without doubles, so several requests for an end can each note what runs by
    // then.
    for (const qint64 c : childrenOf(pid()))
        if (!m_children.contains(c))
            m_children << c;
}

QList<qint64> RealProgram::childrenLeft() const
{
    // One deadline serves all the children: three of them together wait no longer than one. Once
    // it has passed, the rest get a single look each.
    const QDeadlineTimer deadline(kEventBoundMs);
    QList<qint64> left;
    for (const qint64 c : m_children)
        if (!processEnded(c, deadline))
            left << c;
    return left;
}

} // namespace TestSupport
