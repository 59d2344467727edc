#pragma once
// Every nested event loop of the programs runs through the prompt seam, so
// that the end of a session can close each one: a modal dialog (Prompt::Exec),
// a pop-up menu, a wait for a network answer, a child program or a worker, a
// long work that lets events through.
#include <QEventLoop>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QProcess;

namespace Prompt {

// One nested run of the event loop on the window thread. It counts as a modal
// run, so the end of a session waits until it has returned before it takes the
// windows away; the end calls `close`, which must make the run return soon. A
// run begun once the session is ending is closed from the start (its `close`
// is not called). A user's command holds one for its whole length (the menus
// do), so that an end asked while it lets events through only stops it: the
// end itself runs once the command has returned to the program's loop.
class Nested {
public:
    explicit Nested(std::function<void()> close);
    ~Nested();
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    // The end of the session closed this run.
    bool closed() const { return m_closed; }
    void close();

private:
    std::function<void()> m_close;
    bool m_closed = false;
};

// Shows a pop-up menu and waits for the choice; nothing when closed by the end.
QAction* PopUp(QMenu* menu, const QPoint& at);
// Runs `loop` until it quits by its own event; false when the end of the session
// closed it instead (or it was not run because the session is ending). Off the
// window thread it is a plain run.
bool Wait(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
// Waits up to ms (-1: no limit) for a started child program to end, as
// QProcess::waitForFinished does, the user's input held back unless `flags`
// lets it in; false when it has not ended (the time is up, or the session
// ends): the child is left running, for the caller to stop or to leave.
bool WaitFor(QProcess& p, int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents);

} // namespace Prompt
