// The editor as the user meets it: real key events on the view (Enter, Shift+Enter,
// Delete and arrows around headings and body text), the title box's Enter, links
// followed on a click, tooltip fields, paste by kind, the
// reformat and indent commands, and the table commands on a 3x3 table.
#include "editordlg/TxCmd.h"
#include "EditorHost.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "platform/base/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>

using ptext::TxAttr::IndentLeft;

namespace {
// Character 10 ends a paragraph in the engine's text and character 11 breaks a line inside one.
// Each takes one position, so the offsets in the tests count them: in "ab", kPara, "cd" the letter
// c stands at 3.
const QString kPara(QChar(10));
const QString kLine(QChar(11));
} // namespace

// QtTest calls init() before each test function and again before each row of its _data table, so
// no row sees the page, the globals or the home folder of the row before. The tests act through
// the real view or rtAct() and then read the engine, the host's signal log and the edited flag.
class TestEvents : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // The whole text gets format 3, the caret goes to 0, and the edited flag and the log are
    // cleared last, so what a test finds there comes from its own steps.
    static std::unique_ptr<EditorHost> host(const QString& text) { return hostWithBodyPage(text); }

    // Gives the characters [from, from + len) the look of user text format k.
    static void look(ptext::TxEngine& e, int from, int len, int k)
    {
        // applyFormat() works on the selection, so the range is selected first. Afterwards the
        // caret stands at from with nothing selected, and a caller that needs another caret must
        // set it after this call.
        e.setSelection(from, len);
        applyFormat(e, k);
        e.setSelection(from, 0);
    }

