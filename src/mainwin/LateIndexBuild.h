#pragma once
// The search's indexes an opening of the main window's database left for
// later (zSvr::bLateIndexes), built after the window shows, on a connection
// and thread of their own: the window and other programs read and write
// meanwhile (on a server the build runs concurrently, in a file in short
// parts), and the search uses the indexes there are. Where the server wants a
// password only the window's connection was given, on the window's
// connection, one after the other. The key bar's progress display tells what
// is being built. The program's end stops the build (Background): the server's
// process ends, a file keeps the parts written, and the next opening goes on;
// a server that no longer answers has the build's connection closed under it.
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace zDbSchema {
struct LateIndex;
}
class QEvent;
class QThread;
class QWidget;
class uFky;

class LateIndexBuild : public QObject {
    Q_OBJECT
public:
    // Starts the build of what the open database lacks, for window; one
    // started for the database before goes on but tells no more.
    static void Start(QWidget* window, uFky* bar);
    // A build still running is cut off (the next opening builds it again).
    ~LateIndexBuild() override;

signals:
    // ok: every index was built.
    void finished(bool ok);

private:
    struct Shared;
    LateIndexBuild(QWidget* window, uFky* bar, const QList<zDbSchema::LateIndex>& todo);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's database is still the opening it builds for.
    bool tells() const;
    void run();
    static void RunBeside(const std::shared_ptr<Shared>& shared);
    void stop();
    void askStop();
    // True once the build's thread has ended, false when the deadline came first.
    bool waitStopped(QDeadlineTimer deadline);
    void cutOff();
    void letGo();
    void endServerProcess();
    void whenShown();
    void runHere();
    void show(int i, int percent);
    void poll();
    void built(bool ok);
    void end();

    QPointer<QWidget> m_window;
    QPointer<uFky> m_bar;
    QList<zDbSchema::LateIndex> m_todo;
    quint64 m_opening; // the opening of the window's database it builds for
    QThread* m_thread = nullptr;
    int m_owned = 0; // its key with the program's owner of background work
    std::shared_ptr<Shared> m_shared;
    QTimer m_poll;
    int m_now = -1; // the index being built
    int m_percent = 0;
    bool m_tells = true; // no later build was started for the window
    bool m_ok = true;
    bool m_asked = false; // the build was told to stop
    bool m_cut = false; // its connection was cut off
};
