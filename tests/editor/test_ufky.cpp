// The function-key bar: key map and menu codes, key presses with and without
// Ctrl reaching the host's dispatcher, enabled states, status panel, progress
// and layout.
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "editor/uFky.h"
#include "platform/ui/FKeyBar.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

// A page window with a few menu arrays and a dispatcher that records its calls.
class KeyHost : public QWidget, public uFkyHost {
public:
    // Each array gets items 0 to 11 with texts such as "mnFile 3(&3)". Actions and bar are
    // children of this widget and are deleted with it.
    KeyHost()
    {
        for (const char* arr : {"mnSelc", "mnLocal", "mnFile"}) {
            QList<QAction*>& items = menus[QString::fromLatin1(arr)];
            for (int i = 0; i < 12; ++i) {
                auto* a = new QAction(QStringLiteral("%1 %2(&%2)").arg(QString::fromLatin1(arr)).arg(i), this);
                items << a;
            }
        }
        menus["mnSelc"][0]->setText(QStringLiteral("見出1(&1)"));
        // Item 6 becomes a separator so that bindingKeys can try to bind a key to something that
        // cannot be chosen.
        menus["mnSelc"][6]->setSeparator(true);
        bar = new uFky(this);
    }
    // value() gives a null action for an unknown array or an index past the list, so asking for
    // item 40 is answered with nothing instead of running off the end.
    QAction* FkyMenuItem(const QString& sArray, int iIndex) override { return menus.value(sArray).value(iIndex); }
    // Records "group/index" and leaves both arguments as they came, so a case can compare the
    // calls and their order.
    void fnMenu(qint32& iMenu, qint16& iNdx) override { calls << QStringLiteral("%1/%2").arg(iMenu).arg(iNdx); }

    QHash<QString, QList<QAction*>> menus;
    QStringList calls;
    uFky* bar = nullptr;
};