private slots:
    void init()
    {
        // The folder is held in a member because gUsrFd and gWkFd point into it until the test
        // ends; a local object would be gone before the test body runs.
        home = TestSupport::freshHome();
        // Must come before any host() call: applyFormat() reads gUsFmt, which this sets back to
        // the default formats.
        resetEditorGlobals(home->path());
        // These switches are globals that outlive a test. Clearing them here lets a test turn one
        // on without having to turn it off again, even when it stops early at a failed check.
        gUsDtp = false;
        gUsEnt = false;
    }

    // ---- keys ------------------------------------------------------------------------------

    void enterKey_data()
    {
        QTest::addColumn<int>("sty"); // look of the line
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("mods"); // Qt::KeyboardModifiers
        QTest::addColumn<bool>("ent"); // gUsEnt
        QTest::addColumn<QString>("text"); // text afterwards
        QTest::addColumn<int>("caretAfter");
        // The sty and styAfter numbers are indexes into gUsFmt; 3 is the look of body text, while
        // 0 serves as a heading here.
        QTest::addColumn<int>("styAfter"); // the look at the caret afterwards
        const int shift = int(Qt::ShiftModifier);
        // Enter at the end of a heading starts a body paragraph: the mark goes in at 5, the caret
        // lands on 6 and the look changes from 0 to 3. The next row expects the same with gUsEnt
        // on, so that switch does not touch headings.
        QTest::newRow("heading end") << 0 << 5 << 0 << false << QString("Title" + kPara) << 6 << 3;
        QTest::newRow("heading end, Enter=br") << 0 << 5 << 0 << true << QString("Title" + kPara) << 6 << 3;
        // Inside a heading Enter only splits it: caret 2 gives "Ti", the mark and "tle", the caret
        // moves to 3, and the second half keeps look 0.
        QTest::newRow("heading middle") << 0 << 2 << 0 << false << QString("Ti" + kPara + "tle") << 3 << 0;
        QTest::newRow("heading, Shift: engine") << 0 << 5 << shift << false << QString("Title" + kLine) << 6 << 0;
        // With gUsEnt on, plain Enter in body text gives a line break and Shift+Enter the
        // paragraph, the reverse of the usual keys. The supplement row shows that look 5 follows
        // the same rule and is kept.
        QTest::newRow("body, Enter=br") << 3 << 5 << 0 << true << QString("Title" + kLine) << 6 << 3;
        QTest::newRow("body, Shift, Enter=br") << 3 << 5 << shift << true << QString("Title" + kPara) << 6 << 3;
        QTest::newRow("body, switch off") << 3 << 5 << 0 << false << QString("Title" + kPara) << 6 << 3;
        QTest::newRow("supplement, Enter=br") << 5 << 5 << 0 << true << QString("Title" + kLine) << 6 << 5;
        QTest::newRow("Ctrl: engine") << 0 << 5 << int(Qt::ControlModifier) << true << QStringLiteral("Title") << 5
                                      << 0;
    }

    void enterKey()
    {
        QFETCH(int, sty);
        QFETCH(int, caret);
        QFETCH(int, mods);
        QFETCH(bool, ent);
        QFETCH(QString, text);
        QFETCH(int, caretAfter);
        QFETCH(int, styAfter);
        gUsEnt = ent;
        auto h = host(QStringLiteral("Title"));
        ptext::TxEngine& e = *h->ed->engine();
        look(e, 0, 5, sty);
        e.setSelection(caret, 0);
        // look() has edited the page since host() cleared the flag. Without clearing it again, the
        // last check could not tell the key's change from the preparation.
        h->ed->bDcEdt(false);
        QTest::keyClick(h->ed->view(), Qt::Key_Return, Qt::KeyboardModifiers(mods));
        QCOMPARE(e.text(), text);
        QCOMPARE(e.selStart(), caretAfter);
        // The size is read from the engine and the format number from the editor, so a caret with
        // the right size but not recognised as that format still fails.
        QCOMPARE(e.fontSize(), double(gUsFmt[size_t(styAfter)].size));
        QCOMPARE(h->ed->iStyAt(), styAfter);
        // The expected flag follows from the expected text: only the Ctrl row leaves "Title" as it
        // was, so only there must the page stay unedited.
        QCOMPARE(h->ed->bDcEdt(), text != QLatin1String("Title"));
    }

    void deleteKeepsParagraphEnd_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("len");
        QTest::addColumn<QString>("text");
        // The text is "ab", a mark at 2, then "cd". A selection of 0 to 3 includes the mark, yet
        // Delete takes only the two letters, so the result equals that of the row selecting 0 to
        // 2. Only a mark selected by itself is deleted, which joins the lines to "abcd".
        QTest::newRow("range and end") << 0 << 3 << QString(kPara + "cd");
        QTest::newRow("end alone") << 2 << 1 << QStringLiteral("abcd");
        QTest::newRow("range") << 0 << 2 << QString(kPara + "cd");
    }

    void deleteKeepsParagraphEnd()
    {
        QFETCH(int, from);
        QFETCH(int, len);
        QFETCH(QString, text);
        auto h = host("ab" + kPara + "cd");
        h->ed->engine()->setSelection(from, len);
        QTest::keyClick(h->ed->view(), Qt::Key_Delete);
        QCOMPARE(h->ed->engine()->text(), text);
    }

    void arrowOntoEmptyLineAfterHeading_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("before"); // look of the line above the empty one
        QTest::addColumn<bool>("body");
        // In "Title", mark, mark, "x" the heading's mark is at 5, the empty line at 6 and the x at
        // 7. Up from 7 and Down from 0 must therefore both end on 6, once below look 0 and once
        // below look 1.
        QTest::newRow("up, heading") << int(Qt::Key_Up) << 7 << 0 << true;
        QTest::newRow("down, heading") << int(Qt::Key_Down) << 0 << 1 << true;
    }

    void arrowOntoEmptyLineAfterHeading()
    {
        QFETCH(int, key);
        QFETCH(int, caret);
        QFETCH(int, before);
        QFETCH(bool, body);
        auto h = host("Title" + kPara + kPara + "x");
        ptext::TxEngine& e = *h->ed->engine();
        look(e, 0, 6, before);
        e.setSelection(5, 1);
        applyFormat(e, 0); // the empty line has a heading's look
        e.setSelection(caret, 0);
        // The arrow key moves the view's own text cursor, so that cursor is set to the engine's
        // position before the key is sent.
        h->ed->view()->setTextCursor(e.cursor());
        QTest::keyClick(h->ed->view(), Qt::Key(key));
        QCOMPARE(e.selStart(), 6);
        // Compares two truths: whether the caret now has the size of format 3, and whether the row
        // expects it. The empty line was given a heading's look above, so the size can only match
        // if the arrow key changed it.
        QCOMPARE(e.fontSize() == gUsFmt[3].size, body);
        QCOMPARE(e.text(), "Title" + kPara + kPara + "x");
    }

    void titleEnterStartsThePage()
    {
        // Set before the host is made, so the editor runs with the switch on from the start;
        // init() clears it for the next test.
        gUsDtp = true;
        auto h = host(QString());
        h->ed->titleBox()->setText(QStringLiteral("見出しです"));
        QTest::keyClick(h->ed->titleBox(), Qt::Key_Return);
        ptext::TxEngine& e = *h->ed->engine();
        QVERIFY(e.text().startsWith(QStringLiteral("見出しです")));
        // Position 1 lies inside the copied title, so the size and indent read next belong to the
        // title's paragraph and not to what follows it.
        e.setSelection(1, 0);
        QCOMPARE(e.fontSize(), double(gUsFmt[0].size));
        QCOMPARE(e.attr(IndentLeft), int(gUsFmt[0].attr[5]));
        // With text in the page the title stays where it is.
        auto g = host(QStringLiteral("本文"));
        g->ed->titleBox()->setText(QStringLiteral("別"));
        QTest::keyClick(g->ed->titleBox(), Qt::Key_Return);
        QCOMPARE(g->ed->engine()->text(), QStringLiteral("本文"));
    }

    // ---- links and mouse -------------------------------------------------------------------

    void fieldClickFollowsLinks()
    {
        auto h = host(QString());
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelText(QStringLiteral("go "));
        // The caption has a blank on each side on purpose: the signal is expected to carry it
        // trimmed.
        const int lk = e.insertField(QStringLiteral(" 先へ "));
        e.setFieldData(lk, QStringLiteral("http://example.com/"));
        // Type 1 is a link whose data is the target itself. Type 2 fields are told apart by the
        // start of their data: TG_ for a page tag, TP_ for a tooltip.
        e.setFieldType(lk, 1);
        // Moves the caret behind the link, so the next field is placed after it and not inside it.
        e.setSelection(e.textLength(), 0);
        const int tg = e.insertField(QStringLiteral("頁"));
        // Two numbers follow the prefix, and the signal must carry the last one, 34.
        e.setFieldData(tg, QStringLiteral("TG_12_34"));
        e.setFieldType(tg, 2);
        const int tp = e.insertField(QStringLiteral("ヒント"));
        e.setFieldData(tp, QStringLiteral("TP_説明"));
        e.setFieldType(tp, 2);
        // Calling the view's members by name with a field id tests how the editor handles a click
        // without depending on where the field is drawn. The tests with a shown window cover the
        // mouse position.
        QMetaObject::invokeMethod(h->ed->view(), "fieldClicked", Q_ARG(int, lk));
        QMetaObject::invokeMethod(h->ed->view(), "fieldClicked", Q_ARG(int, tg));
        QMetaObject::invokeMethod(h->ed->view(), "fieldClicked", Q_ARG(int, tp));
        h->log = h->log.filter(QStringLiteral("eClckLink"));
        // Three fields were clicked but two entries are expected: a click on a tooltip field sends
        // no eClckLink.
        QCOMPARE(h->log,
                 (QStringList{QStringLiteral("eClckLink:LK:先へ:http://example.com/"),
                              QStringLiteral("eClckLink:TG:頁:34")}));
        // A double click on the tag without a database names the page by its number.
        h->log.clear();
        // doubleClicked carries no field id, so the caret has to stand on the tag for the editor
        // to find it.
        e.setSelection(e.fieldStart(tg), 0);
        QMetaObject::invokeMethod(h->ed->view(), "doubleClicked");
        h->log = h->log.filter(QStringLiteral("eClckLink"));
        QCOMPARE(h->log, QStringList{QStringLiteral("eClckLink:TG:34:34")});
        // Hovering the tooltip shows its text; the second move hides it.
        QWidget* tip = h->ed->findChild<QWidget*>(QStringLiteral("pnTip"));
        QMetaObject::invokeMethod(h->ed->view(), "fieldHover", Q_ARG(int, tp));
        QCOMPARE(h->ed->findChild<QLabel*>(QStringLiteral("pnTip"))->text(), QStringLiteral(" 説明 "));
        // The host is never shown in this test, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the tip would be seen if the host were.
        QVERIFY(tip->isVisibleTo(h.get()));
        for (int i = 0; i < 2; ++i)
            QMetaObject::invokeMethod(h->ed->view(), "mouseMove", Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(double, 0),
                                      Q_ARG(double, 0));
        QVERIFY(!tip->isVisibleTo(h.get()));
    }

    // A click on a tag opens its page through the host; the same click must not
    // go on into the page it opened (no automatic style, no change).
    void followingATagKeepsThePageItOpens()
    {
        gUsDtp = true;
        auto h = host(QStringLiteral("see "));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(4, 0);
        const int tg = e.insertField(QStringLiteral("使い方"));
        e.setFieldData(tg, QStringLiteral("TG_1002"));
        e.setFieldType(tg, 2);
        const QByteArray next = pageData(QStringLiteral("使い方\nページを選ぶ"));
        QByteArray opened;
        // This runs while the mouse click is still being handled. It swaps the page as a main
        // window would and takes a snapshot at once, before the rest of the click can reach the
        // new page. The host as context object ends the connection with it, which matters as the
        // lambda refers to locals.
        connect(h->ed, &uTxm::eClckLink, h.get(), [&] {
            h->ed->rtAct(TxCmd::New);
            bool ok = false;
            h->ed->SetData(next, ok);
            opened = e.save(ptext::FmtSnapshot);
        });
        h->resize(600, 400);
        h->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        // The caret is put on the tag so that cursorRect() gives a point to click; the pending
        // events are then handled before that point is read.
        e.setSelection(e.fieldStart(tg), 0);
        QApplication::processEvents();
        QTest::mouseClick(h->ed->view()->viewport(), Qt::LeftButton, {}, h->ed->view()->cursorRect().center());
        // An empty snapshot would mean the click missed the tag and no page was opened.
        QVERIFY(!opened.isEmpty());
        // Comparing whole snapshots catches a changed look as well as changed text.
        QVERIFY(e.save(ptext::FmtSnapshot) == opened);
        QVERIFY(!h->ed->bDcEdt());
    }

    // A real click opens a link that ends the page only on the link's own text:
    // a click into the empty part below the text or right of the line opens nothing.
    void clickOpensALinkOnlyOnItsText_data()
    {
        // An index into the points array of the test: 0 is on the link, 1 below the text, 2 right
        // of the line's end.
        QTest::addColumn<int>("spot");
        QTest::addColumn<int>("opened");
        QTest::newRow("on the link") << 0 << 1;
        QTest::newRow("below the text") << 1 << 0;
        QTest::newRow("right of the line's end") << 2 << 0;
    }
    void clickOpensALinkOnlyOnItsText()
    {
        QFETCH(int, spot);
        QFETCH(int, opened);
        auto h = host(QStringLiteral("first line") + kPara + QStringLiteral("see "));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(e.textLength(), 0);
        const int lk = e.insertField(QStringLiteral("example.org"));
        e.setFieldData(lk, QStringLiteral("http://example.org/"));
        e.setFieldType(lk, 1);
        h->resize(600, 400);
        h->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        ptext::TxView* view = h->ed->view();
        // Three characters into the caption, so the point lies well inside the link and not on its
        // edge.
        e.setSelection(e.fieldStart(lk) + 3, 0);
        const QPoint onLink = view->cursorRect().center();
        e.setSelection(e.textLength(), 0);
        const QRect end = view->cursorRect();
        // The second point keeps the link's x but lies 20 pixels above the bottom of the viewport;
        // the third is on the link's line, 80 pixels past its end. For both, the nearest text
        // position may still belong to the link, which is the case under test.
        const QPoint points[] = {onLink, QPoint(onLink.x(), view->viewport()->height() - 20),
                                 QPoint(end.right() + 80, end.center().y())};
        const QPoint at = points[spot];
        // A click outside the viewport would open nothing either, and the rows expecting 0 would
        // then pass without testing anything.
        QVERIFY(view->viewport()->rect().contains(at));
        h->log.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(h->log.filter(QStringLiteral("eClckLink")).size(), opened);
    }

    // The tooltip panel goes with its page: a page loaded, a new page begun.
    void tooltipGoesWithItsPage_data()
    {
        QTest::addColumn<bool>("newPage");
        QTest::newRow("another page loaded") << false;
        QTest::newRow("a new page begun") << true;
    }
    void tooltipGoesWithItsPage()
    {
        QFETCH(bool, newPage);
        auto h = host(QStringLiteral("go "));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(3, 0);
        const int tp = e.insertField(QStringLiteral("ヒント"));
        e.setFieldData(tp, QStringLiteral("TP_説明"));
        e.setFieldType(tp, 2);
        h->resize(600, 400);
        h->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        QMetaObject::invokeMethod(h->ed->view(), "fieldHover", Q_ARG(int, tp));
        QWidget* tip = h->ed->findChild<QWidget*>(QStringLiteral("pnTip"));
        QVERIFY(tip->isVisible());
        // Inserting the field edited the page; clearing the flag lets the new page begin from an
        // unedited one.
        h->ed->bDcEdt(false);
        h->ed->rtAct(TxCmd::New);
        // Both rows begin a new page; the loading row then puts data into it, as a host does when
        // it follows a tag.
        if (!newPage) {
            bool ok = false;
            h->ed->SetData(pageData(QStringLiteral("次のページ")), ok);
            QVERIFY(ok);
        }
        QVERIFY(!tip->isVisible());
    }

    // A tooltip's text from an imported page or a shared database shows as it
    // is written, markup and all, never drawn as rich text.
    void tooltipShowsPlainText()
    {
        auto h = host(QStringLiteral("go "));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(3, 0);
        // Drawn as rich text, the picture would claim 300 pixels of height even without a file
        // behind it. The limit of 100 below is therefore enough to tell the two ways of drawing
        // apart.
        const QString text = QStringLiteral("<b>big</b><img src=\"x.png\" width=400 height=300>");
        const int tp = e.insertField(QStringLiteral("ヒント"));
        e.setFieldData(tp, QStringLiteral("TP_") + text);
        e.setFieldType(tp, 2);
        QMetaObject::invokeMethod(h->ed->view(), "fieldHover", Q_ARG(int, tp));
        auto* tip = h->ed->findChild<QLabel*>(QStringLiteral("pnTip"));
        // The panel adds one blank on each side of the field's text, after taking off the TP_
        // prefix.
        QCOMPARE(tip->text(), QLatin1Char(' ') + text + QLatin1Char(' '));
        QCOMPARE(tip->textFormat(), Qt::PlainText);
        QVERIFY2(tip->height() < 100, qPrintable(QString::number(tip->height())));
    }

    // The tip sits just under its field, far down a scrolled page, at any zoom:
    // the point one line above the tip's corner is over the field itself.
    void tooltipSitsUnderItsField_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100 %") << 100;
        QTest::newRow("80 %") << 80;
        QTest::newRow("150 %") << 150;
    }
    void tooltipSitsUnderItsField()
    {
        QFETCH(int, zoom);
        QStringList lines;
        for (int i = 0; i < 150; ++i)
            lines << QStringLiteral("line %1").arg(i);
        auto h = host(lines.join(kPara));
        ptext::TxEngine& e = *h->ed->engine();
        // Each of the last lines is eight characters and a mark, so 30 characters back puts the
        // field a few lines above the end, far below the first screen.
        e.setSelection(e.textLength() - 30, 0);
        const int tp = e.insertField(QStringLiteral("ヒント"));
        e.setFieldData(tp, QStringLiteral("TP_説明"));
        e.setFieldType(tp, 2);
        h->ed->rtAct(TxCmd::Zoom, QString::number(zoom));
        h->resize(600, 400);
        h->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        ptext::TxView* view = h->ed->view();
        e.setSelection(e.fieldStart(tp), 0);
        // The scrolling may follow the new caret only after some events, so the test waits for it.
        // At a scroll value of 0 the tip's position would not be tested on a scrolled page.
        QTRY_VERIFY_WITH_TIMEOUT(view->verticalScrollBar()->value() > 0, TestSupport::kEventBoundMs);
        QMetaObject::invokeMethod(view, "fieldHover", Q_ARG(int, tp));
        auto* tip = h->ed->findChild<QLabel*>(QStringLiteral("pnTip"));
        QVERIFY(tip->isVisibleTo(h.get()));
        // The tip's position is relative to the editor, while fieldAtPoint() is asked in viewport
        // coordinates.
        const QPoint corner = view->viewport()->mapFrom(h->ed, tip->pos());
        const int below = int(ptext::twToPx(1000) * zoom / 100.0); // the tip's distance under the field's top
        // Goes up by the tip's distance to reach the field's top, then a little down again to be
        // inside it: 6 pixels at 100 %, 4 at 80 % and 9 at 150 %. The 3 pixels to the right keep
        // the point off the field's left edge.
        const QPoint onField = corner + QPoint(3, -below + 6 * zoom / 100);
        QVERIFY2(view->viewport()->rect().contains(onField),
                 qPrintable(QStringLiteral("%1,%2").arg(onField.x()).arg(onField.y())));
        QCOMPARE(view->fieldAtPoint(onField), tp);
    }

    // A read-only editor keeps its page whatever key or command comes.
    void readOnlyKeepsThePage_data()
    {
        QTest::addColumn<int>("key"); // 0: the command below
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("selLen");
        QTest::addColumn<bool>("ent"); // gUsEnt
        QTest::newRow("Enter after a heading") << int(Qt::Key_Return) << 0 << QString() << 0 << false;
        QTest::newRow("Enter in body text, Enter=br") << int(Qt::Key_Return) << 0 << QString() << 0 << true;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << QString() << 4 << false;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << QString() << 0 << false;
        // The selection runs from the mark at 5 over all nine characters of "body text". A style
        // leaves the text alone, so in this row the edited flag is the check that counts.
        QTest::newRow("style") << 0 << int(TxCmd::Style) << QStringLiteral("3") << 10 << false;
        QTest::newRow("reformat") << 0 << int(TxCmd::Reformat) << QString() << 0 << false;
        QTest::newRow("paste text") << 0 << int(TxCmd::PasteAs) << QStringLiteral("TXT") << 0 << false;
        QTest::newRow("clear") << 0 << int(TxCmd::Clear) << QString() << 4 << false;
        QTest::newRow("cut") << 0 << int(TxCmd::Cut) << QString() << 4 << false;
        QTest::newRow("page break") << 0 << int(TxCmd::PageBreak) << QString() << 0 << false;
        QTest::newRow("text frame") << 0 << int(TxCmd::TextFrame) << QString() << 0 << false;
    }

    void readOnlyKeepsThePage()
    {
        QFETCH(int, key);
        QFETCH(int, cmd);
        QFETCH(QString, arg);
        QFETCH(int, selLen);
        QFETCH(bool, ent);
        gUsEnt = ent;
        auto h = host(QStringLiteral("Title\nbody text"));
        ptext::TxEngine& e = *h->ed->engine();
        // The row with gUsEnt on needs a body line, since only there does Enter give a line break;
        // the other rows keep a heading in front of the caret.
        look(e, 0, 5, ent ? 3 : 0);
        // Gives the paste row something to insert; with an empty clipboard the page would stay the
        // same even if the editor were not read-only.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        h->ed->ReadOnly(true);
        e.setSelection(5, selLen);
        h->ed->bDcEdt(false);
        if (key != 0)
            QTest::keyClick(h->ed->view(), Qt::Key(key));
        else
            h->ed->rtAct(cmd, arg);
        QCOMPARE(e.text(), QStringLiteral("Title\nbody text"));
        QVERIFY(!h->ed->bDcEdt());
    }

    // ---- paste ---------------------------------------------------------------------------------

    void pasteByKind()
    {
        auto h = host(QStringLiteral("ab"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(2, 0);
        QApplication::clipboard()->setText(QStringLiteral("  one\r\ntwo  "));
        h->ed->rtAct(TxCmd::PasteAs, QStringLiteral("TXT"));
        // Pasting as TXT drops the blanks at both ends and turns the CR LF into a line break
        // inside the paragraph. The OBJ paste below keeps the blanks and makes a real paragraph
        // from the same clipboard.
        QCOMPARE(e.text(), "abone" + kLine + "two");
        QVERIFY(h->ed->bDcEdt());
        // The engine's own paste; a kind that is not given pastes nothing.
        h->ed->SetText(QStringLiteral("x"));
        e.setSelection(1, 0);
        h->ed->rtAct(TxCmd::PasteAs, QString());
        QCOMPARE(e.text(), QStringLiteral("x"));
        h->ed->rtAct(TxCmd::PasteAs, QStringLiteral("OBJ"));
        QCOMPARE(e.text(), "x  one" + kPara + "two  ");
        // A 32-bit picture goes through the work file at 24 bits and 96 dpi.
        h->ed->SetText(QStringLiteral("y"));
        h->ed->bDcEdt(false);
        e.setSelection(1, 0);
        QImage img(40, 20, QImage::Format_ARGB32);
        img.fill(QColor(10, 200, 30, 255));
        QApplication::clipboard()->setImage(img);
        h->ed->rtAct(TxCmd::PasteAs, QStringLiteral("PIC"));
        QCOMPARE(e.pictureIds().size(), 1);
        QVERIFY(h->ed->bDcEdt());
        const QImage work(gWkFd + QStringLiteral("Wrk.bmp"));
        QCOMPARE(work.size(), QSize(40, 20));
        QFile bmp(gWkFd + QStringLiteral("Wrk.bmp"));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        // The BMP bit count is a little-endian 16-bit value at offset 28, so its low byte is
        // enough. It is read from the file because a loaded QImage may use another depth in
        // memory.
        QCOMPARE(int(uchar(bmp.read(30).at(28))), 24); // bits per pixel in the header
        // The resolution is stored in whole dots per metre, so it does not convert back exactly:
        // 3780 gives 96.012, hence the rounding.
        QCOMPARE(qRound(work.dotsPerMeterX() * 0.0254), 96);
        // The toolbar's button pastes as the menu does.
        h->ed->SetText(QString());
        QApplication::clipboard()->setText(QStringLiteral("tool"));
        h->ed->toolBar()->findChild<QAction*>(QStringLiteral("Paste"))->trigger();
        QCOMPARE(e.text(), QStringLiteral("tool"));
    }

    // A picture pasted on a full disk is told and not placed; the work file of
    // the paste before stays whole.
    void pastedPictureOnAFullDiskIsTold()
    {
        auto h = host(QStringLiteral("y"));
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(1, 0);
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::green);
        QApplication::clipboard()->setImage(img);
        h->ed->rtAct(TxCmd::PasteAs, QStringLiteral("PIC"));
        QCOMPARE(e.pictureIds().size(), 1);
        const QString work = gWkFd + QStringLiteral("Wrk.bmp");
        // These are the bytes of the green picture. The next one is red, so even a complete
        // overwrite of the work file would show in the comparison.
        const QByteArray earlier = TestSupport::readFile(work);
        img.fill(Qt::red);
        QApplication::clipboard()->setImage(img);
        Prompt::Script::Clear();
        {
            // The limit lives only in this block: it covers the paste and is gone before the
            // checks read the work file.
            TestSupport::FileSizeLimit full(16);
            QVERIFY(full.ok());
            h->ed->rtAct(TxCmd::PasteAs, QStringLiteral("PIC"));
        }
        QCOMPARE(e.pictureIds().size(), 1);
        QVERIFY(TestSupport::readFile(work) == earlier);
        QCOMPARE(Prompt::Script::Last().text, QStringLiteral("ﾌｧｲﾙ: %1 に書き込めません｡").arg(work));
    }

    // The paste kinds say only what the clipboard holds, whatever the caller's
    // variables held before (the context menu passes them in unset).
    void clipboardKindsFromTheClipboardOnly()
    {
        auto h = host(QStringLiteral("ab"));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QApplication::clipboard()->setImage(img);
        // The values that matter start as the opposite of what a clipboard with only a picture
        // should give: text, bMt and bLk true, bPc false, iRet 7. An output that is left unset
        // then fails its check.
        bool bUndo = true, bRedo = true, bCopy = true, bPaste = true, bExDoc = true, bOvrw = true;
        bool bTx = true, bPc = false, bMt = true, bLk = true;
        int iRet = 7;
        h->ed->ChkJbMn1(bUndo, bRedo, bCopy, bPaste, bExDoc, bOvrw, bTx, bPc, bMt, bLk, iRet);
        QVERIFY(!bTx);
        QVERIFY(bPc);
        QVERIFY(!bMt);
        QVERIFY(!bLk);
        QCOMPARE(iRet, 2);
    }

    // ---- reformat and indent ------------------------------------------------------------------

    void reformatJoinsParagraphsOfOneLook()
    {
        auto h = host("AAA" + kPara + "BBB" + kPara + "CCC" + kPara + "DDD");
        ptext::TxEngine& e = *h->ed->engine();
        // Three paragraphs of three letters and a mark each take 12 positions, so 12 is the start
        // of "DDD".
        e.setSelection(12, 0);
        e.setAttr(IndentLeft, 400); // the last paragraph has its own indent
        h->ed->rtAct(TxCmd::Reformat);
        // Paragraphs of the same look are joined by line breaks. The one with its own indent keeps
        // the paragraph mark before it, as joining would lose the 400.
        QCOMPARE(e.text(), "AAA" + kLine + "BBB" + kLine + "CCC" + kPara + "DDD");
        QVERIFY(h->ed->bDcEdt());
        // Trailing blanks and breaks: one stays; blanks before breaks go.
        h->ed->SetText("ab " + kPara + "cd " + kLine + "ef" + kPara + " " + kPara);
        h->ed->rtAct(TxCmd::Reformat);
        QVERIFY(!e.text().contains(" " + kPara));
        QVERIFY(!e.text().contains(" " + kLine));
        QVERIFY(e.text().startsWith(QStringLiteral("ab")));
        // A text that starts with a line break runs through.
        h->ed->SetText(kLine + "x " + kLine);
        h->ed->rtAct(TxCmd::Reformat);
        // The break at the start stays, the one at the end goes, and the blank that stood before
        // it remains.
        QCOMPARE(e.text(), kLine + "x ");
    }

    void indent_data()
    {
        // With an argument the command asks for the number of characters; an empty QVariant means
        // one more step without asking.
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("indent");
        QTest::addColumn<QString>("message");
        // Each character counts 200 here. An answer of 2 replaces the old indent with 2 x 200 =
        // 400, while the row without a question adds one step to the body text's 60 and gets 260.
        // A refused answer leaves 60.
        QTest::newRow("asked 2") << QVariant(1) << QStringLiteral("2") << 400 << QString();
        QTest::newRow("full-width ２") << QVariant(1) << QStringLiteral("２") << 400 << QString();
        QTest::newRow("one more") << QVariant() << QString() << 260 << QString();
        QTest::newRow("not a number") << QVariant(1) << QStringLiteral("abc") << 60
                                      << QStringLiteral("字下げの文字数には数値を指定して下さい");
        QTest::newRow("too deep") << QVariant(1) << QStringLiteral("99999") << 60
                                  << QStringLiteral("字下げの文字数には数値を指定して下さい");
    }

    void indent()
    {
        QFETCH(QVariant, arg);
        QFETCH(QString, answer);
        QFETCH(int, indent);
        QFETCH(QString, message);
        auto h = host("abc" + kPara + "def");
        ptext::TxEngine& e = *h->ed->engine();
        e.setSelection(4, 3);
        // An answer is queued only where a question will be asked; otherwise it would be left over
        // for a later prompt.
        if (!answer.isEmpty())
            Prompt::Script::Text(answer);
        h->ed->rtAct(TxCmd::Indent, arg);
        e.setSelection(5, 0);
        QCOMPARE(e.attr(IndentLeft), indent);
        // A refused answer must leave the page unedited, so the flag is set exactly when no
        // message is expected.
        QCOMPARE(h->ed->bDcEdt(), message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(Prompt::Script::Last().text, message);
        e.setSelection(1, 0);
        QCOMPARE(e.attr(IndentLeft), 60); // the paragraph before keeps its own
    }

    void indentRefusals_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("len");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing selected") << 1 << 0 << QStringLiteral("範囲が指定されていません");
        // From 1 over 5 characters takes in "bc", the mark and "de", and so touches both
        // paragraphs.
        QTest::newRow("two paragraphs") << 1 << 5 << QStringLiteral("複数の段落にまたがっています");
    }

    void indentRefusals()
    {
        QFETCH(int, from);
        QFETCH(int, len);
        QFETCH(QString, message);
        auto h = host("abc" + kPara + "def");
        h->ed->engine()->setSelection(from, len);
        h->ed->rtAct(TxCmd::Indent);
        QCOMPARE(Prompt::Script::Last().text, message);
        QVERIFY(!h->ed->bDcEdt());
    }

    // ---- tables --------------------------------------------------------------------------------

    void tableCommandsOnThreeByThree()
    {
        auto h = host(QString());
        ptext::TxEngine& e = *h->ed->engine();
        e.insertTable(3, 3, 0);
        const int t = e.tableIds().value(0);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                e.setCellText(t, r, c, QStringLiteral("%1%2").arg(r).arg(c));
        h->ed->bDcEdt(false);
        // The position from cellStart() is one more than the one setSelection() needs for the
        // start of the cell. Commands act on the cell that holds the caret, so this is called
        // again before each one that depends on it.
        auto caretIn = [&](int tb, int r, int c) { e.setSelection(e.cellStart(tb, r, c) - 1, 0); };
        caretIn(t, 2, 2);
        h->ed->rtAct(TxCmd::TableSelect, QStringLiteral("ｾﾙ"));
        QCOMPARE(e.selText(), QStringLiteral("22"));
        h->ed->rtAct(TxCmd::TableSelect, QStringLiteral("行"));
        // The row as the cells (2,1) to (2,3), nothing of the rows around it.
        int fr = 0, nr = 0, fc = 0, nc = 0;
        QVERIFY(e.cursor().hasComplexSelection());
        // Qt counts rows and columns from 0 and gives first and number for each: row 2 is first 1,
        // number 1, and its three columns are first 0, number 3.
        e.cursor().selectedTableCells(&fr, &nr, &fc, &nc);
        QCOMPARE(QList<int>({fr, nr, fc, nc}), QList<int>({1, 1, 0, 3}));
        QVERIFY(!h->ed->bDcEdt());
        caretIn(t, 2, 2);
        h->ed->rtAct(TxCmd::TableInsert, QStringLiteral("上"));
        QCOMPARE(e.rowCount(t), 4);
        QVERIFY(h->ed->bDcEdt());
        h->ed->bDcEdt(false);
        // The new row went in above the second, which is now the third. Deleting row 3 removes the
        // cells 21 to 23 and leaves the empty row at 2, as the empty cell text below shows.
        caretIn(t, 3, 2);
        h->ed->rtAct(TxCmd::TableDelete, QStringLiteral("行"));
        QCOMPARE(e.rowCount(t), 3);
        QCOMPARE(e.cellText(t, 2, 1), QString());
        QVERIFY(h->ed->bDcEdt());
        caretIn(t, 3, 1);
        // The split goes above the caret's row: the first table keeps rows 1 and 2, and the row
        // beginning with 31 becomes row 1 of a new table. No row may be lost, so the two counts
        // still add up to 3.
        h->ed->rtAct(TxCmd::TableSplit, QStringLiteral("上"));
        QCOMPARE(e.tableIds().size(), 2);
        const int t2 = e.tableIds().value(1);
        QCOMPARE(e.rowCount(t) + e.rowCount(t2), 3);
        QCOMPARE(e.cellText(t2, 1, 1), QStringLiteral("31"));
        caretIn(t, 1, 1);
        // Deleting the first table must take its text with it and leave the second one, with its
        // id and its text, in place.
        h->ed->rtAct(TxCmd::TableDelete, QStringLiteral("表"));
        QCOMPARE(e.tableIds(), QList<int>{t2});
        QVERIFY(!e.text().contains(QStringLiteral("11")));
        QVERIFY(e.text().contains(QStringLiteral("31")));
    }
};

// Makes a main() with a QApplication, which the widgets and the clipboard need. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEvents)
#include "test_events.moc"
