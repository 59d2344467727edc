// The editor's popup menus and settings dialog frame: caption mapping, the repeat
// item, display and header items, visibility by editor type, the dialog modes,
// the template submenu and the centimetre texts.
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "editordlg/sbTxm.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QtTest>

using A = sbTxm;
// Lets a menu id of type sbTxm::Arr travel through QVariant, which addColumn and QFETCH need for
// the "arr" column. It has to stand at global scope, ahead of the first use of that column.
Q_DECLARE_METATYPE(sbTxm::Arr)

class TestSbTxm : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // Entry 1 of the edit menu is the repeat item. Its caption is read live, so the text shows
    // what the last choice made of it.
    static QString repeatCaption(sbTxm& m) { return m.item(A::mnEdit, 1)->text(); }
    // Chooses an item through its QAction, as a click would. The option in vOpt is not reset here,
    // so a test that checks it sees what the choice left there.
    static void choose(sbTxm& m, A::Arr a, int i)
    {
        // Without this reset a job code left by an earlier choice could pass as the result of this
        // one. It also makes 0 mean "no job was sent" in the tests below.
        m.iRJb = 0;
        m.item(a, i)->trigger();
    }

private slots:
    // Runs before each test function and each data row. Assigning the new folder destroys the last
    // one, so no file outlives its test.
    void init() { home = TestSupport::freshHome(); }

    void captionsGiveCodes_data()
    {
        // A row names the menu and index to choose, then the three results: the job code, the
        // option that goes with it and the new caption of the repeat item.
        QTest::addColumn<sbTxm::Arr>("arr");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("job");
        QTest::addColumn<QVariant>("opt");
        QTest::addColumn<QString>("repeat");
        // The prefix ends in a full-width space, which is part of the expected caption; an ASCII
        // space here would fail nearly every row.
        const QString r = QStringLiteral("繰り返し(&R)　");
        QTest::newRow("wmf picture") << A::mnLocal << 5 << 35 << QVariant(5) << r + "画像 WMF形式";
        // This row and the next send different jobs, 33 and 34, yet share one repeat caption, so
        // the caption alone does not identify the job.
        QTest::newRow("picture") << A::mnLocal << 3 << 33 << QVariant(3) << r + "画像";
        QTest::newRow("sized picture") << A::mnLocal << 4 << 34 << QVariant(4) << r + "画像";
        // Two items can share one job and differ only in the option: items 17 and 18 both send 54,
        // with options 0 and 1.
        QTest::newRow("indent one") << A::mnSelc << 17 << 54 << QVariant(0) << r + "字下げ";
        QTest::newRow("indent by count") << A::mnSelc << 18 << 54 << QVariant(1) << r + "文字数を指定して字下げ";
        // Undo is the exception among the rows: the repeat item turns into the redo item, so its
        // caption comes without the prefix. It also carries no option, hence the empty QVariant.
        QTest::newRow("undo") << A::mnEdit << 0 << 11 << QVariant() << "やり直し(&R)";
        // For the tag items the option counts from the first of them, not from the top of the
        // menu: item 14 sends 0 and item 16 sends 2, both under job 51.
        QTest::newRow("tag delete") << A::mnLocal << 16 << 51 << QVariant(2) << r + "ﾀｸﾞの削除";
        QTest::newRow("tag") << A::mnLocal << 14 << 51 << QVariant(0) << r + "ﾀｸﾞ";
        QTest::newRow("link change") << A::mnLocal << 12 << 50 << QVariant(1) << r + "ﾊｲﾊﾟｰﾘﾝｸの修正";
        QTest::newRow("tooltip") << A::mnLocal << 19 << 52 << QVariant(0) << r + "ﾂｰﾙﾁｯﾌﾟ";
        QTest::newRow("page break") << A::mnLocal << 25 << 53 << QVariant(25) << r + "改頁";
        QTest::newRow("style 2") << A::mnSelc << 2 << 60 << QVariant(2) << r + "ｽﾀｲﾙ";
        QTest::newRow("font") << A::mnSelc << 9 << 61 << QVariant() << r + "ﾌｫﾝﾄ";
        // The table menus pass a word as the option, not a number. The text must match exactly,
        // half-width kana included.
        QTest::newRow("table left") << A::mnTins << 2 << 80 << QVariant("左") << r + "表挿入";
        QTest::newRow("split below") << A::mnTsp << 1 << 81 << QVariant("下") << r + "表分割";
        QTest::newRow("delete column") << A::mnTdel << 1 << 82 << QVariant("列") << r + "表削除";
        QTest::newRow("select cell") << A::mnTslc << 2 << 83 << QVariant("ｾﾙ") << r + "表選択";
        QTest::newRow("row props") << A::mnProp << 1 << 85 << QVariant("行") << r + "表属性";
        QTest::newRow("ime etc") << A::mnUser << 4 << 68 << QVariant() << r + "初期頁・IME･更新確認";
        QTest::newRow("printer") << A::mnUser << 7 << 69 << QVariant() << r + "既定のﾌﾞﾘﾝﾀ設定";
        QTest::newRow("save page") << A::mnEdit << 18 << 4 << QVariant() << r + "文書を更新";
        QTest::newRow("select all") << A::mnEdit << 10 << 21 << QVariant() << r + "全て選択";
        QTest::newRow("text frame") << A::mnLocal << 8 << 40 << QVariant(8) << r + "ﾃｷｽﾄﾌﾚｰﾑ";
        QTest::newRow("script") << A::mnLocal << 28 << 45 << QVariant(28) << r + "javascript";
    }
    void captionsGiveCodes()
    {
        QFETCH(sbTxm::Arr, arr);
        QFETCH(int, index);
        QFETCH(int, job);
        QFETCH(QVariant, opt);
        QFETCH(QString, repeat);
        // A new object for each row, so the repeat caption can only come from the one choice made
        // here.
        sbTxm m;
        choose(m, arr, index);
        QCOMPARE(m.iRJb, job);
        QCOMPARE(m.vOpt, opt);
        QCOMPARE(repeatCaption(m), repeat);
    }

    // Follows the repeat item through its states on one object: repeating a job, offering redo
    // after an undo, having nothing to redo, and being disabled. The order matters, since each
    // step starts from the caption the last one left.
    void repeatItemTransitions()
    {
        sbTxm m;
        choose(m, A::mnLocal, 5);
        choose(m, A::mnEdit, 1); // the repeat item
        QCOMPARE(m.iRJb, 35);
        // Repeating through the item brings back job 35 but not its option 5: vOpt ends up
        // invalid. Code that receives a repeated job cannot count on the option being there.
        QVERIFY(!m.vOpt.isValid());
        QCOMPARE(repeatCaption(m), QStringLiteral("繰り返し(&R)　画像 WMF形式"));

        choose(m, A::mnSelc, 17);
        // Only the job code is cleared before the direct call, so the 54 below must come from
        // RepertJb itself. The option is expected to be 0 afterwards, unlike after a click on the
        // repeat item.
        m.iRJb = 0;
        m.RepertJb();
        QCOMPARE(m.iRJb, 54);
        QCOMPARE(m.vOpt, QVariant(0));

        choose(m, A::mnEdit, 0);
        QCOMPARE(repeatCaption(m), QStringLiteral("やり直し(&R)"));
        choose(m, A::mnEdit, 1);
        // After an undo the same item sends the redo job 12, not the indent job 54 that was chosen
        // before the undo. Once used, its caption says that nothing can be redone.
        QCOMPARE(m.iRJb, 12);
        QCOMPARE(repeatCaption(m), QStringLiteral("やり直しできません"));

        // A disabled repeat item repeats nothing.
        m.item(A::mnEdit, 1)->setEnabled(false);
        // The reset makes the check meaningful: had RepertJb sent a job despite the disabled item,
        // iRJb would no longer be 0.
        m.iRJb = 0;
        m.RepertJb();
        QCOMPARE(m.iRJb, 0);
    }

    // Paste, document insertion and chart items send their jobs without becoming the thing to
    // repeat.
    void bypassedItemsLeaveRepeat()
    {
        sbTxm m;
        // The font choice puts a known caption on the repeat item first, so that a change by one
        // of the later choices would show.
        choose(m, A::mnSelc, 9);
        const QString before = repeatCaption(m);
        choose(m, A::mnPast, 2);
        QCOMPARE(m.iRJb, 15);
        QCOMPARE(m.vOpt, QVariant(QStringLiteral("PIC")));
        choose(m, A::mnInsDc, 1);
        QCOMPARE(m.iRJb, 31);
        choose(m, A::mnChart, 1);
        QCOMPARE(m.iRJb, 43);
        QCOMPARE(repeatCaption(m), before);
    }

    void initialiseAsksFirst()
    {
        sbTxm m;
        // The answer is set before the choice because the question is asked while the item is
        // being triggered.
        Prompt::Script::Answer(Prompt::Cancel);
        choose(m, A::mnEdit, 8);
        // Cancel stops the job from being sent at all: the code stays at the 0 that choose() put
        // there. With OK the same item sends job 2.
        QCOMPARE(m.iRJb, 0);
        QCOMPARE(Prompt::Script::Last().text, QStringLiteral("文書全体を初期化して良いですか"));
        QCOMPARE(Prompt::Script::Last().style, int(Prompt::OkCancel));
        Prompt::Script::Answer(Prompt::Ok);
        choose(m, A::mnEdit, 8);
        QCOMPARE(m.iRJb, 2);
    }

    // The option is the item's index plus one, and its sign tells on from off: item 1 sends 2 when
    // switched on and -2 when switched off. Counting from one keeps the sign usable for item 0.
    void displayItems()
    {
        sbTxm m;
        choose(m, A::mnDisp, 7);
        QCOMPARE(m.iRJb, 27);
        QCOMPARE(m.vOpt, QVariant(-8));
        // Item 7 also clears the check marks of items 0 to 4, which gives the single switches
        // below a known start. Item 6 does the reverse and sends 7.
        for (int i = 0; i <= 4; ++i)
            QVERIFY(!m.item(A::mnDisp, i)->isChecked());
        choose(m, A::mnDisp, 4); // ruler on
        QCOMPARE(m.vOpt, QVariant(5));
        choose(m, A::mnDisp, 1); // format frame on
        QCOMPARE(m.vOpt, QVariant(2));
        choose(m, A::mnDisp, 1); // and off again
        QCOMPARE(m.vOpt, QVariant(-2));
        choose(m, A::mnDisp, 6);
        QCOMPARE(m.vOpt, QVariant(7));
        for (int i = 0; i <= 4; ++i)
            QVERIFY(m.item(A::mnDisp, i)->isChecked());
    }

    // The sign works as in the display menu, but footer item 1 sends 8 where header item 0 sends
    // 1, so the number also tells the two menus apart. Choosing the same item again negates it.
    void headerFooterItems()
    {
        sbTxm m;
        choose(m, A::mnFooter, 1);
        QCOMPARE(m.iRJb, 56);
        QCOMPARE(m.vOpt, QVariant(8));
        choose(m, A::mnFooter, 1);
        QCOMPARE(m.vOpt, QVariant(-8));
        choose(m, A::mnHeader, 0);
        QCOMPARE(m.vOpt, QVariant(1));
    }

    void objectAndBrowserMenusStoreIndex()
    {
        sbTxm m;
        // These menus report through iOndx and not through iRJb. It starts at -1 because 0 is a
        // valid index.
        m.iOndx = -1;
        m.item(A::mnObjct, 21)->trigger();
        // QCOMPARE wants the same type on both sides, hence the qint16 around the literal.
        QCOMPARE(m.iOndx, qint16(21));
        m.iOndx = -1;
        m.item(A::mnTrx, 2)->trigger();
        QCOMPARE(m.iOndx, qint16(2));
        QCOMPARE(m.item(A::mnTrx, 0)->text(), QStringLiteral("指定範囲をｺﾋﾟｰ(&C)"));
    }

    void popupIsScriptedInTests()
    {
        sbTxm m;
        m.iOndx = -1;
        // The script stands in for the user while Popup runs. If the menu comparison fails,
        // QCOMPARE returns from the lambda only; the item is then not triggered and the last check
        // fails as well.
        sbTxm::PopupScript = [](sbTxm& s, QMenu* menu) {
            QCOMPARE(menu, s.mnObj());
            s.item(sbTxm::mnObjct, 5)->trigger();
        };
        m.Popup(m.mnObj(), QPoint(10, 10));
        // PopupScript is static, so a script left in place would also serve the popups of later
        // tests.
        sbTxm::PopupScript = nullptr;
        QCOMPARE(m.iOndx, qint16(5));
    }

    // One object is switched from type 2 to -2 and then to 4, so the checks cover a change of type
    // on live menus. QAction::isVisible is the action's own flag, so no menu has to be open.
    void visibilityByType()
    {
        sbTxm m;
        // Set ahead of cTyp, so that items 14 to 16 of the object menu are expected hidden even
        // for type 2, which shows the other items checked here.
        IsJet = true; // a file database never offers the enlarged-picture links
        m.cTyp(2);
        QVERIFY(m.item(A::mnSelc, 0)->isVisible());
        QVERIFY(m.item(A::mnLocal, 27)->isVisible());
        QVERIFY(m.item(A::mnLocal, 19)->isVisible());
        for (int i : {14, 15, 16})
            QVERIFY(!m.item(A::mnObjct, i)->isVisible());
        m.cTyp(-2);
        QVERIFY(!m.item(A::mnSelc, 0)->isVisible());
        QVERIFY(m.item(A::mnSelc, 3)->isVisible());
        QVERIFY(!m.item(A::mnUser, 2)->isVisible());
        QVERIFY(!m.item(A::mnLocal, 19)->isVisible());
        QVERIFY(!m.item(A::mnLocal, 28)->isVisible());
        m.cTyp(4);
        QVERIFY(!m.item(A::mnLocal, 0)->isVisible());
        QVERIFY(!m.item(A::mnLocal, 24)->isVisible());
        QVERIFY(m.item(A::mnLocal, 14)->isVisible());
    }

    void dialogModes_data()
    {
        // The first two columns go into Act, the other three are what must come out after Cancel.
        // Act takes mode and data by reference and may change both.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("modeAfter");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("answer");
        // Replace is the find mode with a flag set: RP goes in, FD comes out, and ReplaceFlag()
        // keeps the difference.
        QTest::newRow("replace") << "RP"
                                 << ""
                                 << "FD"
                                 << "検索･置換"
                                 << "";
        // LK_OBJ ends as plain LK in the same way. What sets it apart is that the link caption is
        // not shown, which LinkCaptionShown() reports.
        QTest::newRow("link on object") << "LK_OBJ"
                                        << "cap\turl"
                                        << "LK"
                                        << "ﾘﾝｸ先の設定"
                                        << "";
        QTest::newRow("link") << "LK"
                              << "cap\turl"
                              << "LK"
                              << "ﾘﾝｸ先の設定"
                              << "";
        QTest::newRow("ime") << "IM"
                             << "1\tON\t確認"
                             << "IM"
                             << "初期頁･IME･更新保存の設定"
                             << "";
        // Cancel empties the answer in the other rows, but here the data passed in, 31, comes back
        // unchanged.
        QTest::newRow("layout keeps data") << "TF"
                                           << "31"
                                           << "TF"
                                           << "画像ﾚｲｱｳﾄの既定値"
                                           << "31";
        QTest::newRow("page setup") << "PG"
                                    << ""
                                    << "PG"
                                    << "ﾍﾟｰｼﾞ設定"
                                    << "";
    }
    void dialogModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(QString, modeAfter);
        QFETCH(QString, caption);
        QFETCH(QString, answer);
        sbTxm m;
        bool okShown = false, pageShown = false;
        // Runs in place of the user once Act has prepared the dialog, so the buttons and the page
        // are looked at in the state the user would meet.
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* s = qobject_cast<sbTxm*>(d);
            // isHidden tells whether this widget itself was hidden, while isVisible would also be
            // false for as long as the dialog around it is not on screen.
            okShown = !s->OkButton()->isHidden();
            pageShown = !s->Page(s->Mode())->isHidden();
            // Clicking the real button sends the dialog through its own cancel handling before the
            // script returns.
            s->CancelButton()->click();
            return QDialog::Rejected;
        });
        QString sJb = mode, sAns = data;
        m.Act(sJb, sAns);
        QCOMPARE(sJb, modeAfter);
        QCOMPARE(sAns, answer);
        QCOMPARE(Prompt::Script::Last().title, caption);
        QCOMPARE(okShown, modeAfter != QLatin1String("FD"));
        QVERIFY(pageShown);
        QCOMPARE(m.ReplaceFlag(), mode == QLatin1String("RP"));
        QCOMPARE(m.LinkCaptionShown(), mode != QLatin1String("LK_OBJ"));
        // Asks with the mode as it was passed in, so RP and LK_OBJ must be accepted here and not
        // just the FD and LK they turn into.
        QVERIFY(m.PageReady(mode));
    }

    void centimetres_data()
    {
        QTest::addColumn<float>("twips");
        QTest::addColumn<QString>("text");
        // One centimetre is 567 twips: 11900 / 567 is 20.988, shown with two decimals as 20.99.
        QTest::newRow("11900") << 11900.0f << "20.99";
        QTest::newRow("0") << 0.0f << "0.00";
        QTest::newRow("567") << 567.0f << "1.00";
    }
    void centimetres()
    {
        QFETCH(float, twips);
        QFETCH(QString, text);
        // Fixes the decimal separator to a point whatever the machine's locale. The setting holds
        // for the whole process, so later tests run with it too.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(sbTxm::sTwpsDlg(twips), text);
    }

    void twipsFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("twips");
        QTest::addColumn<bool>("ok");
        // A comma is taken as the decimal separator: 21.00 times 567 is 11907.
        QTest::newRow("comma") << "21,00" << 11907 << true;
        QTest::newRow("empty") << "" << 0 << true;
        // The unit is ignored, and 2.5 times 567 is 1417.5, which goes to the even neighbour 1418.
        QTest::newRow("unit, half to even") << "2.5cm" << 1418 << true;
        // 9999999 times 567 is about 5.67 billion, beyond a 32-bit int, so the result is 0 and the
        // flag turns false. Empty text is also 0 but counts as fine, so only the flag separates
        // the two.
        QTest::newRow("too large") << "9999999" << 0 << false;
    }
    void twipsFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, twips);
        QFETCH(bool, ok);
        // Starts as true so that the "too large" row proves nDlgTwps really writes the flag.
        bool fits = true;
        QCOMPARE(sbTxm::nDlgTwps(text, &fits), twips);
        QCOMPARE(fits, ok);
    }

    void likePatterns_data()
    {
        // The pattern must cover the whole name and respects case. Besides * and ? it knows # for
        // one digit, [abc] for one of a set and [!abc] for one outside it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        QTest::newRow("star") << "a.doc"
                              << "*.doc" << true;
        QTest::newRow("case") << "b.DOC"
                              << "*.doc" << false;
        QTest::newRow("longer ext") << "c.docx"
                                    << "*.doc" << false;
        QTest::newRow("digit") << "t1.txt"
                               << "t#.txt" << true;
        QTest::newRow("not digit") << "tx.txt"
                                   << "t#.txt" << false;
        QTest::newRow("set") << "b.txt"
                             << "[abc].txt" << true;
        QTest::newRow("negated set") << "b.txt"
                                     << "[!abc].txt" << false;
        QTest::newRow("one char") << "ab.rtf"
                                  << "a?.rtf" << true;
    }
    void likePatterns()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QCOMPARE(sbTxm::LikeMatch(name, pattern), match);
    }

    void templateMenu()
    {
        const QString fd = home->filePath("tmpl");
        // Of these three only a.doc fits *.doc: b.DOC differs in case and c.docx has a letter too
        // many. The submenu therefore gets the single index 0.
        for (const char* n : {"a.doc", "b.DOC", "c.docx"})
            TestSupport::writeFile(fd + "/" + n, "x");
        sbTxm m;
        m.SetInsTmplt(fd, QStringLiteral("*.doc"));
        QVERIFY(m.item(A::mnInsDc, 3)->isVisible());
        QCOMPARE(m.indexes(A::mnInsDcTp), QList<int>{0});
        QCOMPARE(m.item(A::mnInsDcTp, 0)->text(), QStringLiteral("a.doc"));
        QCOMPARE(m.TemplateFolder(), fd);
        // A folder that does not exist leaves nothing to offer, so the entry for the submenu
        // disappears. The folder remembered from the successful call stays.
        m.SetInsTmplt(home->filePath("none"), QStringLiteral("*"));
        QVERIFY(!m.item(A::mnInsDc, 3)->isVisible());
        QCOMPARE(m.TemplateFolder(), fd);
    }

    void templateInsertion()
    {
        const QString fd = home->filePath("tmpl");
        TestSupport::writeFile(fd + "/X.TXT", "inserted");
        TestSupport::writeFile(fd + "/y.html", "<html><body>web</body></html>");
        // Declared before m, which is handed its address, so the engine is destroyed after the
        // menu object.
        ptext::TxEngine eng;
        eng.setText(QStringLiteral("AB"));
        // A caret between A and B, with nothing selected: position 1, length 0.
        eng.setSelection(1, 0);
        sbTxm m;
        m.cOn(&eng);
        m.SetInsTmplt(fd, QStringLiteral("*"));
        int txt = -1, html = -1;
        // The entries are told apart by caption, so the test does not depend on the order in which
        // the folder is listed.
        for (int i : m.indexes(A::mnInsDcTp))
            (m.item(A::mnInsDcTp, i)->text() == QLatin1String("X.TXT") ? txt : html) = i;
        m.item(A::mnInsDcTp, html)->trigger();
        // Choosing the HTML file leaves the text as it was. The text file, with its extension in
        // capitals, goes in at the caret and turns AB into AinsertedB.
        QCOMPARE(eng.text(), QStringLiteral("AB"));
        m.item(A::mnInsDcTp, txt)->trigger();
        QCOMPARE(eng.text(), QStringLiteral("AinsertedB"));
        // The insertion is done on the attached engine directly; no job code is left for the
        // caller to carry out.
        QCOMPARE(m.iRJb, 0);
    }
};

// Functions ending in _data are not run as tests of their own; Qt Test calls them to fill the rows
// of the function with the same name.
QTEST_MAIN(TestSbTxm)
#include "test_sbtxm.moc"