// Each case puts a uFky on a KeyHost, binds keys to menu codes with cKey and then acts through the
// bar, the key control or real key events. What reaches the host is read from KeyHost::calls;
// captions, enabled states and geometry are read from the bar's own widgets. Bindings need cOn
// first, because the bar asks its host for the menu items.
class TestUFky : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        gRun = true;
    }

    void menuCodes_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("code");
        // A code has one character for the group and one for the index. Past 9 the letters go on,
        // so 11 is B and 16 is G, and 6/11 becomes "6B".
        QTest::newRow("5/0") << 5 << 0 << "50";
        QTest::newRow("6/11") << 6 << 11 << "6B";
        QTest::newRow("16/16") << 16 << 16 << "GG";
        QTest::newRow("10/9") << 10 << 9 << "A9";
    }
    void menuCodes()
    {
        QFETCH(int, group);
        QFETCH(int, index);
        QFETCH(QString, code);
        QCOMPARE(uFky::sHex(group, index), code);
        int g = 0, i = 0;
        // The way back must give the same pair, since the key map keeps nothing but the
        // two-character code.
        QVERIFY(uFky::iHex(code, g, i));
        QCOMPARE(g, group);
        QCOMPARE(i, index);
    }

    void bindingKeys()
    {
        KeyHost h;
        h.bar->cOn(&h, false);
        h.bar->cKey(QStringLiteral("F2"), 5, 0, QStringLiteral("見出1"));
        // Binding the same key twice must leave a single entry in the map.
        h.bar->cKey(QStringLiteral("F2"), 5, 0, QStringLiteral("見出1"));
        QCOMPARE(h.bar->KeyMap(), QStringLiteral("F2=50,"));
        pui::FKeyBar* k = h.bar->keyControl();
        QCOMPARE(k->caption("F", 2), QStringLiteral("F2 見出1"));
        QCOMPARE(k->keyToolTip("F", 2), QStringLiteral("見出1"));
        // An empty caption clears caption and tool tip but keeps the binding.
        h.bar->cKey(QStringLiteral("C6"), 6, 11, QString(), QStringLiteral("tip"));
        QCOMPARE(k->caption("C", 6), QString());
        QCOMPARE(k->keyToolTip("C", 6), QString());
        // Separators, missing items and groups outside the table stay unbound.
        h.bar->cKey(QStringLiteral("F3"), 5, 6, QStringLiteral("x"));
        // The host has twelve items in an array, so item 40 comes back null; below, group 17 lies
        // past 16, the highest group a code is tested with.
        h.bar->cKey(QStringLiteral("F4"), 5, 40, QStringLiteral("x"));
        h.bar->cKey(QStringLiteral("F5"), 17, 0, QStringLiteral("x"));
        // Keys past F9 have three-character names.
        h.bar->cKey(QStringLiteral("F10"), 2, 3, QStringLiteral("保存"));
        h.bar->cKey(QStringLiteral("F1"), 2, 1, QStringLiteral("a"));
        // A second binding of a key replaces the first: F1 ends as 22, not 21.
        h.bar->cKey(QStringLiteral("F1"), 2, 2, QStringLiteral("b"));
        QCOMPARE(h.bar->KeyMap(), QStringLiteral("F2=50,C6=6B,F10=23,F1=22,"));
        // The second argument picks the layer: 0 presses the plain key F10, 2 the Ctrl key C6. F3
        // was never bound, so its press returns false and records no call.
        QVERIFY(h.bar->keyControl()->press(10, 0));
        QVERIFY(h.bar->keyControl()->press(6, 2));
        QVERIFY(!h.bar->keyControl()->press(3, 0));
        QCOMPARE(h.calls, (QStringList{"2/3", "6/11"}));
        // A new caption reaches the key and the bound menu item.
        h.bar->cCap(QStringLiteral("F10"), QStringLiteral("上書き"));
        QCOMPARE(k->caption("F", 10), QStringLiteral("F10 上書き"));
        QCOMPARE(h.menus["mnFile"][3]->text(), QStringLiteral("上書き"));
    }

    void keyboardReachesHost()
    {
        KeyHost h;
        h.resize(400, 300);
        h.show();
        QApplication::setActiveWindow(&h);
        // Keys are sent only once the window is active, as focus and shortcuts in Qt depend on it.
        QVERIFY(QTest::qWaitForWindowActive(&h));
        h.bar->cOn(&h, false);
        h.bar->cKey(QStringLiteral("F3"), 5, 1, QStringLiteral("a"));
        h.bar->cKey(QStringLiteral("C3"), 6, 2, QStringLiteral("b"));
        h.bar->cKey(QStringLiteral("F12"), 2, 4, QStringLiteral("c"));
        QTest::keyClick(&h, Qt::Key_F3);
        QTest::keyClick(&h, Qt::Key_F3, Qt::ControlModifier);
        QTest::keyClick(&h, Qt::Key_F12);
        // F7 has no binding and must not reach the host, which is why four key clicks give three
        // calls.
        QTest::keyClick(&h, Qt::Key_F7);
        QCOMPARE(h.calls, (QStringList{"5/1", "6/2", "2/4"}));
        // Holding Ctrl shows the Ctrl layer; releasing it the plain one.
        QTest::keyPress(&h, Qt::Key_Control);
        QCOMPARE(h.bar->keyControl()->layer(), QStringLiteral("C"));
        QCOMPARE(h.bar->keyControl()->button(3)->text(), QStringLiteral("C3 b"));
        QTest::keyRelease(&h, Qt::Key_Control);
        QCOMPARE(h.bar->keyControl()->layer(), QStringLiteral("F"));
        // A click on a key runs it too.
        h.bar->keyControl()->button(3)->click();
        // Ctrl has been released, so button 3 stands for F3 again and runs 5/1 rather than C3's
        // 6/2.
        QCOMPARE(h.calls.last(), QStringLiteral("5/1"));
        h.bar->cOff();
        QTest::keyClick(&h, Qt::Key_F3);
        // Still the three keys and the one click: after cOff the bar no longer listens to the
        // window.
        QCOMPARE(h.calls.size(), 4);
    }

    void enabledStates()
    {
        KeyHost h;
        h.bar->cOn(&h, false);
        h.bar->cKey(QStringLiteral("F2"), 5, 0, QStringLiteral("a"));
        h.bar->cKey(QStringLiteral("F3"), 5, 1, QStringLiteral("b"));
        // The text lists item indexes parted by a dot. Disabling items 0 and 1 of group 5 also
        // greys F2 and F3, which are bound to them.
        h.bar->SetEnb(5, QStringLiteral("0.1"), false, false);
        QVERIFY(!h.menus["mnSelc"][0]->isEnabled());
        QVERIFY(!h.bar->keyControl()->keyEnabled("F", 2));
        QVERIFY(!h.bar->keyControl()->keyEnabled("F", 3));
        // The action is changed behind the bar's back, so F3 follows only when SetEnbByMenu reads
        // the menu states again.
        h.menus["mnSelc"][1]->setEnabled(true);
        h.bar->SetEnbByMenu();
        QVERIFY(h.bar->keyControl()->keyEnabled("F", 3));
        QVERIFY(!h.bar->keyControl()->keyEnabled("F", 2));
        // A key name may come in lower case and with a trailing comma.
        h.bar->SetEnbKy(QStringLiteral("f2,"), true);
        QVERIFY(h.bar->keyControl()->keyEnabled("F", 2));
        h.bar->SetEnb(5, QStringLiteral("1"), false, true);
        QVERIFY(!h.menus["mnSelc"][1]->isVisible());
    }

    void panelAndProgress()
    {
        KeyHost h;
        // No message has been shown yet, which is told apart from icon 0.
        QCOMPARE(h.bar->statusIcon(), -1);
        h.bar->PanelTx(QStringLiteral("保存しました"), 4);
        QCOMPARE(h.bar->statusIcon(), 1);
        // Five blanks are added to each message; the shorter text below replaces the longer one
        // completely.
        QCOMPARE(h.bar->panel()->text(), QStringLiteral("保存しました     "));
        QCOMPARE(h.bar->panel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        h.bar->PanelTx(QStringLiteral("x"), 4);
        QCOMPARE(h.bar->panel()->text(), QStringLiteral("x     "));
        h.bar->PanelTx(QStringLiteral("y"), 0);
        QCOMPARE(h.bar->statusIcon(), 0);
        QCOMPARE(h.bar->panel()->palette().color(QPalette::WindowText), QColor(0, 128, 128));
        h.bar->PanelTx(QStringLiteral("z"), 1);
        QCOMPARE(h.bar->statusIcon(), 3);

        h.bar->resize(800, 26);
        h.bar->pbMax(10);
        QVERIFY(!h.bar->progressBar()->isHidden());
        // Bar and status panel share one place: a maximum above zero hides the panel's frame, and
        // pbMax(0) brings it back.
        QVERIFY(h.bar->panel()->parentWidget()->isHidden());
        h.bar->pbVAL(4);
        QCOMPARE(h.bar->progressBar()->value(), 4);
        QCOMPARE(h.bar->progressBar()->maximum(), 10);
        h.bar->pbMax(0);
        QVERIFY(h.bar->progressBar()->isHidden());
        QVERIFY(!h.bar->panel()->parentWidget()->isHidden());
    }

    void layout()
    {
        KeyHost h;
        h.bar->cOn(&h, false);
        h.bar->resize(800, 26); // 12000 x 390 twips: keys left, panel right
        h.bar->StSize();
        // At 15 twips to the pixel the keys take 8640 of the 12000 twips, 576 pixels, and the
        // panel the remaining 224.
        QCOMPARE(h.bar->keyControl()->geometry(), QRect(0, 0, 576, 26));
        QCOMPARE(h.bar->panel()->parentWidget()->geometry(), QRect(576, 0, 224, 26));
        h.bar->resize(800, 40); // 600 twips high: two rows
        h.bar->StSize();
        // With two rows the keys get the full width and 18 pixels of height, and the panel starts
        // right below them.
        QCOMPARE(h.bar->keyControl()->geometry(), QRect(0, 0, 800, 18));
        QCOMPARE(h.bar->panel()->parentWidget()->geometry().top(), 18);
        uFky grouped;
        grouped.cOn(&h, true);
        QCOMPARE(grouped.keyControl()->grouping(), QStringLiteral("4|4|4"));
        grouped.resize(800, 26);
        grouped.StSize();
        // The grouped bar shows no panel, so the keys fill its whole area.
        QVERIFY(grouped.panel()->parentWidget()->isHidden());
        QCOMPARE(grouped.keyControl()->geometry(), QRect(0, 0, 800, 26));
    }
};

QTEST_MAIN(TestUFky)
#include "test_ufky.moc"
