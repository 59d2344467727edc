#pragma once
// The real program of the build (bin/mivory, bin/fotrel, bin/mivory-demo) as
// the desktop starts it, on the test's X display, and its end within a bound.
//
//   TestSupport::RealProgram p;
//   if (const QString why = TestSupport::RealProgram::toolsMissing(); !why.isEmpty())
//       QSKIP(qPrintable(why));
//   QVERIFY2(p.start("mivory", {db}, {home->path()}), qPrintable(p.why()));
//   const QString main = p.window("demo.txdb");      // by its title and program both
//   QVERIFY2(!main.isEmpty(), "the main window did not show");
//   QVERIFY2(p.endBy(SIGTERM), "the program did not end");   // killed if not
//   QCOMPARE(p.endFault(), QString());                   // status 0, ended by itself
//   QVERIFY(p.childrenLeft().isEmpty());                 // nothing it started runs on
//
// Windows are found through xdotool, which gives up with an X error when a
// window closes under its look (the start's wait window does): a search looks
// again until the bound, and a count is one look, judged once.
#include "TestSupport.h"

#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

class RealProgram {
public:
    // How the program is started.
    struct Start {
        QString home = {}; // its HOME, with the XDG folders under it; empty: the test's own
        bool prompts = false; // real message boxes; else answered as the test's are
        bool errors = false; // standard error kept for errors(); else passed on
        QMap<QString, QString> env = {}; // variables set for it beside the test's own
    };
    enum class Kind { Any, Main, Dialog };

    RealProgram() = default;
    ~RealProgram(); // one still running is killed
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // What the window tests need that could not be started (xdotool, xprop),
    // for the skip; empty when both run.
    static QString toolsMissing();

    // Starts bin/<name> with args; false, with why(), when it is not built or
    // did not start.
    bool start(const QString& name, const QStringList& args, const Start& how);
    bool start(const QString& name, const QStringList& args) { return start(name, args, Start()); }
    QString why() const { return m_why; }
    qint64 pid() const { return m_p.processId(); }
    bool running() const { return m_p.state() != QProcess::NotRunning; }
    QString errors() { return QString::fromUtf8(m_p.readAllStandardError()); }

    // Waits until a window of the program shows (its handlers of the end are
    // in place by then); false when none showed within the bound.
    bool shown() const;
    // The first shown window of the program whose title matches name, looked
    // for until the bound; empty when none showed.
    QString window(const QString& name) const;
    // A window of the program whose title matches name is on the screen now, in one look.
    bool shows(const QString& name) const;
    // The program's windows on the screen now, in one look: of a kind only
    // those whose type was read (a window closing under the look is neither).
    QStringList windows(Kind kind = Kind::Any) const;
    // The first window of a kind to show within the bound; empty when none did.
    QString firstWindow(Kind kind) const;
    // A window's title as the window manager shows it ("" once it has gone).
    static QString title(const QString& window);
    // Keys pressed on the window that has the keyboard, as xdotool names them.
    static void keys(const QStringList& keys);
    // Text typed on the window that has the keyboard.
    static void type(const QString& text);
    // Activates a window through the window manager, waiting until it is active.
    static void activate(const QString& window);
    // Alt+F4 on a window, through the window manager, as a user closes it.
    void close(const QString& window);
    // Keys on a window that ask for the end (a menu's item by its keys), the
    // window activated first, as close does.
    void askEnd(const QString& window, const QStringList& keys);

    // Sends sig and waits for the end, as waitEnd does.
    bool endBy(int sig, int boundMs = kEventBoundMs);
    // Waits for an end already asked for (a window closed, the program's own
    // end); false, the program killed, when it did not end within boundMs.
    bool waitEnd(int boundMs = kEventBoundMs);
    // How the end went wrong: empty when the program ended by itself with status 0.
    QString endFault() const;
    // The processes the program had started when its end was asked for that
    // still run once the bound has passed (none, as it should be).
    QList<qint64> childrenLeft() const;

private:
    bool ended() const;
    void noteChildren();
    // The first window a search of xdotool finds, looked for again until the
    // bound or the program's end.
    QString search(const QStringList& args) const;

    mutable QProcess m_p;
    QString m_why;
    bool m_killed = false;
    QList<qint64> m_children;
};

} // namespace TestSupport
