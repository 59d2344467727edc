// The pages of the editor's settings dialog driven through sbTxm::Act with the
// prompt seam answering: what each page shows on opening, the answer it gives,
// and what it writes (the bound document, TX_PAGE, TX_DISP, the user formats).
#include "DbFixture.h"
#include "TestSupport.h"
#include "core/UserTextFormat.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "editordlg/sbTxm.h"
#include "platform/text/TxView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using Fill = std::function<void(sbTxm&)>;

// Each test binds a fresh dialog to a fresh engine in init, opens one mode through run, and then
// compares the answer, the engine, the stored settings or the global formats with what it expects.
// The fill passed to run acts while the page is open, so what a page shows is copied into locals
// there and compared after run has returned.
class TestPages : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    // The dialog is bound to this engine, so the engine has to outlive it; cleanup resets the
    // dialog first.
    std::unique_ptr<ptext::TxEngine> eng;
    std::unique_ptr<sbTxm> dlg;

    // Finds a control by object name and widget class together, so a name on a control of another
    // class counts as not found. qFatal ends the whole test program, which is why callers use the
    // result without a null check.
    template<class W> W* w(const QString& name)
    {
        W* x = dlg->findChild<W*>(name);
        if (!x)
            qFatal("no control %s", qPrintable(name));
        return x;
    }
    QLineEdit* box(const QString& name) { return w<QLineEdit>(name); }
    // Clicks instead of setting the state, so that handlers of the clicked signal run as they do
    // for a person. On a check box a click toggles, so it turns a box on only if it was off.
    void check(const QString& name) { w<QAbstractButton>(name)->click(); }
    bool checked(const QString& name) { return w<QAbstractButton>(name)->isChecked(); }

    // Opens a mode; fill runs while the page shows, then OK (or cancel) is
    // pressed. Returns the answer; okShown tells whether OK was available.
    QString run(const QString& mode, const QString& data, const Fill& fill = {}, bool ok = true,
                bool* okAvailable = nullptr)
    {
        // The handler is queued before Act because Act is what opens the dialog. It captures
        // locals by reference, which holds since it runs inside the Act call below.
        Prompt::Script::Dialog([&](QDialog*) {
            if (fill)
                fill(*dlg);
            // Read after fill and before the press, so it reflects what fill typed. A click on a
            // disabled button does nothing in Qt, so a refused page stays unaccepted even when ok
            // is true.
            if (okAvailable)
                *okAvailable = dlg->OkButton()->isEnabled();
            (ok ? dlg->OkButton() : dlg->CancelButton())->click();
            return dlg->result();
        });
        // Act takes the mode and data from variables and writes the answer over the data. After a
        // cancel the answer is empty, not the data that was passed in; startPage checks this.
        QString sJb = mode, sAns = data;
        dlg->Act(sJb, sAns);
        return sAns;
    }

    // Reads a stored number from one settings group. The group has to be selected before the key
    // is read, and -1 stands for a key that was never written, which the tests use to prove that
    // nothing was stored.
    static int setting(const QString& group, const QString& key)
    {
        yIni::inst().GetGtx(group);
        return int(yIni::inst().vGtVal(key, -1));
    }

    // Opens a copy of the template database inside the temporary home and loads the user formats
    // from it. Loading replaces the global formats, so a test that wants its own values must set
    // them after this call.
    void openDb()
    {
        gUsrFd = home->path() + "/";
        QVERIFY(TestSupport::openTemplateCopy(home->filePath("pages.txdb")));
        bool ok = false;
        Frmt::LdFrmt(ok);
        QVERIFY(ok);
    }

