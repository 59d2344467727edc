/*
 * Drives a program's menus by caption and checks the windows that open. A path is resolved to an
 * action, the action is triggered, and each new window goes through inspect, either from a
 * scripted dialog handler while the command is still running or afterwards, by comparing the
 * visible windows before and after. Names and faults gather in two lists that each run clears
 * first, so faults must be read before the next run. Watchdogs end the program when a step hangs,
 * while softer troubles are only recorded.
 */
#include "WindowSweep.h"

#include "TestSupport.h"
#include "WindowCheck.h"
#include "platform/base/Prompt.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>

namespace TestSupport {

namespace {

// Reduces a menu text to what a path names: "&Open\tCtrl+O" becomes "Open", and "設定(&S)" becomes
// "設定", its bracketed mnemonic dropped whole.
QString plainCaption(QString s)
{
    s = s.section('\t', 0, 0); // the shortcut shown beside the caption
    static const QRegularExpression mnemonic(R"re(\(&.\)|&(?=.))re");
    return s.remove(mnemonic).trimmed();
}

// Menus, tool tips and pop-ups are left out, so that comparing two of these lists does not take a
// passing one for a window the command opened.
QList<QWidget*> shownWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip
            && w->windowType() != Qt::Popup)
            out << w;
    return out;
}

// Picks the zoom on the window's own zoom list, as the user does; false when the
// window offers no such zoom.
bool pickZoom(QWidget* w, int zoom)
{
    static const QRegularExpression percent(R"re(^\s*(\d+)\s*%\s*$)re");
    for (QComboBox* c : w->findChildren<QComboBox*>()) {
        // The first entry decides whether a combo box is a zoom list: "80 %" counts, a word does
        // not.
        if (!c->isVisible() || c->count() == 0 || !percent.match(c->itemText(0)).hasMatch())
            continue;
        for (int i = 0; i < c->count(); ++i) {
            const auto m = percent.match(c->itemText(i));
            if (m.hasMatch() && m.captured(1).toInt() == zoom) {
                c->setCurrentIndex(i);
                // setCurrentIndex does not send activated, which Qt keeps for a user's choice, so
                // it is sent by hand for handlers that listen to it. It also goes out when the
                // zoom was already the current one.
                emit c->activated(i);
                return true;
            }
        }
    }
    return false;
}

// The first click into the window's lists and trees, where a view beside them
// shows what was clicked.
void clickFirstItems(QWidget* w)
{
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
        if (!v->isVisible() || !v->model() || v->model()->rowCount() == 0)
            continue;
        const QRect r = v->visualRect(v->model()->index(0, 0));
        if (r.isValid())
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }
}

} // namespace

// The top-level actions are read once, here; menus added to the bar later are not found by this
// sweep.
WindowSweep::WindowSweep(QMainWindow* main) : m_main(main), m_roots(main->menuBar()->actions()) { }

QAction* WindowSweep::item(const QStringList& path) const
{
    QList<QAction*> level = m_roots;
    QAction* found = nullptr;
    for (const QString& part : path) {
        found = nullptr;
        for (QAction* a : level)
            if (!a->isSeparator() && plainCaption(a->text()) == part) {
                found = a;
                break;
            }
        if (!found)
            return nullptr;
        if (QMenu* m = found->menu()) {
            // Handlers of this signal may fill the menu or enable its items, so it goes out before
            // the actions are read.
            emit m->aboutToShow();
            level = m->actions();
        }
    }
    return found;
}

void WindowSweep::inspect(QWidget* window, int zoom)
{
    // A window that deletes itself on close is gone once closed.
    QPointer<QWidget> w(window);
    // The name is taken now because faults may still have to be reported once the window is gone.
    const QString name = windowName(w);
    m_seen << name;
    Watchdog dog(name, m_bound);
    w->show();
    if (!QTest::qWaitForWindowExposed(w, kEventBoundMs))
        m_faults << name + ": never shown on the screen";
    const auto settle = [&](const QString& step) {
        if (!drainEvents())
            m_faults << QString("%1: does not settle %2 (it keeps resizing or laying out)").arg(name, step);
    };
    settle("after opening");
    // Zoom 0 means no zoom: the list is then left alone, and neither the zoom check nor the click
    // into the lists is done.
    if (zoom && pickZoom(w, zoom)) {
        settle(QString("at zoom %1").arg(zoom));
        if (m_zoomCheck)
            m_faults << m_zoomCheck(w, zoom);
        clickFirstItems(w);
        settle(QString("after a click into its list at zoom %1").arg(zoom));
    }
    m_faults << layoutFaults(w);
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            settle("on tab \"" + tabs->tabText(i) + "\"");
            // A fault already recorded before the tabs were turned is not repeated for each tab; a
            // new one carries the caption of the tab that shows it.
            for (const QString& f : layoutFaults(w))
                if (!m_faults.contains(f))
                    m_faults << f + " (tab \"" + tabs->tabText(i) + "\")";
        }
    }
    if (!w || !w->isVisible())
        return;
    w->activateWindow();
    QTest::keyClick(w, Qt::Key_Escape);
    drainEvents();
    // The pointer is tested again after each drain, since the events just handled may have deleted
    // the window.
    if (w && w->isVisible()) {
        w->close(); // the close box sends the same close request
        drainEvents();
    }
    if (w && w->isVisible())
        m_faults << name + ": neither Escape nor the close box closes it";
}

