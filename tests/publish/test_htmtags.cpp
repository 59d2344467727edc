// The export split, the tokenizer that turns the body into tag records, the
// coloured-paragraph split and the record search.
#include "publish/converter/yHtm.h"

#include "HtmFixture.h"

#include <QtTest>

namespace {
// Arial does not reach the records: the font name of gUsFmt[3] takes its place, while
// font-size:10pt is kept. That is why the rows below expect a font-family the page never names.
// The background colour is not handed on to the elements inside.
const QString BODY = "<body style=\"font-family:'Arial';font-size:10pt;background-color:#FFFFFF\">\r\n";

// One line per record: tag | kind | attributes | style | text.
QStringList records(yHtm& h, QString sBody)
{
    // sBody is a copy of the caller's string, so whatever SetTags does to it stays in this
    // function; the result is read from h.
    h.SetTags(sBody, "/site/pub/1001.htm", "");
    QStringList out;
    // Records count from 1, so nTag is itself a valid index.
    for (int i = 1; i <= h.nTag; ++i) {
        const TagRec& r = h.aTag[i];
        // In the expected strings, kind is 1 for a start tag, -1 for an end tag and 0 for text.
        // The last three fields go through a single arg() call, which replaces in one pass, so a
        // percent sign with a digit inside a style or text is not taken for a place marker.
        out << QString("%1|%2|%3|%4|%5").arg(r.sTag).arg(r.iKnd).arg(r.sAtr, r.sCss, r.sTxt);
    }
    return out;
}

// The records that follow the body start tag.
QStringList afterBody(const QString& sHtml)
{
    yHtm h;
    QStringList r = records(h, BODY + sHtml);
    // The body tag has to be parsed with the rest because its font goes into the styles of
    // top-level elements. Its own record is checked in bodyRecord.
    r.removeFirst();
    return r;
}
} // namespace

