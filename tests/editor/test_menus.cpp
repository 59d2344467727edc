// The editor's own text menu: which items are enabled and shown in each
// situation of the caret, and items whose command is not built stay disabled.
#include "EditorHost.h"
#include "TestSupport.h"
#include "platform/base/Prompt.h"

#include <QAction>
#include <QtTest>

namespace {
// Turns the array names in the test rows into menu arrays. Every name used in a row must be listed
// here, because value() returns a default Arr for an unknown one instead of failing.
const QHash<QString, sbTxm::Arr>& arrays()
{
    static const QHash<QString, sbTxm::Arr> a = {{"mnEdit", sbTxm::mnEdit},   {"mnPast", sbTxm::mnPast},
                                                 {"mnLocal", sbTxm::mnLocal}, {"mnInsDc", sbTxm::mnInsDc},
                                                 {"mnChart", sbTxm::mnChart}, {"mnSelc", sbTxm::mnSelc},
                                                 {"mnTbl", sbTxm::mnTbl},     {"mnTins", sbTxm::mnTins},
                                                 {"mnTdel", sbTxm::mnTdel},   {"mnUser", sbTxm::mnUser}};
    return a;
}
} // namespace

// Each row puts the caret into one situation, opens the text menu with a simulated right click,
// and compares the listed items with their expected state.
class TestMenus : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
        // Scripted answers and the popup hook are static, so they would otherwise carry over from
        // one row to the next.
        Prompt::Script::Clear();
        sbTxm::PopupScript = nullptr;
    }

    void statesBySituation_data()
    {
        QTest::addColumn<QString>("situation");
        // "array index state": state 1/0 enabled or not, v1/v0 shown or hidden.
        QTest::addColumn<QStringList>("expected");
        // Shared by the empty page, selection and text frame rows. Not all of these are disabled:
        // mnEdit 15, mnInsDc 1 and mnUser 7 are expected enabled.
        const QStringList unbuilt = {"mnEdit 15 1", "mnChart 0 0", "mnChart 1 0",
                                     "mnLocal 9 0", "mnInsDc 1 1", "mnUser 7 1"};
        QTest::newRow("empty page") << "empty" << unbuilt + QStringList{"mnLocal 5 1",  "mnLocal 27 1", "mnEdit 3 0",
                                                                        "mnEdit 8 0",   "mnEdit 12 0",  "mnLocal 1 1",
                                                                        "mnLocal 11 1", "mnTbl 0 1",    "mnTbl 2 0",
                                                                        "mnTbl 3 0"};
        // mnEdit 3, 8 and 12 are the counterpart of the empty page row: disabled there, enabled
        // once text is selected.
        QTest::newRow("selected text") << "selection"
                                       << unbuilt + QStringList{"mnEdit 3 1",  "mnEdit 4 1",   "mnEdit 8 1",
                                                                "mnEdit 12 1", "mnLocal 14 1", "mnLocal 15 v0",
                                                                "mnSelc 17 1"};
        QTest::newRow("in a table") << "table" << QStringList{"mnTbl 0 1",  "mnTins 2 1", "mnTins 5 1", "mnTbl 2 1",
                                                              "mnTdel 1 1", "mnTbl 3 1",  "mnTbl 4 1",  "mnLocal 1 1"};
        // mnLocal 1 and 5 are enabled on an empty page but must be disabled inside a frame.
        QTest::newRow("in a text frame") << "frame"
                                         << unbuilt + QStringList{"mnLocal 0 0",  "mnLocal 1 0", "mnLocal 5 0",
                                                                  "mnLocal 25 0", "mnSelc 17 0", "mnTbl 3 0",
                                                                  "mnLocal 11 1"};
        // Here visibility matters too: mnLocal 15 is shown on a tag and hidden for plain selected
        // text.
        QTest::newRow("on a tag") << "tag"
                                  << QStringList{"mnLocal 11 0",  "mnLocal 14 0",  "mnLocal 19 0",  "mnLocal 15 v1",
                                                 "mnLocal 16 v1", "mnLocal 12 v0", "mnLocal 20 v0", "mnLocal 1 1"};
    }
    void statesBySituation()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, expected);
        auto h = hostWithPage(situation == "empty" ? QString() : QStringLiteral("some text"));
        ptext::TxEngine& e = *h->ed->engine();
        if (situation == "selection") {
            e.setSelection(0, 4);
        } else if (situation == "table") {
            e.setSelection(e.textLength(), 0);
            QVERIFY(e.insertTable(2, 2));
            const int t = e.tableIds().first();
            // cellStart counts one higher than setSelection does, so one is taken off to put the
            // caret at the start of the first cell.
            e.setSelection(e.cellStart(t, 1, 1) - 1, 0);
        } else if (situation == "frame") {
            e.setSelection(e.textLength(), 0);
            // insertFrame returns the new frame's id. Activating it moves the caret out of the
            // main text, which is what makes this situation.
            e.activateFrame(e.insertFrame(-1, 1, 0, 0, 2000, 1000, 3, 100, 100, 100, 100));
        } else if (situation == "tag") {
            // The field covers the four characters "some", so the caret at position 1 stands
            // inside it and not at its edge.
            e.setSelection(0, 4);
            const int f = e.insertField(QStringLiteral("some"));
            e.setFieldData(f, QStringLiteral("TG_1002"));
            e.setSelection(1, 0);
        }
        // The states are read only after this signal, so they are those the menu has for the
        // current caret.
        emit h->ed->view()->mouseDown(2, 0, 10, 10); // the right button opens the text menu
        for (const QString& row : expected) {
            // "mnLocal 15 v0" splits into array, index and state: the "v" selects isVisible()
            // instead of isEnabled(), and the final 0 means the item must be hidden.
            const QStringList p = row.split(' ');
            QAction* a = h->ed->menuHost()->item(arrays().value(p[0]), p[1].toInt());
            // Stops on an item that does not exist before it is used, and names the row, since one
            // test run checks many.
            QVERIFY2(a, qPrintable(row));
            const bool got = p[2].startsWith('v') ? a->isVisible() : a->isEnabled();
            QVERIFY2(got == p[2].endsWith('1'), qPrintable(row));
        }
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
