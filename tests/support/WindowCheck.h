#pragma once
// Bounds and checks for tests that show windows (on the real X display when one
// answers, see tests/support/on-display.sh).
//
//   TestSupport::Watchdog dog("page picker");      // aborts the program, naming the window,
//                                                 // when this scope is still busy after 60 s
//   QVERIFY2(TestSupport::drainEvents(w), qPrintable(TestSupport::windowName(w)));
//   const QStringList faults = TestSupport::layoutFaults(w);   // squeezed, outside, "&"
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace TestSupport {

// "objectName (ClassName) "window title"", to name a window in failure messages.
QString windowName(const QWidget* w);

// Runs the event loop until no widget has been resized, moved, shown, hidden or
// laid out again for a short quiet spell. False when the widgets still move after
// boundMs (a window that re-lays itself out for ever); a settling window returns at
// once, so the bound fits the slowest honest settling on a loaded machine.
bool drainEvents(int boundMs = 30000);

// A guard for one step of a window test. When the step has not ended (the guard
// destroyed or rearmed) within its bound, the program prints a failure naming the
// window and exits, so a window stuck inside an event fails its test at once
// instead of stalling CI until the test's time-out.
class Watchdog {
public:
    explicit Watchdog(const QString& what, int seconds = 60);
    ~Watchdog();
    void rearm(const QString& what); // a new step: the bound starts again
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    struct State;
    std::shared_ptr<State> s;
};

// Faults of a shown window as a user sees them, one readable line each:
// a visible control squeezed below what it needs to show itself (a line of its
// font high, as wide as its caption, half its minimum size hint; a combo box, spin box
// or line edit its whole minimum size hint, at every zoom), a visible control that
// reaches outside its window (scrolled content excepted), and a label that shows
// a literal "&" (a mnemonic without a buddy).
QStringList layoutFaults(QWidget* window);

} // namespace TestSupport
