// The find and replace page on a bound engine (Japanese and ASCII text, case,
// backward and whole-document searches, replace-all that must end, formatted
// replace, undo), the width and case conversions, and the script entry dialog.
#include "TestSupport.h"
#include "core/UserTextFormat.h"
#include "platform/base/Prompt.h"
#include "platform/base/StrConv.h"
#include "editordlg/sbScrpt.h"
#include "editordlg/sbTxm.h"
#include "editordlg/sbTxmFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// A key to the focused control of the window; the window manager's close key
// reaches a window as a close request.
void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods)
{
    // A key sent by the test does not pass through the window manager, so the close request is
    // made directly.
    if (key == Qt::Key_F4 && mods == Qt::AltModifier) {
        window->close();
        return;
    }
    // Falls back to the window itself when no control has the focus.
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(to, key, mods);
}
} // namespace

// Drives the find page of the editor dialog against a text engine, pressing its buttons by object
// name and then checking the document text, the last hit position and the selection. For each
// test, init builds a new dialog and engine, binds them and fetches the page; open then loads a
// text and starts the page on it. Most tests never show the window, but the closing-key test runs
// it modally with timers. The last test covers the separate script entry dialog, whose single
// instance keeps its text between calls.
class TestFind : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    // Holds a plain pointer to the engine once bound, which decides the order in cleanup.
    std::unique_ptr<sbTxm> dlg;
    std::unique_ptr<ptext::TxEngine> eng;
    // Borrowed from the dialog and fetched again by each init; it must not be used after cleanup.
    sbTxmFind* page = nullptr;

    // The order matters: the selection must stand before FdIni, which copies it into the find
    // boxes, and the undo stacks are cleared so that undo can go back no further than this text.
    void open(const QString& text, bool replace, int selFrom = 0, int selLen = 0)
    {
        eng->setText(text);
        eng->setSelection(selFrom, selLen);
        eng->document()->clearUndoRedoStacks();
        page->FdIni(replace);
    }
    // Boxes 0, 1 and 2 hold the find text for find, replace and formatted replace; box 3 holds the
    // plain replacement.
    QComboBox* box(int i) { return page->findChild<QComboBox*>(QStringLiteral("cbFnd%1").arg(i)); }
    // The name must match an existing button, since the lookup result is used without a check.
    void click(const QString& name) { page->findChild<QAbstractButton*>(name)->click(); }
    // Changes the edit text only and adds no entry to the list, which historyIgnoresCase relies
    // on.
    void setBox(int i, const QString& t) { box(i)->setEditText(t); }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        // Resets the shared formats to their defaults, because the replacement pane takes its font
        // size from one of them.
        for (int i = 0; i < 8; ++i)
            gUsFmt[size_t(i)] = Frmt::DefFmt(i);
        dlg = std::make_unique<sbTxm>();
        eng = std::make_unique<ptext::TxEngine>();
        dlg->cOn(eng.get());
        page = qobject_cast<sbTxmFind*>(dlg->Page(QStringLiteral("FD")));
        QVERIFY(page);
    }
    void cleanup()
    {
        // The dialog goes first, while the engine it is bound to still exists.
        dlg.reset();
        eng.reset();
    }

    void openingTakesTheSelection()
    {
        open(QStringLiteral("日本語の文書"), false, 0, 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(box(i)->currentText(), QStringLiteral("日本語"));
        // The selection counts as the last hit, so its start is reported as the position.
        QCOMPARE(page->lastPos(), 0);
        // Nothing selected: the boxes keep their texts.
        open(QStringLiteral("other"), true);
        QCOMPARE(box(1)->currentText(), QStringLiteral("日本語"));
        // Opening for replace brings the second tab to the front.
        QCOMPARE(page->findChild<QTabWidget*>(QStringLiteral("srTab"))->currentIndex(), 1);
    }

    void findButtons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("matchCase");
        // Each digit is one press: 0 searches from the start, 2 goes to the next hit, 1 goes back.
        // The string needs as many digits as there are positions.
        QTest::addColumn<QString>("buttons"); // ssCom indexes pressed in turn
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("from start, next") << "abc ABC abc"
                                          << "abc" << false << "022" << QList<int>{0, 4, 8};
        // With case kept, "abc" at 0 is passed over and "ABC" at 4 found; the next press finds
        // nothing and gives -1.
        QTest::newRow("case") << "abc ABC abc"
                              << "ABC" << true << "02" << QList<int>{4, -1};
        // Ignoring case does not make katakana equal hiragana: the middle pair at 2 is skipped and
        // the second hit is at 4.
        QTest::newRow("japanese") << "かなカナかな"
                                  << "かな" << false << "02" << QList<int>{0, 4};
        // A backward search from the start misses and does not wrap round to the end.
        QTest::newRow("backward from start misses") << "abc abc"
                                                    << "abc" << false << "1" << QList<int>{-1};
        // Three presses walk to 0, 4 and 8, then the backward press returns to 4.
        QTest::newRow("backward after next") << "abc abc abc"
                                             << "abc" << false << "0221" << QList<int>{0, 4, 8, 4};
    }

    void findButtons()
    {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(bool, matchCase);
        QFETCH(QString, buttons);
        QFETCH(QList<int>, positions);
        open(text, false);
        setBox(0, what);
        page->findChild<QCheckBox*>(QStringLiteral("chMatch0"))->setChecked(matchCase);
        for (int k = 0; k < buttons.size(); ++k) {
            click(QStringLiteral("ssCom") + buttons[k]);
            QCOMPARE(page->lastPos(), positions[k]);
            // On a hit the found text must also be selected. The comparison ignores case because a
            // hit may be spelled differently from the find text.
            if (positions[k] >= 0)
                QCOMPARE(eng->selText().compare(what, Qt::CaseInsensitive), 0);
        }
    }

    void replaceOneByOne()
    {
        // Selected on opening: the first press replaces at once, then finds the next.
        open(QStringLiteral("犬と犬と猫"), true, 0, 1);
        setBox(3, QStringLiteral("狼"));
        // Replaces the first dog and moves to the second at offset 2. The next press replaces that
        // one too and finds no more, so the position becomes -1.
        click(QStringLiteral("ssRep0"));
        QCOMPARE(eng->text(), QStringLiteral("狼と犬と猫"));
        QCOMPARE(page->lastPos(), 2);
        click(QStringLiteral("ssRep0"));
        QCOMPARE(eng->text(), QStringLiteral("狼と狼と猫"));
        QCOMPARE(page->lastPos(), -1);
        // A selection that differs from the find text is only searched past.
        open(QStringLiteral("xa ya"), true, 0, 1);
        setBox(1, QStringLiteral("a"));
        setBox(3, QStringLiteral("b"));
        click(QStringLiteral("ssRep0"));
        QCOMPARE(eng->text(), QStringLiteral("xa ya"));
        QCOMPARE(page->lastPos(), 1);
        // With case ignored the differently cased hit is replaced on the next press.
        open(QStringLiteral("x Ab ab"), true);
        setBox(1, QStringLiteral("ab"));
        setBox(3, QStringLiteral("cd"));
        // This button only moves to the next hit, "Ab" at 2, and leaves the text alone. The press
        // after it replaces that hit and keeps the later "ab".
        click(QStringLiteral("ssRep2"));
        QCOMPARE(page->lastPos(), 2);
        click(QStringLiteral("ssRep0"));
        QCOMPARE(eng->text(), QStringLiteral("x cd ab"));
    }

    void replaceAllEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("repl");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("result");
        // The replacement contains the find text, so the search has to go on behind what was
        // inserted: two hits give "aa b aa", and the new letters are not searched again.
        QTest::newRow("grows") << "a b a"
                               << "a"
                               << "aa" << false << "aa b aa";
        QTest::newRow("empty find") << "a b a"
                                    << ""
                                    << "x" << false << "a b a";
        QTest::newRow("to empty") << "a-b-c"
                                  << "-"
                                  << "" << false << "abc";
        QTest::newRow("case ignored") << "Aa aA"
                                      << "aa"
                                      << "z" << false << "z z";
        // With case kept only the second word is a hit; the row before it shows both replaced.
        QTest::newRow("case kept") << "Aa aa"
                                   << "aa"
                                   << "z" << true << "Aa z";
        QTest::newRow("japanese") << "ねこ、ねこ。"
                                  << "ねこ"
                                  << "ネコネコ" << false << "ネコネコ、ネコネコ。";
    }

    void replaceAllEnds()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, repl);
        QFETCH(bool, matchCase);
        QFETCH(QString, result);
        open(text, true);
        setBox(1, find);
        setBox(3, repl);
        page->findChild<QCheckBox*>(QStringLiteral("chMatch1"))->setChecked(matchCase);
        click(QStringLiteral("ssRep1"));
        QCOMPARE(eng->text(), result);
        QCOMPARE(page->lastPos(), -1);
        auto* undo = page->findChild<QToolButton*>(QStringLiteral("ssUndo0"));
        // The stacks were cleared on opening, so undo is available only if the replacement changed
        // something; with an empty find text it stays off.
        QCOMPARE(undo->isEnabled(), result != text);
        // The undo button steps back until the text is as it was.
        for (int n = 0; n < 20 && eng->text() != text && undo->isEnabled(); ++n)
            undo->click();
        QCOMPARE(eng->text(), text);
    }

    // An empty find box finds nothing to replace: the caret's place gets nothing.
    void emptyFindReplacesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("replace") << "ssRep0";
        QTest::newRow("replace all") << "ssRep1";
        QTest::newRow("replace with format") << "ssRpf0";
        QTest::newRow("replace all with format") << "ssRpf1";
    }
    void emptyFindReplacesNothing()
    {
        QFETCH(QString, button);
        // The caret stands at 3 with nothing selected, where a replacement by mistake would show
        // up as "abcXYZ def".
        open(QStringLiteral("abc def"), true, 3, 0);
        setBox(1, QString());
        // Plain and formatted replace read different find boxes and replacements, so both find
        // boxes are emptied and both replacements filled; each row then tests its own button.
        setBox(2, QString());
        setBox(3, QStringLiteral("XYZ"));
        page->replacementPane()->setText(QStringLiteral("XYZ"));
        click(button);
        QCOMPARE(eng->text(), QStringLiteral("abc def"));
    }

    // Escape and the window manager's close key close the window as its close
    // box does (the window really shows: no scripted answer).
    void keysCloseTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("close key") << int(Qt::Key_F4) << int(Qt::AltModifier);
    }
    void keysCloseTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        // Repeated for each of the three tabs, since the focused control that receives the key
        // differs between them.
        for (int tab = 0; tab < 3; ++tab) {
            bool pressed = false, stuck = false;
            QTimer press;
            press.setInterval(50);
            // Polls every 50 ms until a modal window is visible, then sends the key once. The
            // timers and flags live for one pass of the loop, so no callback outlasts the locals
            // it refers to.
            connect(&press, &QTimer::timeout, this, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (pressed || !w || !w->isVisible())
                    return;
                pressed = true;
                pressKey(w, Qt::Key(key), Qt::KeyboardModifiers(mods));
            });
            // Bounded: a window the keys cannot close fails the test, it never hangs it.
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, this, [&] {
                if (QWidget* w = QApplication::activeModalWidget()) {
                    stuck = true;
                    // Hiding a modal dialog ends its event loop, so Act returns and the test can
                    // report the failure.
                    w->hide();
                }
            });
            QTimer pick;
            pick.setSingleShot(true);
            connect(&pick, &QTimer::timeout, this, [&] {
                if (auto* t = dlg->findChild<QTabWidget*>(QStringLiteral("srTab")))
                    t->setCurrentIndex(tab);
            });
            press.start();
            guard.start(TestSupport::kEventBoundMs);
            // Fires as soon as the dialog's event loop runs, so the tab is chosen before the first
            // 50 ms poll sends the key.
            pick.start(0);
            Prompt::Script::Enable(false);
            QString sJb = QStringLiteral("FD"), sAns;
            dlg->Act(sJb, sAns);
            // Scripted answers are switched on again before the checks, because a failed check
            // leaves the function and later tests need them.
            Prompt::Script::Enable(true);
            QVERIFY2(pressed, "the window never showed");
            QVERIFY2(!stuck, qPrintable(QStringLiteral("still open on tab %1").arg(tab)));
            QVERIFY(!dlg->isVisible());
        }
    }

    void formattedReplace()
    {
        open(QStringLiteral("one two one"), false);
        setBox(2, QStringLiteral("one"));
        ptext::TxEngine* pane = page->replacementPane();
        QCOMPARE(pane->text(), QString());
        // The empty pane starts with the size of the user format at index 3.
        QCOMPARE(pane->fontSize(), double(gUsFmt[3].size));
        pane->setSelText(QStringLiteral("壱"));
        // A length of -1 selects to the end, so the bold and colour below apply to the whole
        // replacement; the selection is collapsed afterwards.
        pane->setSelection(0, -1);
        pane->setBold(true);
        pane->setTextColor(0x0000FF);
        pane->setSelection(0, 0);
        click(QStringLiteral("ssRpf1"));
        QCOMPARE(eng->text(), QStringLiteral("壱 two 壱"));
        // Three letters became one character, so the result is "壱" at 0, "two" at 2 to 4 and "壱"
        // at 6.
        for (int pos : {0, 6}) {
            eng->setSelection(pos, 1);
            QVERIFY(eng->bold());
            QCOMPARE(eng->textColor(), 0x0000FF);
        }
        // The word between the hits must not take on the replacement's format.
        eng->setSelection(2, 3);
        QVERIFY(!eng->bold());
    }

    void historyIgnoresCase()
    {
        open(QStringLiteral("x"), false);
        for (const char* t : {"Word", "word", "other"}) {
            setBox(0, QString::fromLatin1(t));
            click(QStringLiteral("ssCom2"));
        }
        // "word" adds no second entry and the first spelling stays. The latest search comes first,
        // and searches are remembered although the document "x" contains none of them.
        QCOMPARE(box(0)->count(), 2);
        QCOMPARE(box(0)->itemText(0), QStringLiteral("other"));
        QCOMPARE(box(0)->itemText(1), QStringLiteral("Word"));
    }

    void conversions_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A half-width kana and its separate voiced mark join into one wide character, and the
        // space and digits widen as well.
        QTest::newRow("wide") << 0 << "abc ｶﾞｷﾞ12"
                              << "ａｂｃ　ガギ１２";
        // The other way round, hiragana becomes half-width katakana and a voiced character splits
        // into two.
        QTest::newRow("narrow") << 1 << "ひらがなガ ＡＢ"
                                << "ﾋﾗｶﾞﾅｶﾞ AB";
        QTest::newRow("upper") << 2 << "abcÄ"
                               << "ABCÄ";
        QTest::newRow("lower") << 3 << "ABC"
                               << "abc";
        QTest::newRow("proper") << 4 << "aBC dEF"
                                << "Abc Def";
    }

    void conversions()
    {
        QFETCH(int, button);
        QFETCH(QString, in);
        QFETCH(QString, out);
        open(QStringLiteral("x"), true);
        setBox(1, in);
        // The conversion reads the find text in box 1 and writes its result to the replacement in
        // box 3.
        click(QStringLiteral("cmStrCnv%1").arg(button));
        QCOMPARE(box(3)->currentText(), out);
    }

    // ---- script entry ------------------------------------------------------------------------

    void scriptEntryKeepsItsText()
    {
        // Prepares the answer for the next Act call. A null type leaves the text box as it is, and
        // a negative button closes the window instead of pressing OK (0) or Cancel (1).
        auto answer = [](const QString& type, int button) {
            Prompt::Script::Dialog([type, button](QDialog* d) {
                auto* s = qobject_cast<sbScrpt*>(d);
                if (!type.isNull())
                    s->textBox()->setPlainText(type);
                if (button < 0) {
                    d->close();
                    return int(QDialog::Rejected);
                }
                s->button(button)->click();
                return d->result();
            });
        };
        // Starts with a text so that the first Cancel proves the argument is emptied, and that the
        // text passed in never reaches the box.
        QString s = QStringLiteral("not shown");
        answer(QString(), 1);
        sbScrpt::Act(s);
        QCOMPARE(s, QString());
        QCOMPARE(sbScrpt::instance()->textBox()->toPlainText(), QString());
        answer(QStringLiteral("alert(1);"), 0);
        sbScrpt::Act(s);
        QCOMPARE(s, QStringLiteral("alert(1);"));
        // Cancel returns an empty string but the typed text stays in the box, so the OK that
        // follows without typing returns "var a;".
        answer(QStringLiteral("var a;"), 1);
        sbScrpt::Act(s);
        QCOMPARE(s, QString());
        QCOMPARE(sbScrpt::instance()->textBox()->toPlainText(), QStringLiteral("var a;"));
        answer(QString(), 0);
        sbScrpt::Act(s);
        QCOMPARE(s, QStringLiteral("var a;"));
        // The close box unloads the dialog: its text goes.
        answer(QString(), -1);
        sbScrpt::Act(s);
        QCOMPARE(s, QString());
        // A deferred delete waits for an event loop, so it is forced here. The next instance call
        // must then give a new dialog with an empty box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(sbScrpt::instance()->textBox()->toPlainText(), QString());
        // Drops the instance created by the check above, so none is left behind.
        sbScrpt::release();
    }
};

QTEST_MAIN(TestFind)
#include "test_find.moc"