class TestHtmTags : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The formats live in globals that
    // formatsOfTheDatabase overwrites, so no test may count on values left by another.
    void init() { defaultFormats(); }

    void spltExp_data()
    {
        QTest::addColumn<QString>("exp");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("base");
        // The head keeps everything before the body tag, line end included, and an upper-case BODY
        // is found too.
        QTest::newRow("whole") << "<html><head><base href=\"file:///w/\"></head>\r\n<BODY x>t</body>" << true
                               << "<html><head><base href=\"file:///w/\"></head>\r\n"
                               << "<BODY x>t</body>"
                               << "file:///w/";
        QTest::newRow("no head end") << "<html><body>t" << true << "<html>"
                                     << "<body>t"
                                     << "";
        // The first <body> stands before </head>, so taking the first match in the whole text
        // would cut the page inside the comment.
        QTest::newRow("body inside the head is not the body")
            << "<head><!--<body>--></head><body>t" << true << "<head><!--<body>--></head>"
            << "<body>t"
            << "";
        // Without a body the call fails and the head stays empty too, although this export has
        // one.
        QTest::newRow("no body") << "<html><head></head><p>x</p></html>" << false << ""
                                 << ""
                                 << "";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << "";
    }
    void spltExp()
    {
        QFETCH(QString, exp);
        QString hd, bd, base;
        // This call fills hd, bd and base, so it must come before the checks on them.
        QTEST(yHtm::SpltExp(exp, hd, bd, base), "ok");
        QTEST(hd, "head");
        QTEST(bd, "body");
        QTEST(base, "base");
    }

    void tokenize_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("recs");
        // Only the tag name changes to div; the text field still holds the original <p>. The style
        // starts with a semicolon because the body font is appended to an empty style.
        QTest::newRow("paragraph becomes div")
            << "<p>x</p>"
            << QStringList{"div|1||;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<p>", "val|0|||x",
                           "/div|-1|||</div>"};
        // The blank before the slash decides: with it the tag is br of kind 0, without it the name
        // is "br/", of kind 1, and it takes the body font.
        QTest::newRow("br forms") << "<br /><br/>"
                                  << QStringList{"br|0|||<br>",
                                                 "br/|1||;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<br/>"};
        // The title goes from an img, while the span row further down keeps its title.
        QTest::newRow("img with style loses the final slash")
            << "<img src=\"a.jpg\" title=\"t\" style=\"width:10pt\" />"
            << QStringList{"img|0|src=\"a.jpg\" |width:10pt|<img src=\"a.jpg\" title=\"t\" style=\"width:10pt\" />"};
        QTest::newRow("img without style keeps it")
            << "<img src=\"a.jpg\" />" << QStringList{"img|0|src=\"a.jpg\" /||<img src=\"a.jpg\" />"};
        // Only the table, at the top level, carries the body font; tr and td lie deeper and get
        // none.
        QTest::newRow("cell padding removed")
            << "<table><tr><td style=\"padding-top:2pt;width:50pt\">x</td>"
            << QStringList{"table|1||;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<table>", "tr|1|||<tr>",
                           "td|1||width:50pt;|<td style=\"padding-top:2pt;width:50pt\">", "val|0|||x",
                           "/td|-1|||</td>"};
        // The cellpadding of 0 is removed and the one of 3 stays, along with the blank before
        // border.
        QTest::newRow("table attributes")
            << "<table cellspacing=\"0\" cellpadding=\"0\" cols=\"2\" border=\"1\" cellpadding=\"3\">"
            << QStringList{"table|1| border=\"1\" cellpadding=\"3\"|;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|"
                           "<table cellspacing=\"0\" cellpadding=\"0\" cols=\"2\" border=\"1\" cellpadding=\"3\">"};
        QTest::newRow("nested div gets no body font")
            << "<div style=\"color:red\"><div style=\"color:blue\">"
            << QStringList{"div|1||color:red;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<div style=\"color:red\">",
                           "div|1||color:blue|<div style=\"color:blue\">"};
        // The same tag text gives two different styles depending on depth, so a result remembered
        // by tag text alone would fail here.
        QTest::newRow("same tag at the top, nested and at the top again")
            << "<div style=\"color:red\"><div style=\"color:red\"></div></div><div style=\"color:red\">"
            << QStringList{"div|1||color:red;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<div style=\"color:red\">",
                           "div|1||color:red|<div style=\"color:red\">", "/div|-1|||</div>", "/div|-1|||</div>",
                           "div|1||color:red;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<div style=\"color:red\">"};
        // The second body names no font-family, so its paragraph gets font-size:20pt and nothing
        // from the first body.
        QTest::newRow("a later body's font for the same tag")
            << "<p style=\"color:red\">x</p></body><body style=\"font-size:20pt;\"><p style=\"color:red\">"
            << QStringList{"div|1||color:red;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<p style=\"color:red\">",
                           "val|0|||x",
                           "/div|-1|||</div>",
                           "/body|-1|||</body>",
                           "body|1|||<body style=\"font-size:20pt;\">",
                           "div|1||color:red;font-size:20pt;|<p style=\"color:red\">"};
        // The o:p is never closed, so the paragraph counts as nested and its style stays empty.
        QTest::newRow("unclosed start tag raises the depth")
            << "<o:p><p>x</p>"
            << QStringList{"o:p|1||;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|<o:p>", "div|1|||<p>", "val|0|||x",
                           "/div|-1|||</div>"};
        // The paragraph has its own font-size, so only the font-family is added. Zero indents and
        // the default line height are dropped, and the double blank shrinks to one.
        QTest::newRow("cleaned style, body font not repeated")
            << "<p style=\"text-indent:0pt;margin-left:0pt;line-height:120%;font-size:12pt;  color:red\">"
            << QStringList{"div|1||font-size:12pt; color:red;font-family:'ＭＳ Ｐゴシック';|"
                           "<p style=\"text-indent:0pt;margin-left:0pt;line-height:120%;font-size:12pt;  color:red\">"};
        QTest::newRow("link loses its colour")
            << "<a href=\"http://x/\" style=\"color:#0000FF;font-weight:bold\">"
            << QStringList{"a|1|href=\"http://x/\"|font-weight:bold;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|"
                           "<a href=\"http://x/\" style=\"color:#0000FF;font-weight:bold\">"};
        QTest::newRow("style without closing quote is tolerated")
            << "<span title=\"t\" style=\"color:red>x"
            << QStringList{"span|1|title=\"t\"|color:red;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|"
                           "<span title=\"t\" style=\"color:red>",
                           "val|0|||x"};
        QTest::newRow("ideographic space held as a placeholder")
            << (QString("a") + QChar(0x3000) + "b") << QStringList{QString("val|0|||a") + QChar(0x2177) + "b"};
        // The text fields show the rewritten tags, so the split comes before the records are made.
        // The span is nested and gets no body font.
        QTest::newRow("coloured paragraph split")
            << "<p style=\"text-align:center;background-color:#FFFF00\">a|b^c</p>"
            // The first item is one string split over two lines, not two missing a comma.
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
            << QStringList{"div|1||text-align:center;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|"
                           "<p style=\"text-align:center;\">",
                           "span|1||background-color:#ffff00;|<span style=\"background-color:#ffff00;\">",
                           "val|0|||a|b^c", "/span|-1|||</span>", "/div|-1|||</div>"};
        // Tag names are matched by case here: P is neither split nor renamed to div, yet it still
        // takes the body font.
        QTest::newRow("upper-case paragraph not split")
            << "<P style=\"background-color:#FFFF00\">x</P>"
            << QStringList{"P|1||background-color:#FFFF00;font-family:'ＭＳ Ｐゴシック';font-size:10pt;|"
                           "<P style=\"background-color:#FFFF00\">",
                           "val|0|||x", "/P|-1|||</P>"};
    }
    void tokenize()
    {
        QFETCH(QString, html);
        QTEST(afterBody(html), "recs");
    }

    void bodyRecord()
    {
        yHtm h;
        const QStringList r = records(h, BODY + "</body>\r\n</html>");
        // The body's style stays in the text field, with the style field empty. value() yields an
        // empty string for a missing record, so a short list fails the comparison instead of
        // crashing.
        QCOMPARE(r.value(0), QString("body|1|||" + BODY.trimmed().replace("'Arial'", "'ＭＳ Ｐゴシック'")));
        QCOMPARE(r.value(1), QString("/body|-1|||</body>"));
        QCOMPARE(r.value(2), QString("/html|-1|||</html>"));
    }

    // The body font and the line height that needs no declaration come from the
    // database's formats.
    void formatsOfTheDatabase()
    {
        gUsFmt[3].font = "IPAGothic";
        gUsLsp = 1.5f;
        // With the factor at 1.5 the 150% declaration is the one dropped, and 120% stays.
        QCOMPARE(afterBody("<p style=\"line-height:150%;line-height:120%;\">"),
                 QStringList{"div|1||line-height:120%;font-family:'IPAGothic';font-size:10pt;|"
                             "<p style=\"line-height:150%;line-height:120%;\">"});
    }

    // Line ends of an export written with bare LF read like CR LF.
    void lfLineEnds() { QCOMPARE(afterBody("<p>\nx\n</p>\n"), afterBody("<p>\r\nx\r\n</p>\r\n")); }

    void spltBkP_data()
    {
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("result");
        // Character formatting moves to the span, paragraph formatting stays on the p. Names and
        // colour turn lower case, the empty declaration between the two semicolons vanishes, and
        // the \r between a and b is removed.
        QTest::newRow("declarations sorted")
            << "<p style=\"Margin-Left:6pt; LINE-HEIGHT:150%;;FONT-SIZE:12pt;background-color:#FF0000\">\ra\rb\r</p>"
            << "<p style=\"margin-left:6pt;line-height:150%;\">\r<span style=\"font-size:12pt;"
               "background-color:#ff0000;\">\rab\r</span>\r</p>";
        QTest::newRow("markers typed by the user stay")
            << "<p style=\"background-color:#FFFF00\">\r\"x\"|^\r</p>"
            << "<p style=\"\">\r<span style=\"background-color:#ffff00;\">\r\"x\"|^\r</span>\r</p>";
        // The style is unquoted, so no quote stands before the closing bracket and the paragraph
        // comes back unchanged.
        QTest::newRow("no tag end left alone") << "<p style=background-color:red>x</p>"
                                               << "<p style=background-color:red>x</p>";
    }
    void spltBkP()
    {
        QFETCH(QString, para);
        yHtm::SpltBkP(para);
        QTEST(para, "result");
    }

    void fndTag()
    {
        yHtm h;
        // Gives seven records: body 1, div 2, x 3, /div 4, div 5, y 6, /div 7.
        records(h, BODY + "<p>x</p><p>y</p>");
        int n = 0;
        // n is both the start and the result: the search begins after n, and an empty name accepts
        // any tag.
        h.FndTag(n, "");
        QCOMPARE(n, 1);
        h.FndTag(n, "div");
        QCOMPARE(n, 2);
        // A record with iDel at -1 is skipped. The search from 2 would otherwise stop at 5; now it
        // finds nothing and sets n to -1, so n is reset before the next search.
        h.aTag[5].iDel = -1;
        h.FndTag(n, "div");
        QCOMPARE(n, -1);
        n = 0;
        h.FndTag(n, "/div");
        QCOMPARE(n, 4);
        for (int i = 1; i <= h.nTag; ++i)
            h.aTag[i].iDel = -1;
        n = 0;
        h.FndTag(n, "");
        QCOMPARE(n, -1);
    }
};

QTEST_GUILESS_MAIN(TestHtmTags)
#include "test_htmtags.moc"