private slots:
    // The settings object is released once the new home exists, so values held from an earlier
    // test do not answer for this one. The global formats are cleared for the same reason, as they
    // outlive each test.
    void init()
    {
        home = TestSupport::freshHome();
        yIni::release();
        eng = std::make_unique<ptext::TxEngine>();
        dlg = std::make_unique<sbTxm>();
        dlg->cOn(eng.get());
        Frmt::ClearFmt();
    }
    // Runs after each test, also after those that opened no database. The dialog goes before the
    // engine it is bound to.
    void cleanup()
    {
        dlg.reset();
        eng.reset();
        zSvr::inst().D_Close();
    }

    // Asks for each mode by name without opening it; the mode itself is the failure message, so a
    // failing run tells which page is at fault.
    void everyModeHasItsPage()
    {
        for (const char* m : {"TB", "PG", "US", "DP", "IM", "TF", "LK", "LK_OBJ"})
            QVERIFY2(dlg->PageReady(QString::fromLatin1(m)), m);
    }

    // ---- table ----------------------------------------------------------------------

    void tableInsertsRowsByColumns_data()
    {
        // The columns hold list indexes, not counts: index 2 and 3 give the 3x4 table, and 19
        // gives 20. An index of -1 leaves the lists as they opened.
        QTest::addColumn<int>("rowIdx");
        QTest::addColumn<int>("colIdx");
        QTest::newRow("as opened") << -1 << -1;
        QTest::newRow("3x4") << 2 << 3;
        QTest::newRow("largest") << 19 << 19;
        QTest::newRow("smallest") << 0 << 0;
    }
    void tableInsertsRowsByColumns()
    {
        QFETCH(int, rowIdx);
        QFETCH(int, colIdx);
        int shownRow = -1, shownCol = -1;
        // The opening selection is read before it is changed, so one run checks both the defaults
        // and the table that results.
        run("TB", {}, [&](sbTxm&) {
            shownRow = w<QListWidget>("lstRw")->currentRow();
            shownCol = w<QListWidget>("LstCL")->currentRow();
            if (rowIdx >= 0) {
                w<QListWidget>("lstRw")->setCurrentRow(rowIdx);
                w<QListWidget>("LstCL")->setCurrentRow(colIdx);
            }
        });
        // Every opening starts on 5 rows and 1 column.
        QCOMPARE(shownRow, 4);
        QCOMPARE(shownCol, 0);
        // The captions are padded to two characters, so 1 has a leading blank and 20 has none. The
        // lists can still be read here because the dialog object lives on after Act returns.
        QCOMPARE(w<QListWidget>("lstRw")->item(0)->text(), QStringLiteral(" 1"));
        QCOMPARE(w<QListWidget>("lstRw")->item(19)->text(), QStringLiteral("20"));
        const QList<int> ids = eng->tableIds();
        QCOMPARE(ids.size(), 1);
        // Rows count from index 0, so index 2 makes 3 rows. With -1 the expected table is the
        // opening choice of 5 rows and 1 column.
        QCOMPARE(eng->rowCount(ids[0]), rowIdx < 0 ? 5 : rowIdx + 1);
        QCOMPARE(eng->columnCount(ids[0]), colIdx < 0 ? 1 : colIdx + 1);
    }

    void tableCancelInsertsNothing()
    {
        run("TB", {}, {}, false);
        QVERIFY(eng->tableIds().isEmpty());
    }

    // ---- page setup ---------------------------------------------------------------------

    void pageSetupOpensFromTheDocument_data()
    {
        // Sizes are in twips and the boxes in centimetres, at 567 twips to the centimetre: 11900 /
        // 567 is 20.988 and shows as 20.99.
        QTest::addColumn<double>("wd");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("wdText");
        QTest::newRow("A4") << 11900.0 << 16838.0 << "A4   210 * 297 mm" << false << "20.99";
        // Wider than high, so it opens as landscape, but unlike the A5 row below it finds no paper
        // and falls to the user-defined entry, although 11332 is also the width held for paper row
        // 6.
        QTest::newRow("reply card stored wide") << 11332.0 << 8386.0 << "ﾕｰｻﾞｰ定義" << true << "19.99";
        // The stored width is the long side here. The paper is still recognised as A5, whose
        // caption names the short side first, so the match also works for a turned sheet.
        QTest::newRow("A5 landscape") << 11900.0 << 8300.0 << "A5   148 * 210 mm" << true << "20.99";
        QTest::newRow("letter") << 12240.0 << 15840.0 << "ﾚﾀ-   8.5 * 11 in" << false << "21.59";
    }
    void pageSetupOpensFromTheDocument()
    {
        QFETCH(double, wd);
        QFETCH(double, hi);
        QFETCH(QString, paper);
        QFETCH(bool, landscape);
        QFETCH(QString, wdText);
        ptext::TxPage pg;
        pg.width = wd;
        pg.height = hi;
        // 1134 twips are exactly 2 cm, which gives the 2.00 expected for the left margin.
        pg.left = 1134;
        eng->setPage(pg);
        QString shown, wText, lText;
        bool land = false;
        int entries = 0;
        run(
            "PG", {},
            [&](sbTxm&) {
                shown = w<QComboBox>("cbPage")->currentText();
                entries = w<QComboBox>("cbPage")->count();
                land = checked("OpVH1");
                wText = box("txPgWd")->text();
                lText = box("txLftMrg")->text();
            },
            false);
        // The list has 15 papers in rows 0 to 14, then the user-defined entry in row 15, the row
        // that PaperRow gives for a size it does not know.
        QCOMPARE(entries, 16);
        QCOMPARE(shown, paper);
        QCOMPARE(land, landscape);
        QCOMPARE(wText, wdText);
        QCOMPARE(lText, QStringLiteral("2.00"));
    }

    void pageSetupPaperAndOrientation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("turn");
        // Choosing a paper sets each margin to a tenth of the side it lies along: B5 at 18.20 by
        // 25.72 gets 1.82 left and right, 2.57 top and bottom.
        QTest::addColumn<QStringList>("boxes"); // width, height, left, right, top, bottom
        QTest::addColumn<bool>("okAvailable");
        QTest::newRow("B5") << 2 << false << QStringList{"18.20", "25.72", "1.82", "1.82", "2.57", "2.57"} << true;
        // Turning swaps width and height but leaves the margins where they were: the left margin
        // stays 2.10, a tenth of the former width, although the width is now 29.70.
        QTest::newRow("A4 turned") << 0 << true << QStringList{"29.70", "20.99", "2.10", "2.10", "2.97", "2.97"}
                                   << true;
        // Legal turned is 35.56 cm wide, about 20163 twips. That is over the 16840 twips that
        // PgFault accepts as a width when its flag is set, so OK is not available.
        QTest::newRow("legal turned") << 8 << true << QStringList{"35.56", "21.59", "2.16", "2.16", "3.56", "3.56"}
                                      << false;
    }
    void pageSetupPaperAndOrientation()
    {
        QFETCH(int, row);
        QFETCH(bool, turn);
        QFETCH(QStringList, boxes);
        QFETCH(bool, okAvailable);
        QStringList got;
        bool okShown = false;
        run(
            "PG", {},
            [&](sbTxm&) {
                QComboBox* c = w<QComboBox>("cbPage");
                c->setCurrentIndex(row);
                // setCurrentIndex does not send activated, which Qt keeps for a choice made by the
                // user, so the test sends it itself to make the page react to the paper.
                emit c->activated(row);
                if (turn)
                    check("OpVH1");
                for (const char* n : {"txPgWd", "txPgHi", "txLftMrg", "txRghMrg", "txTopMrg", "txBtmMrg"})
                    got << box(QString::fromLatin1(n))->text();
            },
            false, &okShown);
        // The boxes were read before the dialog was cancelled, so this checks what the page works
        // out and not what reaches the document.
        QCOMPARE(got, boxes);
        QCOMPARE(okShown, okAvailable);
    }

    // The document gets its size from the rounded text in the boxes, not from the paper table. B5
    // turned shows 25.72 by 18.20, and 18.20 * 567 is 10319.4, stored as 10319.
    void pageSetupOkWritesTheDocument()
    {
        run("PG", {}, [&](sbTxm&) {
            QComboBox* c = w<QComboBox>("cbPage");
            c->setCurrentIndex(2);
            emit c->activated(2);
            check("OpVH1");
        });
        const ptext::TxPage pg = eng->page();
        QCOMPARE(pg.width, 14583.0); // 25.72 cm read back
        QCOMPARE(pg.height, 10319.0);
        // The margins were not turned with the paper: left is 1.82 cm, or 1032 twips, and top is
        // 2.57 cm, or 1457.
        QCOMPARE(pg.left, 1032.0);
        QCOMPARE(pg.top, 1457.0);
        QVERIFY(pg.landscape());
    }

    void pageSetupMatchesPaperWhenLeavingTheSize_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("paper");
        // 20.99 cm reads back as 11901 twips, which is near enough to count as A4.
        QTest::newRow("within 5 twips") << "20.99"
                                        << "A4   210 * 297 mm";
        // 21.00 cm is 11907 twips, too far off for A4, so rounding a width to whole millimetres is
        // enough to make it a user-defined paper.
        QTest::newRow("7 twips off") << "21.00"
                                     << "ﾕｰｻﾞｰ定義";
        // A comma is taken as the decimal mark, so this row must give the same match as the one
        // with a point.
        QTest::newRow("comma mark") << "20,99"
                                    << "A4   210 * 297 mm";
    }
    void pageSetupMatchesPaperWhenLeavingTheSize()
    {
        QFETCH(QString, width);
        QFETCH(QString, paper);
        QString shown;
        run(
            "PG", {},
            [&](sbTxm&) {
                box("txPgHi")->setText("29.70");
                QLineEdit* wd = box("txPgWd");
                wd->setText(width);
                // The match is made when the size box loses focus, not while text is set. The
                // event is sent by hand, so the test does not depend on the window really having
                // the focus.
                QFocusEvent out(QEvent::FocusOut);
                QCoreApplication::sendEvent(wd, &out);
                shown = w<QComboBox>("cbPage")->currentText();
            },
            false);
        QCOMPARE(shown, paper);
    }

    // A page must have room for its text: OK and the default refuse what has none.
    void pageSetupRefusesAPageWithoutRoom_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty width") << "txPgWd"
                                     << ""
                                     << "用紙の幅は 0 より大きくして下さい";
        QTest::newRow("zero height") << "txPgHi"
                                     << "0"
                                     << "用紙の高さは 0 より大きくして下さい";
        // The margin typed here is compared together with the opposite one, so the message names
        // both sides and the paper width, while a negative margin is reported for its own side.
        QTest::newRow("left+right") << "txLftMrg"
                                    << "21"
                                    << "左と右の余白の合計は、用紙の幅より小さくして下さい";
        QTest::newRow("top+bottom") << "txBtmMrg"
                                    << "28"
                                    << "上と下の余白の合計は、用紙の高さより小さくして下さい";
        QTest::newRow("negative") << "txRghMrg"
                                  << "-1"
                                  << "右の余白は 0 以上にして下さい";
    }
    void pageSetupRefusesAPageWithoutRoom()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const ptext::TxPage before = eng->page();
        // Starts as true so that the check below can pass only if the handler ran and found OK
        // disabled.
        bool okShown = true;
        run(
            "PG", {},
            [&](sbTxm&) {
                box(boxName)->setText(text);
                // The click on the default button is what brings up the message compared below. OK
                // is disabled by then, so the press that run makes afterwards has no effect.
                w<QPushButton>("cmPage")->click();
            },
            true, &okShown);
        QVERIFY(!okShown);
        QCOMPARE(eng->page(), before);
        QCOMPARE(Prompt::Script::Last().text, message);
        // -1 means the key was never written: the refused page was not stored as the default
        // either.
        QCOMPARE(setting("TX_PAGE", "WIDTH"), -1);
    }

    // The default goes to the settings as soon as its button is clicked, independent of how the
    // dialog ends. The values come from the box texts: 14.64 * 567 is 8300.9, stored as 8301.
    void pageSetupStoresTheDefault()
    {
        run(
            "PG", {},
            [&](sbTxm&) {
                QComboBox* c = w<QComboBox>("cbPage");
                c->setCurrentIndex(1);
                emit c->activated(1);
                w<QPushButton>("cmPage")->click();
            },
            false);
        QCOMPARE(setting("TX_PAGE", "WIDTH"), 8301); // 14.64 cm
        QCOMPARE(setting("TX_PAGE", "HEIGHT"), 11901); // 20.99 cm
        QCOMPARE(setting("TX_PAGE", "M_LFT"), 828); // 1.46 cm
        QCOMPARE(setting("TX_PAGE", "M_BTM"), 1191); // 2.10 cm
        QCOMPARE(eng->page(), ptext::TxPage()); // cancel: the document keeps its page
    }

    // Checks the static helpers directly, at the edges of their ranges. GtPaper knows rows 0 to 14
    // and returns false for 15, the row that PaperRow answers when no paper fits.
    void paperTableAndFaults()
    {
        QString cap;
        qint16 wd = 0, hi = 0;
        QVERIFY(sbTxm::GtPaper(6, cap, wd, hi));
        QCOMPARE(cap, QStringLiteral("往復   200*148 mm"));
        QCOMPARE(wd, qint16(11332));
        QVERIFY(!sbTxm::GtPaper(15, cap, wd, hi));
        QCOMPARE(sbTxm::PaperRow(11901, 16840), 0);
        QCOMPARE(sbTxm::PaperRow(11907, 16838), 15);
        // 40000 does not fit in the qint16 that GtPaper uses for sizes, so this shows that an
        // oversized width ends as user-defined instead of matching after a wrap.
        QCOMPARE(sbTxm::PaperRow(40000, 16838), 15);
        int b = -1;
        // The fifth value is the width and is limited to 16840 when the flag is set; one twip more
        // is a fault, and the same width passes without the flag. An empty string means no fault.
        QCOMPARE(sbTxm::PgFault(0, 0, 0, 0, 16840, 33680, true), QString());
        QVERIFY(!sbTxm::PgFault(0, 0, 0, 0, 16841, 1000, true, &b).isEmpty());
        // The optional last argument receives the position of the value at fault, counted from 0:
        // 4 for the width here, 0 for the first margin below.
        QCOMPARE(b, 4);
        QCOMPARE(sbTxm::PgFault(0, 0, 0, 0, 16841, 1000, false), QString());
        // The first and third values are the margins that share the width. 500 + 500 equals the
        // width of 1000 and leaves no room, so a sum equal to the width is already refused.
        QVERIFY(!sbTxm::PgFault(500, 0, 500, 0, 1000, 1000, false, &b).isEmpty());
        QCOMPARE(b, 0);
    }

    // ---- user styles ----------------------------------------------------------------------

    void styleSizeRules_data()
    {
        QTest::addColumn<QList<int>>("sizes"); // 見出1, 見出2, 見出3, 本文, 強調
        // The result is 0 when the sizes pass unchanged, 1 when they are refused and left alone,
        // and 2 when they were rearranged in place.
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("12 accepted") << QList<int>{16, 14, 12, 12, 12} << 0 << QList<int>{16, 14, 12, 12, 12};
        QTest::newRow("14 accepted") << QList<int>{18, 16, 15, 14, 14} << 0 << QList<int>{18, 16, 15, 14, 14};
        // Three equal headings over an allowed body size are spread out to 14, 13 and 12, while
        // body and emphasis keep their 10.
        QTest::newRow("flat 10") << QList<int>{10, 10, 10, 10, 10} << 2 << QList<int>{14, 13, 12, 10, 10};
        // Here the body size changes as well: the headings become 15, 14 and 13, and body and
        // emphasis drop from 14 to 12 to stay below them.
        QTest::newRow("flat 14") << QList<int>{14, 14, 14, 14, 14} << 2 << QList<int>{15, 14, 13, 12, 12};
        // The headings are in order, but 11 is not one of the body sizes 10, 12 and 14, so the set
        // is refused and nothing is altered.
        QTest::newRow("body 11") << QList<int>{16, 14, 12, 11, 11} << 1 << QList<int>{16, 14, 12, 11, 11};
        QTest::newRow("body unlike emphasis") << QList<int>{16, 14, 12, 10, 12} << 1 << QList<int>{16, 14, 12, 10, 12};
    }
    void styleSizeRules()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, result);
        QFETCH(QList<int>, after);
        std::array<UserTextFormat, 8> f;
        for (int i = 0; i < 8; ++i)
            f[size_t(i)] = Frmt::DefFmt(i);
        // Only the first five formats take part in the size rule. Index 3 is the body text, and
        // index 5, set below, is the one that follows it.
        for (int i = 0; i < 5; ++i)
            f[size_t(i)].size = qint16(sizes[i]);
        f[3].font = "IPAGothic";
        // A background unlike the expected 0xFFFFFF, so that the check below can tell whether the
        // format was really overwritten.
        f[5].background = 0xFF;
        QCOMPARE(sbTxm::UsChk(f), result);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(int(f[size_t(i)].size), after[i]);
        // 補足 follows 本文 whenever the sizes pass, and only then.
        QCOMPARE(f[5].font == QLatin1String("IPAGothic"), result != 1);
        QCOMPARE(f[5].background == 0xFFFFFF, result != 1);
        const QString msg = result == 1 ? "HTMに対応の場合､本文のﾌｫﾝﾄｻｲｽﾞは 10(x_small) 12(small) "
                                          "14(medium)のいずれかとし\n本文と強調は同じｻｲｽﾞにしてさい"
            : result == 2               ? "見出しのﾌｫﾝﾄｻｲｽﾞ順に変えます"
                                        : "";
        QCOMPARE(Prompt::Script::Last().text, msg);
    }

    // Follows the formats all the way: from the globals to the page, through edits and OK back to
    // the globals, and from there to the database and back.
    void userStylesShowAndStoreTheFormats()
    {
        openDb();
        // Set after openDb, because loading the formats would have overwritten these values.
        gUsFmt[6].attr[1] = 3; // an alignment the list does not hold
        gUsFmt[6].attr[7] = 55; // kept though the page does not show it
        gUsFmt[0].size = 16;
        gUsFmt[1].size = 14;
        gUsFmt[2].size = 12;
        gUsFmt[3].size = 12;
        gUsFmt[4].size = 12;
        gUsLsp = 1.5f;
        QString line;
        int headList = 0;
        double sample = 0;
        run("US", {}, [&](sbTxm&) {
            line = w<QComboBox>("cbLine")->currentText();
            headList = w<QComboBox>("cbHead")->currentIndex();
            auto* t = w<ptext::TxView>("tTxt");
            // The sample text starts with the first heading, so the size of its first character is
            // that of format 0, the 16 set above.
            t->engine()->setSelection(0, 1);
            sample = t->engine()->fontSize();
            // 見出1 in 18 pt blue through the engine's own font dialog.
            t->engine()->setSelection(0, 3);
            // The edit is made on the sample text itself; on OK the page reads size and colour
            // back from that text into format 0.
            t->engine()->setFontSize(18);
            t->engine()->setTextColor(0xFF0000);
            QComboBox* foot = w<QComboBox>("cbFoot");
            foot->setCurrentIndex(1);
            // As with the paper list, the choice has to be announced by hand. Index 1 of this list
            // ends up as alignment 2 in format 7.
            emit foot->activated(1);
            w<QComboBox>("cbLine")->setEditText("2.5");
            check("ckLF0");
        });
        QCOMPARE(line, QStringLiteral("1.5"));
        // An alignment that the list does not hold leaves it with no selection instead of falling
        // back to its first entry.
        QCOMPARE(headList, -1);
        QCOMPARE(sample, 16.0);
        QCOMPARE(int(gUsFmt[0].size), 18);
        QCOMPARE(gUsFmt[0].colour, 0xFF0000);
        QCOMPARE(int(gUsFmt[7].attr[1]), 2);
        QCOMPARE(int(gUsFmt[6].attr[7]), 55);
        // The typed line spacing of 2.5 is not taken over; the stored value becomes 1.2, while the
        // 1.5 set earlier was shown as it stood.
        QCOMPARE(gUsLsp, 1.2f);
        QCOMPARE(int(gUsFmt[3].attr[4]), 7936);
        // What the database holds is what the editors now use.
        const auto shown = gUsFmt;
        const bool dtp = gUsDtp;
        Frmt::ClearFmt();
        bool ok = false;
        Frmt::LdFrmt(ok);
        QVERIFY(ok);
        QCOMPARE(gUsFmt, shown);
        QCOMPARE(gUsDtp, dtp);
    }

    void userStylesRefusedSizesChangeNothing()
    {
        openDb();
        const auto before = gUsFmt;
        run("US", {}, [&](sbTxm&) {
            auto* t = w<ptext::TxView>("tTxt");
            // Picks the body text in the sample by its caption and gives it 11 pt, a size the rule
            // refuses, so OK must end without touching the globals.
            t->engine()->setSelection(int(t->engine()->text().indexOf("本文")), 2);
            t->engine()->setFontSize(11);
        });
        QVERIFY(Prompt::Script::Last().text.startsWith("HTMに対応の場合"));
        QCOMPARE(gUsFmt, before);
    }

    void userStylesFailedStoreKeepsTheFormerFormats()
    {
        // No database open: the store fails.
        const auto before = gUsFmt;
        run("US", {}, [&](sbTxm&) {
            auto* t = w<ptext::TxView>("tTxt");
            t->engine()->setSelection(0, 3);
            // Changing just a colour keeps the sizes out of play, so the page gets as far as the
            // store, which then fails. The globals must still equal the copy taken before.
            t->engine()->setTextColor(0xFF0000);
        });
        QCOMPARE(Prompt::Script::Last().text, QStringLiteral("ﾕｰｻﾞｰ定義書式を文書ﾃﾞｰﾀｰﾍﾞｰｽに保存できませんでした"));
        QCOMPARE(gUsFmt, before);
    }

    // ---- display, start page, picture layout ------------------------------------------------

    void displayOpensOnTheZoom_data()
    {
        // Zooms with a button of their own select it, such as 100 and 50. Another value, here 90,
        // selects opZoom7 and appears in the text box.
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("typed");
        QTest::newRow("100") << 100 << "opZoom2"
                             << "";
        QTest::newRow("50") << 50 << "opZoom4"
                            << "";
        QTest::newRow("90") << 90 << "opZoom7"
                            << "90";
    }
    void displayOpensOnTheZoom()
    {
        QFETCH(int, zoom);
        QFETCH(QString, option);
        QFETCH(QString, typed);
        eng->setZoom(zoom);
        // View mode 2 belongs to the button opDP1, while opDP0 stands for mode 0, so the number in
        // a button name is not the mode.
        eng->setViewMode(2);
        bool opt = false, centred = false;
        QString text;
        run(
            "DP", {},
            [&](sbTxm&) {
                opt = checked(option);
                centred = checked("opDP1");
                text = box("txZoom")->text();
            },
            false);
        QVERIFY(opt);
        QVERIFY(centred);
        if (!typed.isEmpty())
            QCOMPARE(text, typed);
    }

    void displayOkSetsAndStores_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("zoom");
        // The zoom is held between 10 and 400: 5 becomes 10 and 1000 becomes 400. Text that is no
        // number ends at the lower limit too.
        QTest::newRow("5") << "5" << 10;
        QTest::newRow("1000") << "1000" << 400;
        QTest::newRow("no number") << "abc" << 10;
        // Halves are rounded to the even neighbour: 76.5 gives 76 and 77.5 gives 78. Plain
        // rounding up would fail this row.
        QTest::newRow("76.5") << "76.5" << 76;
        QTest::newRow("77.5") << "77.5" << 78;
    }
    void displayOkSetsAndStores()
    {
        QFETCH(QString, typed);
        QFETCH(int, zoom);
        run("DP", {}, [&](sbTxm&) {
            check("opDP0");
            // Typed key by key, since setText does not send the textEdited signal. No zoom button
            // is clicked, so typing alone must make the entered value count.
            QTest::keyClicks(box("txZoom"), typed);
        });
        QCOMPARE(eng->zoom(), zoom);
        QCOMPARE(eng->viewMode(), 0);
        QCOMPARE(setting("TX_DISP", "ZOOM"), zoom);
        QCOMPARE(setting("TX_DISP", "MODE"), 0);
    }

    void displayFitsToTheControl()
    {
        // Option 6 fits the width. The expected values agree with 97 percent of the ratio: 9700 /
        // 12240 is 79.2 percent, and 97 percent of that is 76.9, rounded to 77.
        QCOMPARE(sbTxm::DpZoom(6, 9700, 6000, 12240, 15840, {}), 77);
        // Option 5 fits the whole page, so the smaller ratio decides: 6000 / 15840 is 37.9
        // percent, which comes to 37 after the same reduction.
        QCOMPARE(sbTxm::DpZoom(5, 9700, 6000, 12240, 15840, {}), 37);
        QCOMPARE(sbTxm::DpZoom(5, 12240, 15840, 12240, 15840, {}), 97);
        // A page without width cannot be fitted and gives -1. A fixed zoom such as option 1 does
        // not look at the sizes, so zeros do no harm there.
        QCOMPARE(sbTxm::DpZoom(6, 9700, 6000, 0, 15840, {}), -1);
        QCOMPARE(sbTxm::DpZoom(1, 0, 0, 0, 0, {}), 125);
        // Through the page: the view of the bound engine is the control.
        ptext::TxView view(eng.get());
        // The view is sized in pixels while DpZoom takes twips, hence the factor of 15 below: 400
        // pixels are 6000 twips. The view is local, so it is gone before cleanup destroys the
        // engine.
        view.resize(400, 300);
        eng->setZoom(100);
        run("DP", {}, [&](sbTxm&) { check("opZoom6"); });
        QCOMPARE(eng->zoom(), sbTxm::DpZoom(6, 400 * 15, 300 * 15, eng->page().width, eng->page().height, {}));
        QCOMPARE(setting("TX_DISP", "MODE"), 0);
    }

    void displayCancelChangesNothing()
    {
        eng->setZoom(90);
        run(
            "DP", {}, [&](sbTxm&) { check("opZoom0"); }, false);
        QCOMPARE(eng->zoom(), 90);
        // Neither the engine nor the settings may change on cancel; -1 shows that no zoom was
        // written.
        QCOMPARE(setting("TX_DISP", "ZOOM"), -1);
    }

    void startPage_data()
    {
        // The data has three fields parted by tabs: two switches, written as 1 or 0 and ON or OFF,
        // and the way of saving.
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("checks"); // chPage, chIME, opSave0, opSave1, opSave2 as 0/1
        QTest::addColumn<QString>("answer");
        QTest::newRow("all on") << "1\tON\t上書" << QStringList{"1", "1", "0", "1", "0"} << "1\tON\t上書";
        QTest::newRow("ignore") << "0\tOFF\t無視" << QStringList{"0", "0", "0", "0", "1"} << "0\tOFF\t無視";
        // With fewer than three fields nothing is used, not even the two that are there, so the
        // page opens on its defaults and answers with them.
        QTest::newRow("two fields") << "1\tON" << QStringList{"0", "0", "1", "0", "0"} << "0\tOFF\t確認";
        QTest::newRow("none") << "" << QStringList{"0", "0", "1", "0", "0"} << "0\tOFF\t確認";
        // An unknown way of saving falls back to 確認 on its own; the two switches before it are
        // still taken over.
        QTest::newRow("other mode") << "1\tON\tなにか" << QStringList{"1", "1", "1", "0", "0"} << "1\tON\t確認";
    }
    void startPage()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, checks);
        QFETCH(QString, answer);
        QStringList got;
        const QString ans = run("IM", data, [&](sbTxm&) {
            for (const char* n : {"chPage", "chIME", "opSave0", "opSave1", "opSave2"})
                got << (checked(QString::fromLatin1(n)) ? "1" : "0");
        });
        QCOMPARE(got, checks);
        QCOMPARE(ans, answer);
        // A cancelled page gives an empty answer and does not hand back the data, so a caller can
        // tell it from OK without changes.
        QCOMPARE(run("IM", data, {}, false), QString());
    }

    void pictureLayout_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("reduce");
        QTest::addColumn<QString>("answer");
        // The first digit is the layout, counted from 1, and the second the reduction, counted
        // from 0: 42 selects opTxf3 and opImg2.
        QTest::newRow("42") << "42"
                            << "opTxf3"
                            << "opImg2"
                            << "42";
        QTest::newRow("empty") << ""
                               << "opTxf0"
                               << "opImg0"
                               << "10";
        QTest::newRow("0") << "0"
                           << "opTxf0"
                           << "opImg0"
                           << "10";
        // 5 is no known layout and falls back to the first, while the 2 after it is kept, so the
        // answer is 12.
        QTest::newRow("52") << "52"
                            << "opTxf0"
                            << "opImg2"
                            << "12";
        // An unknown reduction leaves its whole group without a choice, and the answer then ends
        // in 2, not in the 0 used for empty data.
        QTest::newRow("19") << "19"
                            << "opTxf0"
                            << ""
                            << "12";
        QTest::newRow("21") << "21"
                            << "opTxf1"
                            << "opImg1"
                            << "21";
    }
    void pictureLayout()
    {
        QFETCH(QString, data);
        QFETCH(QString, layout);
        QFETCH(QString, reduce);
        QFETCH(QString, answer);
        bool lay = false;
        // The buttons are counted as well as named, so a row that expects no choice can prove that
        // none of the three is checked.
        int reduced = 0;
        QString which;
        const QString ans = run("TF", data, [&](sbTxm&) {
            lay = checked(layout);
            for (int i = 0; i < 3; ++i)
                if (checked(QStringLiteral("opImg%1").arg(i))) {
                    ++reduced;
                    which = QStringLiteral("opImg%1").arg(i);
                }
        });
        QVERIFY(lay);
        QCOMPARE(reduced, reduce.isEmpty() ? 0 : 1);
        QCOMPARE(which, reduce);
        QCOMPARE(ans, answer);
    }

    // ---- link target ----------------------------------------------------------------------------

    void linkOkChecks_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("typedTarget");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("answer");
        QTest::newRow("caption, no target") << "LK"
                                            << "見出し"
                                            << ""
                                            << "ﾘﾝｸ先が指定されていません"
                                            << "";
        // Blanks around both parts and the control character in the caption are dropped from the
        // answer. Data without a tab, as in the row above, is a caption with no target.
        QTest::newRow("caption and target") << "LK"
                                            << " 見出し\x01 \thttp://a/ "
                                            << ""
                                            << ""
                                            << "見出し\thttp://a/";
        QTest::newRow("no caption") << "LK"
                                    << "\thttp://a/"
                                    << ""
                                    << "ｷｬﾌﾟｼｮﾝが指定されていません"
                                    << "";
        // An object needs no caption: the one passed in is left out, and the answer starts with
        // the tab.
        QTest::newRow("object") << "LK_OBJ"
                                << "pic"
                                << "b.htm"
                                << ""
                                << "\tb.htm";
    }
    void linkOkChecks()
    {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(QString, typedTarget);
        QFETCH(QString, message);
        QFETCH(QString, answer);
        bool stillOpen = false;
        const QString ans = run(mode, data, [&](sbTxm&) {
            if (!typedTarget.isEmpty())
                box("txLnk0")->setText(typedTarget);
            // OK is pressed here first so that the result can be read straight afterwards. When
            // the page is refused, run presses OK once more, which is refused again and leaves the
            // answer empty.
            dlg->OkButton()->click();
            stillOpen = dlg->result() != QDialog::Accepted;
        });
        QCOMPARE(ans, answer);
        QCOMPARE(stillOpen, !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(Prompt::Script::Last().text, message);
    }

    // The three openings use the same dialog and depend on their order, because the check box
    // keeps its state between them. The first opening disables the caption box, and the second
    // starts from the check mark it left behind.
    void linkSelTextFollowsTheCaption()
    {
        bool selOn = false, capEnabled = true, selEnabled = false;
        QString cap;
        run(
            "LK", "見出し",
            [&](sbTxm&) {
                selOn = checked("chLnkHg");
                capEnabled = box("txLnk1")->isEnabled();
                cap = box("txLnk1")->text();
            },
            false);
        QVERIFY(selOn);
        QVERIFY(!capEnabled);
        QCOMPARE(cap, QStringLiteral("見出し"));
        // Still checked: the new caption shows, and the box stays enabled.
        run(
            "LK", "別の語",
            [&](sbTxm&) {
                capEnabled = box("txLnk1")->isEnabled();
                cap = box("txLnk1")->text();
            },
            false);
        QVERIFY(capEnabled);
        QCOMPARE(cap, QStringLiteral("別の語"));
        // No caption: SelText off and unavailable, the box open for typing.
        run(
            "LK", "\turl",
            [&](sbTxm&) {
                selOn = checked("chLnkHg");
                selEnabled = w<QCheckBox>("chLnkHg")->isEnabled();
                capEnabled = box("txLnk1")->isEnabled();
            },
            false);
        QVERIFY(!selOn);
        QVERIFY(!selEnabled);
        QVERIFY(capEnabled);
    }

    void linkFilePick()
    {
        const QString dir = home->filePath("docs");
        const QString report = TestSupport::writeFile(dir + "/report.pdf", QByteArray(1234567, 'x'));
        const QString small = TestSupport::writeFile(dir + "/sub/small.txt", QByteArray(300, 'x'));
        QString cap, target;
        run(
            "LK", "\t",
            [&](sbTxm&) {
                // The button is enabled by hand so that the pick can be tested apart from whatever
                // governs its state. The path is queued before the click, as the click asks for it
                // at once.
                w<QPushButton>("cmLnk0")->setEnabled(true);
                Prompt::Script::Text(report);
                w<QPushButton>("cmLnk0")->click();
                cap = box("txLnk1")->text();
                target = box("txLnk0")->text();
                // The second pick starts where the first one was.
                Prompt::Script::Text(small);
                w<QPushButton>("cmLnk0")->click();
            },
            false);
        QCOMPARE(cap, QStringLiteral("report.pdf (1,235 KB)"));
        QCOMPARE(target, report);
        QCOMPARE(Prompt::Script::Last().kind, QStringLiteral("open"));
        // The start folder comes first in the recorded text, before a bar. It is the folder of the
        // first pick, although the second file lies in a folder below it.
        QVERIFY2(Prompt::Script::Last().extra.startsWith(dir + "|"), qPrintable(Prompt::Script::Last().extra));
        // 300 bytes round to zero kilobytes, and zero is shown as nothing, which leaves the blank
        // before KB. The caption of the first pick has been replaced.
        QCOMPARE(box("txLnk1")->text(), QStringLiteral("small.txt ( KB)"));
        // A cancelled pick empties a typed target.
        run(
            "LK", "\t",
            [&](sbTxm&) {
                box("txLnk0")->setText("typed");
                w<QPushButton>("cmLnk0")->setEnabled(true);
                // An empty path stands for a pick that was cancelled.
                Prompt::Script::Text("");
                w<QPushButton>("cmLnk0")->click();
                target = box("txLnk0")->text();
            },
            false);
        QVERIFY(target.isEmpty());
    }

    void linkFavouritePickWithSelTextCloses()
    {
        // The two shortcut kinds differ in line ends, in the case of the key and in the section
        // name, and LinkFileUrl has to find the target in both.
        const QString url = TestSupport::writeFile(
            home->filePath("bm/Site.url"), "[InternetShortcut]\r\nurl=https://example.org/a\r\nIconIndex=0\r\n");
        const QString desk = TestSupport::writeFile(home->filePath("bm/Wiki.desktop"),
                                                    "[Desktop Entry]\nType=Link\nURL=https://example.org/wiki\n");
        QCOMPARE(sbTxm::LinkFileUrl(url), QStringLiteral("https://example.org/a"));
        QCOMPARE(sbTxm::LinkFileUrl(desk), QStringLiteral("https://example.org/wiki"));
        const QString ans = run(
            "LK", "見出し",
            [&](sbTxm&) {
                // With a caption passed in, SelText is on and the caption is settled, so the
                // target is all that is needed and the pick can finish the dialog.
                Prompt::Script::Text(desk);
                w<QPushButton>("cmLnk1")->click();
            },
            false);
        // The pick pressed OK itself: the answer came before the cancel.
        QCOMPARE(ans, QStringLiteral("見出し\thttps://example.org/wiki"));
        // The bookmarks folder is remembered for the next pick.
        yIni::inst().GetGtx("TX_LINK");
        QCOMPARE(yIni::inst().vGtVal("FAV_FD", QString()), home->filePath("bm"));
    }

    // A kilobyte is 1000 bytes here, rounded to the nearest, with a comma between thousands:
    // 1234567 gives 1,235. 500 bytes is the smallest size shown as 1, and 499 gives an empty text
    // instead of 0.
    void kilobyteCaptions()
    {
        QCOMPARE(sbTxm::KbText(1234567), QStringLiteral("1,235"));
        QCOMPARE(sbTxm::KbText(499), QString());
        QCOMPARE(sbTxm::KbText(500), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestPages)
#include "test_pages.moc"
