// Declaration lists, attribute texts, colours, column groups and the class list of
// the HTML converter.
#include "publish/converter/yHtm.h"

#include "HtmFixture.h"

#include <QtTest>
#include <stdexcept>

// Pins the text results of the yHtm helpers that edit declaration lists, attribute texts, widths
// and class lists. The helpers under test mostly rewrite a QString in place, so a typical test
// fetches a data row into a local, passes it to the helper and compares that same local with the
// expected column. The class tests instead carry one list text through a series of GtClass calls,
// because the number of a class depends on what was recorded before. ClsCss then turns such a list
// into the style block. Shared state is the global format table, which sets the scale for CnvPtPc.
class TestHtmCss : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and again before each data row. cnvPtPcBodySize
    // leaves the body size at 0, so later tests need the formats set anew.
    void init() { defaultFormats(); }

    void addCss_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("result");
        // A list that does not end in a semicolon gets one before anything is appended. This holds
        // for the empty list too, hence the leading semicolon.
        QTest::newRow("empty list") << ""
                                    << "color:red"
                                    << ";color:red;";
        QTest::newRow("line-height skipped") << "color:red"
                                             << "line-height:150%;font-weight:bold"
                                             << "color:red;font-weight:bold;";
        // The property name is looked for as plain text, so color counts as present inside
        // background-color and nothing is added.
        QTest::newRow("background-color names color") << "background-color:#FFFFFF;"
                                                      << "color:#000000"
                                                      << "background-color:#FFFFFF;";
        // The value already in the list wins and keeps its spelling: font-size:10pt is dropped,
        // and only color:red is appended.
        QTest::newRow("property already there, any case") << "FONT-SIZE:9pt;"
                                                          << "font-size:10pt;color:red"
                                                          << "FONT-SIZE:9pt;color:red;";
    }
    void addCss()
    {
        QFETCH(QString, list);
        QFETCH(QString, added);
        yHtm::AddCss(list, added);
        QTEST(list, "result");
    }

    void mrgCss_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("result");
        // Only the source loses its padding and margin. The target's own margin-left survives, but
        // moves to the front of the result.
        QTest::newRow("mode 1 drops padding and margin of the source")
            << "color:red;margin-left:5pt"
            << "padding:2pt;font-weight:bold" << 1 << "margin-left:5pt;color:red;font-weight:bold;";
        QTest::newRow("mode 0 source wins") << "text-align:center;font-size:10pt;"
                                            << "font-size:12pt;" << 0 << "text-align:center;font-size:12pt;";
        // Unlike AddCss, merging into an empty target leaves no leading semicolon.
        QTest::newRow("empty target") << ""
                                      << "color:red;" << 0 << "color:red;";
    }
    void mrgCss()
    {
        QFETCH(QString, target);
        QFETCH(QString, source);
        QFETCH(int, mode);
        yHtm::MrgCss(target, source, mode);
        QTEST(target, "result");
    }

    void delCss_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QString>("result");
        // The blank that separated the removed item from the one before it goes as well.
        QTest::newRow("blank after semicolon") << "a:1; b:2;c:3"
                                               << "b:2"
                                               << "a:1;c:3";
        // An item is matched together with its closing semicolon, so a last item that lacks one is
        // not found.
        QTest::newRow("last item without semicolon stays") << "a:1;b:2"
                                                           << "b:2"
                                                           << "a:1;b:2";
        QTest::newRow("row defaults") << "text-align: left;vertical-align: top;width:5pt;"
                                      << "text-align: left;vertical-align: top;"
                                      << "width:5pt;";
    }
    void delCss()
    {
        QFETCH(QString, list);
        QFETCH(QString, removal);
        yHtm::DelCss(list, removal);
        QTEST(list, "result");
    }

    // DelAttr serves two kinds of text: attributes written name="value" and declarations written
    // name:value;. The rows cover both, as their leftovers differ.
    void delAttr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("attribute keeps the blank before it") << "href=\"x\" style=\"y\""
                                                             << "style"
                                                             << "href=\"x\" ";
        QTest::newRow("declaration, any case") << "padding-top:2pt;width:50pt"
                                               << "padding-Top"
                                               << "width:50pt;";
        // The name matches anywhere in the text, and the cut runs from the match through the next
        // semicolon. The front part of a longer property name is therefore left standing.
        QTest::newRow("substring: width inside border-width") << "border-width:1px;"
                                                              << "width"
                                                              << "border-";
        // The first match is the tail of background-color, so color:#FFF; is cut. The remaining
        // background- then joins color:#00F, and a closing semicolon is added.
        QTest::newRow("color found inside background-color first") << "background-color:#FFF;color:#00F"
                                                                   << "color"
                                                                   << "background-color:#00F;";
        // A declaration list gets its closing semicolon even when nothing was removed. The next
        // two rows show that an attribute text and an empty text do not.
        QTest::newRow("missing: semicolon stays") << "a:1"
                                                  << "b"
                                                  << "a:1;";
        QTest::newRow("missing attribute") << "src=\"a\""
                                           << "title"
                                           << "src=\"a\"";
        QTest::newRow("empty text") << ""
                                    << "color"
                                    << "";
    }
    void delAttr()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        yHtm::DelAttr(text, name);
        QTEST(text, "result");
    }

    void movAttr_data()
    {
        QTest::addColumn<QString>("attrs");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QString>("attrsOut");
        QTest::addColumn<QString>("styleOut");
        QTest::newRow("align") << "align=\"center\" width=\"50\""
                               << ""
                               << "align"
                               << "text-align"
                               << "width=\"50\""
                               << "text-align:center;";
        // A blank joins the new declaration to a style that already has text; the row above shows
        // that an empty style gets none.
        QTest::newRow("appended to style, blank after =") << "bgcolor= \"#FF0000\""
                                                          << "height:9pt;"
                                                          << "bgcolor"
                                                          << "background-color"
                                                          << ""
                                                          << "height:9pt; background-color:#FF0000;";
        // Without the attribute no declaration is added, yet the style still comes back trimmed.
        QTest::newRow("absent") << "width=\"5\""
                                << " x:1; "
                                << "align"
                                << "text-align"
                                << "width=\"5\""
                                << "x:1;";
    }
    void movAttr()
    {
        QFETCH(QString, attrs);
        QFETCH(QString, style);
        QFETCH(QString, attr);
        QFETCH(QString, prop);
        yHtm::MovAttr(attrs, style, attr, prop);
        QTEST(attrs, "attrsOut");
        QTEST(style, "styleOut");
    }

    void cnvPtPc_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("result");
        QTest::newRow("14pt") << "font-size:14pt;"
                              << "font-size:140%;";
        // The points are rounded to a whole number before scaling: 10.5 goes to the even 10, and
        // 10 of 10 is 100%, not 105%.
        QTest::newRow("half to even") << "font-size:10.5pt;"
                                      << "font-size:100%;";
        QTest::newRow("upper-case unit stays") << "font-size:12PT;"
                                               << "font-size:12PT;";
        // 23/10*100 can land just below 230 in binary floating point, where cutting off the
        // fraction would give 229. The property name matches in either case, and the blank after
        // the colon is dropped.
        QTest::newRow("exact whole percent") << "font-size:23pt;color:red;FONT-SIZE: 41pt;"
                                             << "font-size:230%;color:red;FONT-SIZE:410%;";
        QTest::newRow("no semicolon ends it") << "font-size:14pt"
                                              << "font-size:14pt";
        // A size in another unit is passed over, and the search goes on to the next font-size.
        QTest::newRow("other unit") << "font-size:12px;font-size:9pt;"
                                    << "font-size:12px;font-size:90%;";
    }
    void cnvPtPc()
    {
        QFETCH(QString, list);
        yHtm h; // body text of the default formats: 10pt
        h.CnvPtPc(list);
        QTEST(list, "result");
    }

    // The scale is the body-text size; a size of 0 leaves the points alone.
    void cnvPtPcBodySize()
    {
        yHtm h;
        // Changed after h was built, so the result also shows that the size in force at the call
        // is what counts: 9 of 12 is 75%, 18 of 12 is 150%.
        gUsFmt[3].size = 12;
        QString s = "font-size:9pt;font-size:18pt;";
        h.CnvPtPc(s);
        QCOMPARE(s, QString("font-size:75%;font-size:150%;"));
        gUsFmt[3].size = 0;
        s = "font-size:9pt;";
        h.CnvPtPc(s);
        QCOMPARE(s, QString("font-size:9pt;"));
    }

    void hsRgb_data()
    {
        QTest::addColumn<qint32>("colour");
        QTest::addColumn<QString>("hex");
        // The lowest byte is red and the third byte is blue, so the pairs come out in reverse
        // order: FF,80,80 becomes 80,80,FF.
        QTest::newRow("FF8080") << qint32(0xFF8080) << "8080FF";
        QTest::newRow("404080") << qint32(0x404080) << "804040";
        QTest::newRow("zero") << qint32(0) << "000000";
        QTest::newRow("high byte ignored") << qint32(0x7F0000FF) << "FF0000";
    }
    void hsRgb()
    {
        QFETCH(qint32, colour);
        QTEST(yHtm::HsRGB(colour), "hex");
    }

    void chkColW_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("match");
        QTest::addColumn<QString>("bOut");
        // 96/100 is 0.96, above the limit, so the columns match and b takes over the width of a.
        // Its other attributes stay.
        QTest::newRow("near") << "width=\"100\""
                              << "border=\"1\" width=\"96\"" << true << "border=\"1\" width=\"100\"";
        // The limit itself is excluded: a ratio of exactly 0.95 is no match, and b keeps its
        // width.
        QTest::newRow("0.95 is not near") << "width=\"100\""
                                          << "width=\"95\"" << false << "width=\"95\"";
        // A text without a width counts as width 0, which matches only another 0, as in the next
        // row.
        QTest::newRow("one zero") << ""
                                  << "width=\"50\"" << false << "width=\"50\"";
        QTest::newRow("both zero") << "x"
                                   << "y" << true << "y";
        QTest::newRow("equal") << "width=\"400\""
                               << "width=\"400\"" << true << "width=\"400\"";
        QTest::newRow("390 of 400") << "width=\"400\""
                                    << "width=\"390\"" << true << "width=\"400\"";
    }
    void chkColW()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QTEST(yHtm::ChkColW(a, b), "match");
        QTEST(b, "bOut");
    }

    void makeColG_data()
    {
        QTest::addColumn<QString>("widths");
        QTest::addColumn<QStringList>("percents");
        // Each column but the last is rounded by itself, and the last takes what is left of 100:
        // 33, 33, then 100-66=34.
        QTest::newRow("thirds") << "1,1,1" << QStringList{"33", "33", "34"};
        QTest::newRow("two halves") << "320,320" << QStringList{"50", "50"};
        // 150 of 400 is 37.5, which rounds to 38. The last column has the same width but gets the
        // rest, 100-25-38=37.
        QTest::newRow("half to even") << "100,150,150" << QStringList{"25", "38", "37"};
        QTest::newRow("one column") << "7" << QStringList{"100"};
        // With a total of 0 there is nothing to divide by, so the columns count as equally wide.
        QTest::newRow("zero total shares equally") << "0,0,0,0" << QStringList{"25", "25", "25", "25"};
        // The expected 60 means a whole-number total of 4 rather than 4.9, as 2.4/4 is 60%. Two
        // such columns already make 120, so the rest of -20 is held at 0.
        QTest::newRow("last never below 0") << "2.4,2.4,0.1" << QStringList{"60", "60", "0"};
    }
    void makeColG()
    {
        QFETCH(QString, widths);
        QFETCH(QStringList, percents);
        // The text is compared byte for byte: lines end in CR LF, except the closing tag, which
        // has no line break after it.
        QString want = "    <colgroup>\r\n";
        for (const QString& p : percents)
            want += "      <col width='" + p + "%'>\r\n";
        want += "    </colgroup>";
        QCOMPARE(yHtm::MakeColG(widths), want);
    }
    // A width that is no number is not taken as 0; the exception reaches the caller.
    void makeColGNotANumber() { QVERIFY_THROWS_EXCEPTION(std::invalid_argument, yHtm::MakeColG("10,abc")); }

    void gtClass()
    {
        QString lst, cls;
        // Each entry is a tag and its declarations, parted by the first bar. The order matters,
        // since a pair seen before must get its earlier class back.
        const QStringList names = {"span|color:red;", "span|color:red;", "span|color:blue;",
                                   "p|color:red;",    "td|width:5pt;",   "img|border:0;",
                                   "###|x:1;",        "span|COLOR:RED;", "span|color:  red;"};
        QStringList got;
        for (const QString& n : names) {
            yHtm::GtClass(n.section('|', 0, 0), n.section('|', 1), lst, cls);
            got << cls;
        }
        // A class is the first two characters of the tag plus a number counted per tag. COLOR:RED
        // finds the record of color:red, while a blank after the colon makes a different text and
        // so a new class. The tag ### gets no class and no record.
        QCOMPARE(got, (QStringList{"sp01", "sp01", "sp02", "p01", "td01", "im01", "", "sp01", "sp03"}));
        // A record holds the number, the selector with its class prefix, and the declarations,
        // parted by tabs and ended by CR. Records stand in order of first use, and a run of blanks
        // is stored as one.
        QCOMPARE(lst,
                 QString("1\tspan.sp\tcolor:red;\r2\tspan.sp\tcolor:blue;\r1\tp.p\tcolor:red;\r"
                         "1\ttd.td\twidth:5pt;\r1\timg.im\tborder:0;\r3\tspan.sp\tcolor: red;\r"));
    }
    // The class list is a text searched without regard to case; classes come out
    // as that search gives them, whatever the selectors and declarations hold.
    void gtClassKinds_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("classes");
        // Records are found and counted without regard to case, but the prefix keeps the case of
        // the tag asked for. SPAN thus shares number 1 with span, and Span with new declarations
        // gets 2.
        QTest::newRow("case of the tag") << QStringList{"span|color:red;", "SPAN|color:red;", "Span|x:1;"}
                                         << QStringList{"sp01", "SP01", "Sp02"};
        // The selector aa also matches at the end of aaa, so aa with x:1; takes the number of the
        // record of aaa and adds none. That is why aa with y:1; still starts at 01.
        QTest::newRow("tag ending another tag's name")
            << QStringList{"aaa|x:1;", "aa|x:1;", "aa|y:1;", "aaa|y:1;"} << QStringList{"aa01", "aa01", "aa01", "aa02"};
        // The declarations must follow the selector directly, so b:2; is not found at the end of
        // a:1;b:2; and gets its own number.
        QTest::newRow("declarations ending another's")
            << QStringList{"td|a:1;b:2;", "td|b:2;", "td|A:1;B:2;"} << QStringList{"td01", "td02", "td01"};
        QTest::newRow("tab in a tag") << QStringList{"p\tq|x:1;", "p|x:1;", "p\tq|x:1;", "p|\tq\tx:1;"}
                                      << QStringList{"p\t01", "p01", "p\t01", "p02"};
        // The search takes the CR inside the first declarations for the end of a record. A later
        // x:1; therefore finds that record and gets li01, while y:2; is not found after its
        // selector.
        QTest::newRow("line break in declarations")
            << QStringList{"li|x:1;\ry:2;", "li|y:2;", "li|x:1;"} << QStringList{"li01", "li02", "li01"};
    }
    void gtClassKinds()
    {
        QFETCH(QStringList, in);
        QString lst, cls;
        QStringList got;
        // The list is run through twice, so that the second round asks only for pairs already
        // seen.
        for (const QString& n : in + in) {
            yHtm::GtClass(n.section('|', 0, 0), n.section('|', 1), lst, cls);
            got << cls;
        }
        // The column describes the first round; the second is checked only against the memo run
        // below.
        QTEST(got.mid(0, in.size()), "classes");
        // A page's records take their classes through a memo: the same classes and
        // the same list, every pair given twice.
        QString lstMemo;
        QStringList gotMemo;
        yHtm::ClsMemo memo;
        for (const QString& n : in + in) {
            yHtm::GtClass(n.section('|', 0, 0), n.section('|', 1), lstMemo, cls, memo);
            gotMemo << cls;
        }
        QCOMPARE(gotMemo, got);
        QCOMPARE(lstMemo, lst);
    }
    void gtClassBeyond99()
    {
        QString lst, cls;
        for (int i = 1; i <= 100; ++i)
            yHtm::GtClass("span", QString("z-index:%1;").arg(i), lst, cls);
        // The number is padded to two digits but not cut to them, so the hundredth class gets
        // three.
        QCOMPARE(cls, QString("sp100"));
    }

    void clsCss()
    {
        yHtm h;
        // The records are out of order on purpose: the output is sorted by selector and then by
        // number. Blanks around the declarations are trimmed, and the record of a, which has none,
        // yields no rule.
        QString lst = "2\tspan.sp\tcolor:blue;\r1\tspan.sp\tcolor:#FF0000;\r1\tdiv.di\t text-align:center;x:1; \r"
                      "1\ta.a\t\r";
        h.ClsCss("<style>\r\n", lst);
        QCOMPARE(lst,
                 QString("<style>\r\n"
                         "    div.di01 {text-align:center;x:1;}\r\n"
                         "    span.sp01 {color:#FF0000;}\r\n"
                         "    span.sp02 {color:blue;}\r\n"
                         "</style>\r\n"));
        QString book = "1\tdiv.di\ttext-align:center;color:red;\r1\tp.p\ttext-align:center;\r";
        // With this value a centred div loses its text-align, while a centred p keeps it. The call
        // above, with iDtd untouched, keeps it for div too.
        h.iDtd = 4;
        h.ClsCss("", book);
        QCOMPARE(book, QString("    div.di01 {color:red;}\r\n    p.p01 {text-align:center;}\r\n</style>\r\n"));
        QString none;
        // An empty list still yields the opening text and the closing tag, so the block is
        // complete.
        h.ClsCss("<style type=\"text/css\">\r\n", none);
        QCOMPARE(none, QString("<style type=\"text/css\">\r\n</style>\r\n"));
    }
};

// Only a QCoreApplication is created, so a test that needs fonts or other GUI services cannot be
// added here without changing this macro.
QTEST_GUILESS_MAIN(TestHtmCss)
#include "test_htmcss.moc"
