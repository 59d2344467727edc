// The window checks see squeezed controls, controls outside their window, literal
// "&" captions and windows that never settle, and a hang fails with the window's name.
#include "WindowCheck.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

using namespace TestSupport;

namespace {

// Grows and shrinks by a pixel after every resize, as a view that re-wraps its text
// and toggles its scroll bar does.
class Restless : public QWidget {
protected:
    // Each resize asks for the next, so from the first one on there is always another event to
    // come.
    void resizeEvent(QResizeEvent* e) override
    {
        // The new width always differs from the current one (300 gives 301, anything else 300);
        // setting the same size again would send no resize event and end the chain.
        const int w = e->size().width() == 300 ? 301 : 300;
        // Queued, so the resize runs after this event has returned instead of nesting inside it.
        // With the widget as context, a call still waiting is dropped when the widget is
        // destroyed.
        QMetaObject::invokeMethod(
            this, [this, w] { resize(w, 200); }, Qt::QueuedConnection);
    }
};

} // namespace

class TestWindowCheck : public QObject {
    Q_OBJECT

private slots:
    // The kind picks the dialog that layoutFaults builds. A kind with a space is a control and its
    // width in percent of its minimum, as "combo 80"; one ending in "buddy" ties the label to the
    // field.
    void layoutFaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault"); // part of the expected fault; empty: none
        QTest::newRow("laid out") << "layout" << QString();
        // The 5 px is the height given to the button in layoutFaults; change both together.
        QTest::newRow("squeezed button") << "squeezed"
                                         << "is squeezed: 5 px high";
        QTest::newRow("narrowed button") << "narrow"
                                         << "narrower than its caption";
        // The button is 75 x 20 px; the check has to leave some room below the style's minimum, or
        // this row would fail.
        QTest::newRow("a little below the style's minimum") << "slight" << QString();
        // The button starts at 150 and is 120 wide, so it ends at 270 in a window of 200.
        QTest::newRow("outside") << "outside"
                                 << "reaches outside the window";
        QTest::newRow("mnemonic without buddy") << "amp"
                                                << "shows a literal \"&\"";
        QTest::newRow("mnemonic with buddy") << "buddy" << QString();
        // Without a buddy a label takes no mnemonics, so "&&" shows doubled.
        QTest::newRow("doubled ampersand without buddy") << "double"
                                                         << "shows \"&&\"";
        QTest::newRow("doubled ampersand with buddy") << "double-buddy" << QString();
        // Fields and lists against their own minimum size hint (at 80 % their text is cut).
        QTest::newRow("combo box at its minimum") << "combo 100" << QString();
        QTest::newRow("combo box cut to 80 %") << "combo 80"
                                               << "(QComboBox) is squeezed: ";
        QTest::newRow("spin box cut to 80 %") << "spin 80"
                                              << "(QSpinBox) is squeezed: ";
        QTest::newRow("field cut to 80 %") << "field 80"
                                           << "(QLineEdit) is squeezed: ";
    }

    // This slot hides the function of the same name that it tests, which is why the call below is
    // written with its namespace.
    void layoutFaults()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QDialog dlg;
        dlg.setObjectName("dlgTest");
        dlg.setWindowTitle("検査");
        // These kinds use no layout, which would move the button and undo the fault.
        if (kind == "squeezed" || kind == "outside" || kind == "narrow" || kind == "slight") {
            dlg.resize(200, 100);
            auto b = new QPushButton(kind == "narrow" ? "全て置換する" : "置換", &dlg);
            const QHash<QString, QRect> place = {{"squeezed", {10, 10, 100, 5}},
                                                 {"outside", {150, 10, 120, 30}},
                                                 {"narrow", {10, 10, 30, 25}},
                                                 {"slight", {10, 10, 75, 20}}};
            b->setGeometry(place.value(kind));
        } else if (kind.contains(' ')) {
            // Wide enough for the field, so that being squeezed is the only fault it can have.
            dlg.resize(400, 100);
            QWidget* field = nullptr;
            if (kind.startsWith("combo")) {
                auto c = new QComboBox(&dlg);
                c->addItems({"短い", "いちばん長い項目の名前"});
                field = c;
            } else if (kind.startsWith("spin")) {
                auto n = new QSpinBox(&dlg);
                // The long upper limit makes the minimum width large, so that a fifth less is a
                // clear cut.
                n->setRange(0, 99999999);
                field = n;
            } else {
                field = new QLineEdit(&dlg);
            }
            const int percent = kind.section(' ', 1).toInt();
            // Only the width is cut; the height stays at its hint. A minimum of 120 px at 80 %
            // gives 96 px.
            field->setGeometry(10, 10, field->minimumSizeHint().width() * percent / 100, field->sizeHint().height());
        } else {
            auto lay = new QVBoxLayout(&dlg);
            auto label = new QLabel(kind == "amp" || kind == "buddy" ? "名前(&N)"
                                        : kind.startsWith("double")  ? "A && B"
                                                                     : "名前");
            auto edit = new QLineEdit;
            // Matches both "buddy" and "double-buddy".
            if (kind.endsWith("buddy"))
                label->setBuddy(edit);
            lay->addWidget(label);
            lay->addWidget(edit);
            lay->addWidget(new QPushButton("OK"));
        }
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The sizes are measured only once the window is shown and its pending events are done, as
        // the layout places the controls by then.
        QVERIFY(drainEvents());
        const QStringList faults = TestSupport::layoutFaults(&dlg);
        if (fault.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        } else {
            // Exactly one fault: the other controls in the dialog must not be reported along with
            // the planted one.
            QVERIFY2(faults.size() == 1 && faults[0].contains(fault), qPrintable(faults.join('\n')));
            QVERIFY2(faults[0].startsWith("dlgTest (QDialog) \"検査\""), qPrintable(faults[0]));
        }
    }

    void drainSeesAWindowThatNeverSettles()
    {
        // A still window must drain first, so that the failure below comes from the restless one
        // and not from the check itself.
        QWidget calm;
        calm.resize(300, 200);
        calm.show();
        QVERIFY(drainEvents());
        Restless restless;
        restless.resize(300, 200);
        restless.show();
        QVERIFY(!drainEvents(1000));
    }

    // A step stuck inside one event ends the program with the window's name.
    void watchdogNamesTheHungWindow()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MV_WATCHDOG_CHILD", "1");
        child.setProcessEnvironment(env);
        // The argument makes the child run that one function, not the whole test again, which
        // would start children without end.
        child.start(QCoreApplication::applicationFilePath(), {"hangForTheWatchdog"});
        // The child should end after about a second; this bound only matters if the watchdog does
        // not fire.
        QVERIFY(child.waitForFinished(60000));
        QVERIFY(child.exitCode() != 0);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(err.contains("window 置換ﾀﾞｲｱﾛｸﾞ did not answer within 1 s"), qPrintable(err));
    }

    // Run only as the child of the test above.
    void hangForTheWatchdog()
    {
        // An ordinary run calls this slot too, like every private slot, and must pass through it
        // at once.
        if (qEnvironmentVariable("MV_WATCHDOG_CHILD") != "1")
            return;
        Watchdog dog("置換ﾀﾞｲｱﾛｸﾞ", 1);
        // Never returns to the event loop, so nothing but the watchdog can end the child.
        for (;;)
            QThread::msleep(50);
    }
};

// Builds the QApplication that widgets need.
QTEST_MAIN(TestWindowCheck)
#include "test_windowcheck.moc"
