// The viewer of many pages: text mode with its headings and labels, page mode
// driven by keys over a key list with a missing page and a page placed twice,
// the read-ahead, the automatic turn and the page it returns.
#include "DbFixture.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "editordlg/sbDmp.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

// Each test opens a real viewer window and drives it through a callback given to
// Prompt::Script::Dialog before ActT or ActP is called. The callback works the controls while the
// window is up and stores what it saw in locals, which are compared once the call has returned.
// Around each test, init builds a small database of four pages, one of them placed twice in the
// tree, and cleanup closes it. Static helpers for labels, headings and key lists are checked
// directly, without a window.
class TestDmp : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // Stores the text twice, plain in txDoc and in the engine's saved form in obDoc. A failed
    // QVERIFY leaves only this helper, so the calling init would carry on.
    static void addPage(qint32 n, const QString& title, const QString& text)
    {
        ptext::TxEngine e;
        e.setText(text);
        QVERIFY(TestSupport::plantPages(zSvr::inst(),
                                        "Insert Into msDoc (noDoc, szDoc, txDoc, obDoc) Values (?, ?, ?, ?)",
                                        {n, title, text, e.save(9)}));
    }
    // A row links a parent to a child under a caption of its own, so one page can sit in several
    // places with different captions.
    static void place(qint32 p, qint32 c, const QString& caption)
    {
        QVERIFY(zSvr::inst().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk) Values (?, ?, 1, ?, 0)",
                                      {p, c, caption}));
    }
    // Trimmed, so line breaks at the ends of a page do not matter in comparisons.
    static QString shown(sbDmp& v) { return v.engine()->plainText().trimmed(); }
    static void key(sbDmp& v, Qt::Key k) { QTest::keyClick(v.view(), k); }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        // Released before the user folder changes, so the settings object of an earlier test is
        // not used for the new folder.
        yIni::release();
        gUsrFd = home->path() + "/";
        QVERIFY(TestSupport::openTemplateCopy(home->filePath("v.txdb")));
        addPage(1001, "Top", "top text");
        addPage(1002, "Second", "line one\n\nline two");
        addPage(1003, "Third", "third text");
        addPage(1004, "Empty", QString());
        // Takes away the saved form that addPage wrote, leaving a page that has a row and a title
        // but a Null body.
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set obDoc=Null Where noDoc=1004", {}));
        place(0, 1001, "トップ");
        place(1001, 1002, "二番");
        place(1001, 1003, "三番");
        // The second placement of 1002. Text mode must list the page again, under this caption and
        // not under its title.
        place(1003, 1002, "二番の別名");
    }
    void cleanup() { zSvr::inst().D_Close(); }

    void headingsAndBodies()
    {
        // With fewer labels than pages the list is filled up at the front: three pages and two
        // labels give an empty label first.
        QCOMPARE(sbDmp::PairLabels(3, {"1", "1-2"}), (QStringList{"", "1", "1-2"}));
        QCOMPARE(sbDmp::PairLabels(2, {"1", "2"}), (QStringList{"1", "2"}));
        // Digits and hyphen of the label become full width. An empty label still keeps the space
        // on either side of it.
        QCOMPARE(sbDmp::Heading("1-2", "Cap"), QStringLiteral("■ １－２ Cap\v"));
        QCOMPARE(sbDmp::Heading("", "Cap"), QStringLiteral("■  Cap\v"));
        // Runs of line breaks shrink to one, each line ends in a vertical tab, and a single
        // newline closes the paragraph.
        QCOMPARE(sbDmp::Body("a\n\n\nb"), QStringLiteral("a\vb\v\n"));
        // The child number of each pair counts. The second 1002 is dropped, as are child 0 and the
        // entry without a pair, while 1009 stays although the fixture has no such page.
        QCOMPARE(sbDmp::PageList("0-1001,1001-1002,1003-1002,5-0,x,1001-1009"), (QStringList{"1001", "1002", "1009"}));
    }

    void textModeListsEveryPlacement()
    {
        sbDmp v;
        QString text;
        // Both flags start opposite to the expected result, so a callback that never ran would
        // fail the test.
        bool headBold = false, bodyBold = true;
        Prompt::Script::Dialog([&](QDialog*) {
            text = v.engine()->plainText();
            // Offset 2 is the second space after the square, still inside the heading line.
            v.engine()->setSelection(2, 1);
            headBold = v.engine()->bold();
            v.engine()->setSelection(int(text.indexOf("top text")), 1);
            bodyBold = v.engine()->bold();
            v.cmExit(0)->click();
            return int(QDialog::Rejected);
        });
        // Started from 1001: its heading has no number; page 1002 comes twice.
        v.ActT("0-1001,1001-1002,1001-1003,1003-1002", "1,2,2-1");
        // One paragraph a page: the heading line, then the page's lines.
        QCOMPARE(text.split(QChar(10), Qt::SkipEmptyParts),
                 (QStringList{"■  トップ\vtop text\v", "■ １ 二番\vline one\vline two\v", "■ ２ 三番\vthird text\v",
                              "■ ２－１ 二番の別名\vline one\vline two\v"}));
        QVERIFY(headBold);
        QVERIFY(!bodyBold);
        QCOMPARE(Prompt::Script::Last().text, QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰしました"));
        // The clipboard gets real newlines (10) where the engine text has vertical tabs (11).
        QCOMPARE(QApplication::clipboard()->text(), QString(text).replace(QChar(11), QChar(10)));
    }

    // Keys over a list with a page placed twice and a page without a row.
    void pageModeByKeys()
    {
        sbDmp v;
        QStringList seen;
        QStringList nextState;
        Prompt::Script::Dialog([&](QDialog*) {
            // Records title and text, and the four move buttons as digits, 1 for enabled: "0011"
            // is the first page, where the two backward buttons are off.
            const auto note = [&] {
                seen << v.windowTitle() + ":" + shown(v);
                nextState << QString("%1%2%3%4")
                                 .arg(v.cmRet(0)->isEnabled())
                                 .arg(v.cmRet(1)->isEnabled())
                                 .arg(v.cmRet(2)->isEnabled())
                                 .arg(v.cmRet(3)->isEnabled());
            };
            note();
            key(v, Qt::Key_Right);
            note();
            key(v, Qt::Key_Right); // 1009 has no row
            note();
            key(v, Qt::Key_Right);
            note();
            key(v, Qt::Key_Right); // at the end: nothing
            note();
            key(v, Qt::Key_Home);
            note();
            key(v, Qt::Key_End);
            // Left from the last page, 1004, lands on 1009 again, so that page is showing when the
            // window is left.
            key(v, Qt::Key_Left);
            note();
            v.cmExit(0)->click();
            return int(QDialog::Accepted);
        });
        qint32 nNo = -1;
        v.ActP("0-1001,1001-1002,1003-1002,1001-1009,1001-1004", nNo);
        QCOMPARE(seen,
                 (QStringList{"Top:top text", "Second:line one\n\nline two",
                              "1009:", "Empty:", "Empty:", "Top:top text", "1009:"}));
        // One entry for each note: the first page gives 0011, pages in between 1111, the last page
        // 1100. Right on the last page changes nothing, hence 1100 twice.
        QCOMPARE(nextState, (QStringList{"0011", "1111", "1111", "1100", "1100", "0011", "1111"}));
        // "頁選択" returns the page shown last, even one without a row.
        QCOMPARE(nNo, 1009);
    }

    void closeReturnsNothingAndKeepsThePlace()
    {
        sbDmp v;
        Prompt::Script::Dialog([&](QDialog*) {
            // The three list positions and the size set here are what the settings must hold after
            // closing.
            v.cbPage()->setCurrentIndex(1);
            v.cbZoom()->setCurrentIndex(3);
            v.cbTime()->setCurrentIndex(2);
            v.resize(800, 500);
            key(v, Qt::Key_End);
            v.cmExit(1)->click();
            return int(QDialog::Rejected);
        });
        qint32 nNo = -1;
        v.ActP("0-1001,1001-1002", nNo);
        QCOMPARE(nNo, 0);
        // The fourth entry of the zoom list, index 3, stands for 130 percent.
        QCOMPARE(v.engine()->zoom(), 130);
        // GetGtx picks the section that the vGtVal calls below read from. Their default of -1
        // matches no expected value, so a missing entry fails.
        yIni::inst().GetGtx("DMP2_位置");
        QCOMPARE(int(yIni::inst().vGtVal("Zoom", -1)), 3);
        QCOMPARE(int(yIni::inst().vGtVal("Timmer", -1)), 2);
        QCOMPARE(int(yIni::inst().vGtVal("Page", -1)), 1);
        QVERIFY(yIni::inst().vGtVal("Width", 0) > 0);
        // The next call starts where the last one ended, the turn off.
        sbDmp w;
        int zoom = -1;
        bool autoOn = true;
        Prompt::Script::Dialog([&](QDialog*) {
            zoom = w.cbZoom()->currentIndex();
            autoOn = w.chPage()->isChecked();
            return int(QDialog::Rejected);
        });
        w.ActP("0-1001", nNo);
        QCOMPARE(zoom, 3);
        QVERIFY(!autoOn);
        // "ﾉｰﾏﾙ " takes the zoom back to 100 %, "ﾌﾛｰﾃｨﾝｸﾞ" turns the list off.
        w.cbPage()->setCurrentIndex(3);
        QVERIFY(!w.cbZoom()->isEnabled());
        w.cbPage()->setCurrentIndex(0);
        QCOMPARE(w.cbZoom()->currentIndex(), 0);
        QVERIFY(w.cbZoom()->isEnabled());
    }

    void automaticTurnAsksAtTheEnd()
    {
        sbDmp v;
        QStringList titles;
        Prompt::Script::Dialog([&](QDialog*) {
            v.chPage()->setChecked(true);
            titles << v.windowTitle();
            // The tick is called directly, so the test does not wait for the timer. It turns from
            // Top to Second, the last page, where the next tick has to ask.
            v.Timer1Tick();
            titles << v.windowTitle();
            // No: the turn stops.
            Prompt::Script::Answer(Prompt::No);
            v.Timer1Tick();
            titles << QString::number(v.bAuto);
            v.chPage()->setChecked(true);
            Prompt::Script::Answer(Prompt::Yes);
            v.Timer1Tick();
            return v.result();
        });
        qint32 nNo = -1;
        v.ActP("0-1001,1001-1002", nNo);
        QCOMPARE(titles, (QStringList{"Top", "Second", "0"}));
        QCOMPARE(Prompt::Script::Last().text, QStringLiteral("最後頁です　この画面を閉じて良いですか"));
        QCOMPARE(nNo, 0);
        // Closing by the answer Yes must also stop the timer, and the page number comes back as 0.
        QVERIFY(!v.Timer1().isActive());
    }

    void pageDownTurnsOnlyAtTheEndOfThePage()
    {
        sbDmp v;
        QStringList titles;
        Prompt::Script::Dialog([&](QDialog*) {
            v.resize(800, 400);
            // The turn may come after the key event, so the wait is bounded. Its result is ignored
            // because the title comparison at the end reports a turn that did not happen.
            QTest::keyClick(v.view(), Qt::Key_PageDown);
            (void)QTest::qWaitFor([&] { return v.windowTitle() == QLatin1String("Second"); },
                                  TestSupport::kEventBoundMs);
            titles << v.windowTitle();
            QTest::keyClick(v.view(), Qt::Key_PageUp);
            (void)QTest::qWaitFor([&] { return v.windowTitle() == QLatin1String("Top"); }, TestSupport::kEventBoundMs);
            titles << v.windowTitle();
            return int(QDialog::Rejected);
        });
        qint32 nNo = -1;
        v.ActP("0-1001,1001-1002", nNo);
        QCOMPARE(titles, (QStringList{"Second", "Top"}));
    }
};

// Supplies main with an application object. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestDmp)
#include "test_dmp.moc"