QAction* WindowSweep::enabledItem(const QStringList& path)
{
    QAction* a = item(path);
    if (!a)
        m_faults << "no menu item " + path.join(" > ");
    else if (!a->isEnabled())
        m_faults << "the menu item " + path.join(" > ") + " is disabled";
    return a && a->isEnabled() ? a : nullptr;
}

QStringList WindowSweep::run(const QStringList& path, int zoom)
{
    m_faults.clear();
    m_seen.clear();
    QAction* a = enabledItem(path);
    if (!a)
        return {};
    // runCommand clears both lists again, which loses nothing: enabledItem returns an action only
    // when it has recorded no fault.
    return runCommand(
        path.join(" > "), [a] { a->trigger(); }, zoom);
}

// The window's own menus are swept by a sweep of its own; its faults join ours.
void WindowSweep::sweepMenusOf(QWidget* window, const QStringList& inner, int zoom)
{
    QPointer<QWidget> w(window);
    w->show();
    if (!QTest::qWaitForWindowExposed(w, kEventBoundMs))
        m_faults << windowName(w) + ": never shown on the screen";
    drainEvents();
    auto* main = qobject_cast<QMainWindow*>(w.data());
    // QMainWindow::menuBar() creates an empty bar when there is none, so the fault below concerns
    // other kinds of window; a main window without menus fails later, as a missing item.
    QMenuBar* bar = main ? main->menuBar() : w->findChild<QMenuBar*>();
    if (!bar) {
        m_faults << windowName(w) + ": has no menu bar";
    } else {
        WindowSweep sub(w, bar->actions());
        sub.setBound(m_bound);
        sub.setZoomCheck(m_zoomCheck);
        m_seen << sub.run(inner, zoom);
        for (const QString& f : sub.faults())
            m_faults << windowName(w) + ": " + f;
        // The sub-sweep's main window is this one, so a modal dialog being swept does not count as
        // a modal window left open.
        if (const QString answer = sub.mainAnswers(); !answer.isEmpty())
            m_faults << windowName(w) + ": " + answer;
    }
    if (w && w->isVisible()) {
        w->close();
        drainEvents();
    }
}

QStringList WindowSweep::runWithin(const QStringList& opener, const QStringList& inner, int zoom)
{
    m_faults.clear();
    m_seen.clear();
    QAction* a = enabledItem(opener);
    if (!a)
        return {};
    bool reached = false;
    Prompt::Script::Dialog([&](QDialog* d) {
        reached = true;
        sweepMenusOf(d, inner, zoom);
        return int(QDialog::Rejected);
    });
    const QList<QWidget*> before = shownWindows();
    {
        // For a modal window the whole inner sweep runs inside trigger(), with guards of its own,
        // hence the doubled bound. A window found afterwards is swept outside this guard.
        Watchdog dog(opener.join(" > "), m_bound * 2);
        a->trigger();
        drainEvents();
    }
    // A window of its own: the handler queued for a modal one must not take the
    // first dialog its menus open.
    Prompt::Script::Clear();
    if (!reached)
        for (QWidget* w : shownWindows())
            if (!before.contains(w)) {
                reached = true;
                sweepMenusOf(w, inner, zoom);
                break;
            }
    if (!reached)
        m_faults << opener.join(" > ") + ": no window opened";
    return m_seen;
}

QStringList WindowSweep::runCommand(const QString& name, const std::function<void()>& command, int zoom)
{
    m_faults.clear();
    m_seen.clear();
    // Every modal dialog the command runs comes to the inspection instead of waiting.
    for (int i = 0; i < 3; ++i)
        Prompt::Script::Dialog([this, zoom](QDialog* d) {
            inspect(d, zoom);
            return d->result();
        });
    const QList<QWidget*> before = shownWindows();
    // This guard lasts to the end of the call, so the command and the inspections of all its
    // windows share one bound, besides the guard each inspection sets itself.
    Watchdog dog(name, m_bound);
    command();
    drainEvents();
    // Closing one window may delete another, so they are held by pointers that turn null.
    QList<QPointer<QWidget>> opened;
    for (QWidget* w : shownWindows())
        if (!before.contains(w))
            opened << w;
    for (const QPointer<QWidget>& w : opened)
        if (w)
            inspect(w, zoom);
    // inspect records the name first, for modal dialogs during the command too, so an empty list
    // means that no window reached it.
    if (m_seen.isEmpty()) {
        QStringList asked;
        for (const Prompt::Asked& q : Prompt::Script::AskedAll())
            asked << q.kind + " \"" + q.text.simplified() + "\"";
        m_faults << name + ": no window opened" + (asked.isEmpty() ? QString() : "; asked: " + asked.join(", "));
    }
    Prompt::Script::Clear();
    return m_seen;
}

// Returns the first trouble found, or a null text when the window answers. The drain comes first
// so that windows still closing are not reported as left open.
QString WindowSweep::mainAnswers() const
{
    if (!m_main)
        return QStringLiteral("the main window is gone");
    if (!drainEvents())
        return QStringLiteral("the main window does not settle");
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_main)
        return "a modal window is left open: " + windowName(modal);
    if (!m_main->isVisible() || !m_main->isEnabled())
        return QStringLiteral("the main window is hidden or disabled");
    return QString();
}

} // namespace TestSupport
