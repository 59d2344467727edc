#pragma once
// Mivory's start-up. It lives beside the main window because it creates it.
#include "core/shared/Usr.h"

#include <QString>
#include <QStringList>

class fmDoc;

// Mivory's main window once Usr::Main made it (null before, and in Fotrel).
extern fmDoc* gFm;

namespace Usr {
// The process entry after the application object exists: fills the globals,
// loads the settings, splits the command line and shows the main window.
// False when the program was ended (SIGTERM, logout) while it started: it has
// shut down in order, and no event loop is to run.
bool Main(const QStringList& args);
// After the program's loop: the main window, closed or ended, is deleted.
void Release();
// The program's main window for the length of main: Main makes and shows it,
// and it is deleted with what it owns when main leaves, after the loop (closed
// or ended) or after an end that came while it started.
class MainWindow {
public:
    explicit MainWindow(const QStringList& args) : m_started(Main(args)) { }
    ~MainWindow() { Release(); }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    // False when the program was ended while it started: no loop is to run.
    bool started() const { return m_started; }

private:
    bool m_started;
};
// The command-line text the program was given, as one text: a single argument is
// that text; several are joined with blanks, each one holding a blank quoted.
QString CmdText(const QStringList& args);
// Splits a command-line text into a database path and a page text.
void SplitCmd(const QString& cmd, QString& sPath, QString& sPage);
// The start page number of a page text: its leading number, halves to even.
qint32 PageNo(const QString& sPage);
} // namespace Usr
