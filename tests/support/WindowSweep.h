#pragma once
// The sweep of a program's windows: each menu path is clicked as a user does, and
// each window it opens (a modal dialog through the prompt seam, or a window of its
// own) is shown, set to the zoom of the row where it has a zoom, checked
// (it settles, its controls are laid out, no literal "&"; each tab page too) and
// closed with Escape or, failing that, its close box.
//
//   WindowSweep sweep(mainWindow);
//   const QStringList seen = sweep.run({"設定", "ﾍﾟｰｼﾞ表示"}, 80);
//   QVERIFY2(!seen.isEmpty(), "no window opened");
//   QVERIFY2(sweep.faults().isEmpty(), qPrintable(sweep.faults().join('\n')));
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMainWindow;
class QWidget;

namespace TestSupport {

class WindowSweep {
public:
    // The main window with its menu bar, or a window whose menus hang elsewhere
    // (a tool bar, a pop-up) with the actions its menus start from.
    explicit WindowSweep(QMainWindow* main);
    WindowSweep(QWidget* main, const QList<QAction*>& roots) : m_main(main), m_roots(roots) { }

    // The menu item at the caption path (mnemonics ignored), with the enabling
    // rules of each menu on the way applied as when the user opens it.
    QAction* item(const QStringList& path) const;

    // Clicks the item and inspects every window it opens; returns their names.
    // Message boxes take the prompt seam's scripted answers.
    QStringList run(const QStringList& path, int zoom);

    // Opens a window with the menu item at `opener` and clicks `inner` on that
    // window's own menu bar, inspecting every window this opens; the opened
    // window is closed afterwards.
    QStringList runWithin(const QStringList& opener, const QStringList& inner, int zoom);

    // Runs a command (named in failures) and inspects every window it opens; a
    // command that opens none is a fault that tells what was asked instead.
    QStringList runCommand(const QString& name, const std::function<void()>& command, int zoom);

    // Shows, checks and closes one window (used by run, and by callers that open
    // a window themselves).
    void inspect(QWidget* w, int zoom);

    // A check of a window shown at a zoom (picked on its own zoom list): the
    // faults it returns join the sweep's. The sweep knows no view classes; the
    // caller tells how a view shows its zoom.
    void setZoomCheck(std::function<QStringList(QWidget*, int zoom)> check) { m_zoomCheck = std::move(check); }

    QStringList faults() const { return m_faults; }
    // The bound on one command or window, past which the program fails naming it.
    void setBound(int seconds) { m_bound = seconds; }
    // Whether the main window still answers: the loop drains, it is shown and
    // enabled, and no modal window is left.
    QString mainAnswers() const;

private:
    QAction* enabledItem(const QStringList& path);
    void sweepMenusOf(QWidget* w, const QStringList& inner, int zoom);

    QPointer<QWidget> m_main;
    QList<QAction*> m_roots;
    QStringList m_faults;
    QStringList m_seen;
    int m_bound = 60;
    std::function<QStringList(QWidget*, int)> m_zoomCheck;
};

} // namespace TestSupport
