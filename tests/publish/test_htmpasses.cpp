// The passes over the tag records, each on a small body in the export's shape:
// tables, tooltips and lists, spans, paragraphs and cells, headings, frames.
#include "publish/converter/yHtm.h"

#include "HtmFixture.h"

#include <QtTest>
#include <functional>

namespace {
using Pass = std::function<void(yHtm&)>;

// The live records after the passes, one per line: tag{style}[attributes] or "text".
QStringList run(yHtm& h, const QString& sBody, const QList<Pass>& passes)
{
    // The text goes into a named string because SetTags gets it as a variable. The added body
    // element takes up the first and last records, so it gives each test the same frame.
    QString s = "<body>" + sBody + "</body>";
    h.SetTags(s, "/u/Site/db/pub/1001.htm", "");
    for (const Pass& p : passes)
        p(h);
    QStringList out;
    for (int i = 2; i < h.nTag; ++i) {
        const TagRec& r = h.aTag[i];
        // A record with iDel set stays in the array. Positions in the returned list therefore
        // count live records only and can't be used as indexes into aTag once a pass has deleted
        // something.
        if (r.iDel != 0)
            continue;
        // A top-level element's style is ";" when the body has none: not shown.
        if (r.sTag == "val")
            out << "\"" + r.sTxt + "\"";
        else
            out << r.sTag + (r.sCss.isEmpty() || r.sCss == ";" ? "" : "{" + r.sCss + "}")
                    + (r.sAtr.isEmpty() ? "" : "[" + r.sAtr + "]");
    }
    return out;
}

// Gives the written markup instead of the records. The list from run is dropped, since only the
// changed state of h matters here. SetLvl comes after the last pass, so PutBody works from levels
// set on the final records. An empty pass list shows what reading and writing do by themselves.
QString body(yHtm& h, const QString& sBody, const QList<Pass>& passes)
{
    run(h, sBody, passes);
    h.SetLvl();
    QString s;
    h.PutBody(s);
    return s;
}

// These wrappers give the passes without arguments one common type, so a data row can hold a list
// of them and run can call them in the order given. JoinTbl and CnvTip are wrapped where they are
// used, the latter because it needs arguments.
const Pass TBL = [](yHtm& h) { h.CnvTbl(); };
const Pass ATTR = [](yHtm& h) { h.AttrCss(); };
const Pass EMPTY = [](yHtm& h) { h.DelEmpty(); };
const Pass LI = [](yHtm& h) { h.CnvLi(); };
const Pass NBSP = [](yHtm& h) { h.DelSpnSp(); };
const Pass MRG = [](yHtm& h) { h.MrgDivSpn(); };
const Pass TD = [](yHtm& h) { h.CnvTdDiv(); };
const Pass HN = [](yHtm& h) { h.CnvHn(); };
const Pass TR = [](yHtm& h) { h.DelSpnTr(); };
const Pass UL = [](yHtm& h) { h.DelUlDup(); };
const Pass TDDUP = [](yHtm& h) { h.DelTdDup(); };
const Pass SPIMG = [](yHtm& h) { h.DelSpnImg(); };

// One cell yields five records: td, div, the text, /div and /td. The positions checked in the row
// and table tests rest on this, so a change to the content here shifts them.
QString cell(const QString& w, const QString& more = QString())
{
    return "<td style=\"width:" + w + "pt;" + more + "\"><p>x</p></td>";
}
} // namespace

// QTest::addColumn and QFETCH pass values through Qt's meta-type system, which must know the list
// type before spans_data uses it. The macro specialises a global template, so it stands outside
// the unnamed namespace.
Q_DECLARE_METATYPE(QList<Pass>)

class TestHtmPasses : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again before each data row, so
    // defaultFormats has run before any yHtm here is built.
    void init() { defaultFormats(); }

    void tables_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QString>("tableCss");
        QTest::addColumn<QString>("list");
        // The two sources of width agree: 320 pixels at 0.75 points each are 240pt, the width of
        // each cell. The total is 640 * 0.75 = 480pt.
        const QString cg = "<table><colgroup><col width=\"320\"></col><col width=\"320\"></col></colgroup><tr>"
            + cell("240") + cell("240") + "</tr></table>";
        QTest::newRow("column group 320/320") << cg << 0 << "width:480pt;"
                                              << "320,320";
        // With the fit option on, the table gets 100% instead of a sum in points, but the list of
        // column widths stays as it was.
        QTest::newRow("fit to the page") << cg << 1 << "width:100%;"
                                         << "320,320";
        // Without a column group the first row decides: 100 + 150 + 150 = 400pt. The second row's
        // 1pt cell has no effect, and the table's own 9pt is replaced while its other declarations
        // stay.
        QTest::newRow("first row 100/150/150") << "<table style=\"border-collapse:collapse;width:9pt;\"><tr>"
                + cell("100") + cell("150") + cell("150") + "</tr><tr>" + cell("1") + "</tr></table>"
                                               << 0 << "border-collapse:collapse;width:400pt;"
                                               << "100,150,150";
        // 130 * 0.75 = 97.5, so the sum must not be cut to whole points. The 1pt cell also shows
        // that the column group wins over the first row.
        QTest::newRow("odd pixels give a decimal width")
            << "<table><colgroup><col width=\"130\"></col></colgroup><tr>" + cell("1") + "</tr></table>" << 0
            << "width:97.5pt;"
            << "130";
    }
    void tables()
    {
        QFETCH(QString, in);
        QFETCH(int, fit);
        yHtm h;
        // The fit option is set before the markup is read and the pass runs.
        h.E_Opt(fit, 0);
        run(h, in, {TBL});
        int t = 0;
        // FndTag starts at the index it is given and leaves the index of the match in the same
        // variable. The table record's sTxt then holds the column widths as a comma list.
        h.FndTag(t, "table");
        QFETCH(QString, tableCss);
        QFETCH(QString, list);
        QCOMPARE(h.aTag[t].sCss, tableCss);
        QCOMPARE(h.aTag[t].sTxt, list);
    }

    void columnGroupsWritten()
    {
        yHtm h;
        const QString b = body(h, "<table><tr>" + cell("100") + cell("150") + cell("150") + "</tr></table>", {TBL});
        // The shares of 400pt are 25, 37.5 and 37.5 percent. The two equal columns are written as
        // 38 and 37 so that the whole percentages still add up to 100.
        QVERIFY2(b.contains("<col width='25%'>\r\n      <col width='38%'>\r\n      <col width='37%'>"), qPrintable(b));
        yHtm h2;
        const QString b2 = body(h2,
                                "<table><colgroup><col width=\"320\"></col><col width=\"320\"></col></colgroup><tr>"
                                    + cell("1") + "</tr></table>",
                                {TBL});
        QVERIFY2(b2.contains("<col width='50%'>\r\n      <col width='50%'>"), qPrintable(b2));
        // The input closes its col elements, but col takes no end tag in HTML, so none may reach
        // the output.
        QVERIFY2(!b2.contains("</col>"), qPrintable(b2));
    }

    // Closed columns leave the nesting alone: a paragraph after the table is
    // top-level again and takes the body's font.
    void paragraphAfterTableKeepsBodyFont()
    {
        yHtm h;
        QString s = "<body style=\"font-family:'A';\"><table><colgroup><col width=\"10\"></col></colgroup><tr>"
            + cell("1") + "</tr></table><p>after</p></body>";
        // run would wrap the text in a body without a style, so this test calls SetTags directly.
        h.SetTags(s, "/u/Site/db/pub/1001.htm", "");
        int d = h.nTag;
        // The search runs backwards from the last record and so finds the paragraph after the
        // table, not the one in the cell. Paragraphs are stored as div.
        h.FndTag(d, "div", -1);
        // The leading semicolon is the paragraph's own empty style, with the body's font appended
        // to it.
        QCOMPARE(h.aTag[d].sCss, QString(";font-family:'A';"));
    }

    void rowsAndCells()
    {
        yHtm h;
        const QStringList r = run(h,
                                  "<table><tr>" + cell("10", "height:20pt;") + cell("10", "height:30pt;") + "</tr><tr>"
                                      + cell("10", "line-height:12pt;height:20pt;") + "</tr></table>",
                                  {TBL});
        // The height moves up to the row, which gets 20pt although its cells say 20 and 30. Both
        // cells end up with no style, their widths being gone too. With five records to a cell,
        // the second cell is at 7 and the second row at 13.
        QCOMPARE(r.value(1), QString("tr{height:20pt;}"));
        QCOMPARE(r.value(2), QString("td"));
        QCOMPARE(r.value(7), QString("td"));
        // The first "height:" is the one inside "line-height:".
        QCOMPARE(r.value(13), QString("tr{height:12pt;}"));
    }

    void adjacentTables()
    {
        yHtm h;
        const QString td = "<td style=\"border-top:1px solid #000000;width:5pt\"><p>x</p></td>";
        const QStringList r = run(h,
                                  "<table width=\"400\"><tr>" + td + "</tr></table><table width=\"390\"><tr>" + td
                                      + "</tr><tr>" + td + "</tr></table>",
                                  {[](yHtm& x) { x.JoinTbl(); }});
        // The second table takes the first one's width, 400 in place of 390, so that the two line
        // up.
        QCOMPARE(r.value(9), QString("table[width=\"400\"]"));
        // Only the first row of the second table loses its top border, where it meets the table
        // above. The cell of its next row, at 18, keeps the 1px line.
        QCOMPARE(r.value(11), QString("td{border-top: 0px solid #000000;width:5pt;}"));
        QCOMPARE(r.value(18), QString("td{border-top:1px solid #000000;width:5pt;}"));
    }

    void cellDefaults()
    {
        yHtm h;
        const QStringList r = run(h,
                                  "<table><tr style=\"color:red;\"><td style=\"text-align: "
                                  "left;color:red;text-align:left;\"></td></tr></table>",
                                  {TDDUP});
        // The colour goes because the row already sets it, and the two alignments, one written
        // with a blank, become one.
        QCOMPARE(r.value(2), QString("td{text-align:left;}"));
    }

    void tooltips_data()
    {
        QTest::addColumn<int>("dtd");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("tips");
        QTest::addColumn<QStringList>("out");
        // The first placeholder is the link's target after the TP_ mark, the second the visible
        // text.
        const QString a = "<p><a href=\"#TP_%1\"><span>%2</span></a></p>";
        // The tip list holds one entry per carriage return, with term and explanation parted by a
        // tab. The link's text is the term looked up.
        QTest::newRow("from the tooltip list")
            << 0 << a.arg("首都", "東京") << "大阪\tx\r東京\t首都\r"
            << QStringList{"div", "span{TIP}[title=\"東京 : 首都\"]", "span", "\"東京\"", "/span", "/span", "/div"};
        // With an empty tip list the explanation comes from the link's own address, the part after
        // the TP_ mark.
        QTest::newRow("from the address")
            << 0 << a.arg("大都市", "東京") << ""
            << QStringList{"div", "span{TIP}[title=\"東京 : 大都市\"]", "span", "\"東京\"", "/span", "/span", "/div"};
        // The link text A&amp;B must match the term A&B, so references are decoded for the lookup.
        // The title is then escaped again for a double-quoted attribute, which is why the
        // apostrophes can stay as they are.
        QTest::newRow("escaped title")
            << 0 << a.arg("x", "A&amp;B") << "A&B\tsay \"<hi>\" & 'bye' ~@?\r"
            << QStringList{"div",   "span{TIP}[title=\"A&amp;B : say &quot;&lt;hi&gt;&quot; &amp; 'bye' ~@?\"]",
                           "span",  "\"A&amp;B\"",
                           "/span", "/span",
                           "/div"};
        // With iDtd at 4 the link goes and no title is made, but the text and its span stay.
        QTest::newRow("book page keeps the text")
            << 4 << a.arg("首都", "東京") << "" << QStringList{"div", "span", "\"東京\"", "/span", "/div"};
        QTest::newRow("empty link") << 0 << "<p><a href=\"http://x/\"></a></p>"
                                    << "" << QStringList{"div", "/div"};
    }
    void tooltips()
    {
        QFETCH(int, dtd);
        QFETCH(QString, in);
        QFETCH(QString, tips);
        yHtm h;
        h.iDtd = dtd;
        // The class name shows up in braces because the pass puts it in the style field of the new
        // span.
        QStringList out = run(h, in, {[&](yHtm& x) { x.CnvTip("TIP", tips); }});
        QTEST(out, "out");
    }

    void listItems_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("out");
        // The paragraph and the span both dissolve into the item. Alignment, colour and font size
        // survive on the li, while the margin and the padding are dropped.
        QTest::newRow("one span") << "<ul><li style=\"color:red;\"><p style=\"text-align:center;margin-left:3pt;\">"
                                     "<span style=\"font-size:9pt;padding:1pt;\">a</span></p></li></ul>"
                                  << QStringList{"ul", "li{text-align:center;color:red;font-size:9pt;}", "\"a\"", "/li",
                                                 "/ul"};
        // Two sizes can't both move to one item, so only the paragraph goes.
        QTest::newRow("two spans stay")
            << "<ul><li><p><span style=\"font-size:9pt;\">a</span><span style=\"font-size:8pt;\">b</span></p></li></ul>"
            << QStringList{
                   "ul",  "li", "span{font-size:9pt;}", "\"a\"", "/span", "span{font-size:8pt;}", "\"b\"", "/span",
                   "/li", "/ul"};
        // A link next to the only span also blocks the move, since the link would otherwise
        // inherit the 9pt meant for the span.
        QTest::newRow("span and link stay")
            << "<ul><li><p><span style=\"font-size:9pt;\">a</span><a href=\"http://x/\">b</a></p></li></ul>"
            << QStringList{
                   "ul",  "li", "span{font-size:9pt;}", "\"a\"", "/span", "a[href=\"http://x/\"]", "\"b\"", "/a",
                   "/li", "/ul"};
    }
    void listItems()
    {
        QFETCH(QString, in);
        yHtm h;
        QTEST(run(h, in, {LI}), "out");
    }

    void listDeclarations()
    {
        yHtm h;
        const QStringList r = run(h,
                                  "<ul style=\"color:red;\"><li style=\"color:red;font-size:9pt;\">a</li></ul>"
                                  "<ol><li style=\"color:red;\">b</li></ol>",
                                  {UL});
        // The item inherits the colour from its list, so only the size has to stay.
        QCOMPARE(r.value(1), QString("li{font-size:9pt;}"));
        // An item of another list keeps what it shares with the first list.
        QCOMPARE(r.value(6), QString("li{color:red;}"));
    }

    void spans_data()
    {
        QTest::addColumn<QString>("in");
        // Each row brings its own passes, so one test function serves many of them.
        QTest::addColumn<QList<Pass>>("passes");
        QTest::addColumn<QStringList>("out");
        // The ul is a top-level element whose style starts out as a lone semicolon, and the new
        // declaration is added behind it. The row is nested and starts empty, so its style has no
        // such lead.
        QTest::newRow("attributes to styles")
            << "<table><tr align=\"center\" valign=\"top\" bgcolor=\"#FF0000\"><td></td></tr></table><ul "
               "type=\"disc\"></ul>"
            << QList<Pass>{ATTR}
            << QStringList{"table",
                           "tr{text-align:center; vertical-align:top; background-color:#FF0000;}",
                           "td",
                           "/td",
                           "/tr",
                           "/table",
                           "ul{; list-style-type:disc;}",
                           "/ul"};
        QTest::newRow("span around a lone picture")
            << "<p><span><img src=\"a.jpg\"></span><span><img src=\"a.jpg\"><img src=\"b.jpg\"></span></p>"
            << QList<Pass>{SPIMG}
            << QStringList{"div", "img[src=\"a.jpg\"]", "span", "img[src=\"a.jpg\"]", "img[src=\"b.jpg\"]", "/span",
                           "/div"};
        // The emoji is two code units in a QString and the others are one, yet all count as text.
        // Only the paragraph with nothing in it disappears, and the bare link gives up its tags
        // but not its text.
        QTest::newRow("one-character paragraphs are text")
            << "<p>?</p><p>€</p><p>😀</p><p></p><p><a>x</a></p>" << QList<Pass>{EMPTY}
            << QStringList{"div", "\"?\"", "/div", "div", "\"€\"", "/div",
                           "div", "\"😀\"", "/div", "div", "\"x\"", "/div"};
        QTest::newRow("nbsp loses its span") << "<p><span style=\"color:red;\">&nbsp;</span></p>" << QList<Pass>{NBSP}
                                             << QStringList{"div", "\"&nbsp;\"", "/div"};
        // The size can move to the paragraph, but a background can't: on the block it would fill
        // the full width instead of lying behind the text only.
        QTest::newRow("paragraph takes its one span")
            << "<p style=\"text-align:center;\"><span style=\"font-size:12pt;\">a</span></p>"
               "<p><span style=\"background-color:#FFFF00;\">b</span></p>"
            << QList<Pass>{MRG} << QStringList{"div{text-align:center;font-size:12pt;}", "\"a\"", "/div",  "div",
                                               "span{background-color:#FFFF00;}",        "\"b\"", "/span", "/div"};
        // The second span is never closed, so it stays where it is and no end tag is invented for
        // it.
        QTest::newRow("no end span in this paragraph")
            << "<p><span style=\"color:red;\">a</span></p><p><span style=\"color:blue;\">b</p>" << QList<Pass>{MRG}
            << QStringList{"div{color:red;}", "\"a\"", "/div", "div", "span{color:blue;}", "\"b\"", "/div"};
        // Both spans have the same style, so it moves to the cell. Each paragraph's end turns into
        // a br, the last one's included, and the cell's 1px padding is dropped.
        QTest::newRow("cell paragraphs become lines")
            << "<table><tr><td style=\"padding-left: 1px;\"><p><span style=\"font-size:9pt;\">A</span></p>"
               "<p><span style=\"font-size:9pt;\">B</span></p></td></tr></table>"
            << QList<Pass>{TD}
            << QStringList{"table", "tr", "td{font-size:9pt;}", "\"A\"", "br", "\"B\"", "br", "/td", "/tr", "/table"};
        // Differing styles keep the spans, but the paragraphs still turn into lines.
        QTest::newRow("two span styles keep the spans")
            << "<table><tr><td><p><span style=\"font-size:9pt;\">A</span></p>"
               "<p><span style=\"font-size:8pt;\">B</span></p></td></tr></table>"
            << QList<Pass>{TD} << QStringList{"table", "tr",    "td", "span{font-size:9pt;}",
                                              "\"A\"", "/span", "br", "span{font-size:8pt;}",
                                              "\"B\"", "/span", "br", "/td",
                                              "/tr",   "/table"};
        // Lines parted by br can't be aligned one by one, so the paragraphs have to stay.
        QTest::newRow("mixed alignment keeps the paragraphs")
            << "<table><tr><td><p style=\"text-align:center;\">A</p><p>B</p></td></tr></table>" << QList<Pass>{TD}
            << QStringList{"table", "tr",  "td",    "div{text-align:center;}", "\"A\"", "/div", "div", "\"B\"", "/div",
                           "/td",   "/tr", "/table"};
        QTest::newRow("picture then break")
            << "<table><tr><td><p><span style=\"font-size:9pt;\"><img src=\"a.jpg\"></span></p></td></tr></table>"
            << QList<Pass>{TD}
            << QStringList{"table", "tr", "td{font-size:9pt;}", "img[src=\"a.jpg\"]", "br", "/td", "/tr", "/table"};
        // Left alignment and top alignment are dropped from the row as defaults, but the height is
        // kept. The span without a style goes too.
        QTest::newRow("empty spans and row defaults")
            << "<table><tr "
               "style=\"text-align:left;vertical-align:top;height:20pt;\"><td><span>a</span></td></tr></table>"
            << QList<Pass>{TR} << QStringList{"table", "tr{height:20pt;}", "td", "\"a\"", "/td", "/tr", "/table"};
    }
    void spans()
    {
        QFETCH(QString, in);
        QFETCH(QList<Pass>, passes);
        yHtm h;
        QTEST(run(h, in, passes), "out");
    }

    void pictureBreakText()
    {
        yHtm h;
        run(h, "<table><tr><td><p><span style=\"font-size:9pt;\"><img src=\"a.jpg\"></span></p></td></tr></table>",
            {TD});
        int b = 0;
        h.FndTag(b, "br");
        // After a picture the single br record carries two breaks as its text. run prints only the
        // tag name, so this is checked on the record itself.
        QCOMPARE(h.aTag[b].sTxt, QString("<br><br>"));
    }

    void headings_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("out");
        // The left margin and the font size together pick the heading level: 14pt gives h1, 12pt
        // h3 and 11pt h5, while a margin of 5.5pt is too small for any of them.
        QTest::newRow("h1 at 6pt") << "<p style=\"margin-left:6pt;font-size:14pt;\">T</p>"
                                   << QStringList{"h1{margin-left:6pt;font-size:14pt;}", "\"T\"", "/h1"};
        QTest::newRow("h3 and h5")
            << "<p style=\"margin-left:8pt;font-size:12pt;\">a</p><p style=\"margin-left:8pt;font-size:11pt;\">b</p>"
            << QStringList{"h3{margin-left:8pt;font-size:12pt;}", "\"a\"", "/h3",
                           "h5{margin-left:8pt;font-size:11pt;}", "\"b\"", "/h5"};
        QTest::newRow("5.5pt stays a paragraph")
            << "<p style=\"margin-left:5.5pt;font-size:14pt;\">T</p>"
            << QStringList{"div{margin-left:5.5pt;font-size:14pt;}", "\"T\"", "/div"};
        QTest::newRow("blank after the colon") << "<p style=\"margin-left:6pt;font-size: 14pt;\">T</p>"
                                               << QStringList{"div{margin-left:6pt;font-size: 14pt;}", "\"T\"", "/div"};
        // Only the picture that ends the paragraph moves behind the end tag. The one between the
        // two texts stays in place.
        QTest::newRow("last picture moves out")
            << "<p style=\"margin-left:6pt;font-size:10pt;\">a<img src=\"1.jpg\">b<img src=\"2.jpg\"></p>"
            << QStringList{"div{margin-left:6pt;font-size:10pt;}",
                           "\"a\"",
                           "img[src=\"1.jpg\"]",
                           "\"b\"",
                           "/div",
                           "img[src=\"2.jpg\"]"};
    }
    void headings()
    {
        QFETCH(QString, in);
        yHtm h;
        // The page already has a title here, so these rows are about the records alone.
        h.sTT = "set";
        QTEST(run(h, in, {HN}), "out");
    }

    void headingNamesUntitledPage()
    {
        yHtm h;
        run(h, "<p>first</p><p style=\"margin-left:7pt;\">はじめに&amp;</p><p style=\"margin-left:7pt;\">later</p>",
            {HN});
        // The first paragraph has no margin and is passed over, the second names the page, and the
        // third doesn't replace it. The title is plain text, so the reference is decoded.
        QCOMPARE(h.sTT, QString("はじめに&"));
    }

    void frames_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The placeholders are the background, more style, the marker word and the content. The
        // background goes with the marker: FEFEFA with Iframe, FEFAFE with Script.
        const QString fr =
            "<div style=\"background-color:#%1;width:200pt;height:100pt;%2\"><p>[%3:1]</p><p>%4</p></div>";
        // The frame is written 30pt larger each way than its box, 200 to 230 and 100 to 130. The
        // ampersand stays escaped, since the address goes into an attribute.
        QTest::newRow("inline frame")
            << fr.arg("FEFEFA", "", "Iframe", "http://x.example/?a=1&amp;b=2")
            << "\r\n<iframe src=\"http://x.example/?a=1&amp;b=2\" style=\"width: 230pt; height: "
               "130pt; padding:5pt\">お使いのブラウザはインライン "
               "フレームをサポートしていないか、またはインライン "
               "フレームを表示しないように設定されています。</iframe>";
        // The size is in pixels here: 200 / 0.75 + 30 = 296.67 and 100 / 0.75 + 30 = 163.33. It
        // replaces the width in the address and adds a height. References are decoded once, so the
        // doubly escaped ampersand is still escaped afterwards, and the end tag is supplied.
        QTest::newRow("map script") << fr.arg("FEFAFE", "", "Script",
                                              "&lt;script src='https://maps.google.example/x?q=1&amp;amp;width=10'&gt;")
                                    << "\r\n<script "
                                       "src='https://maps.google.example/"
                                       "x?q=1&amp;width=296.666666666667&amp;height=163.333333333333'></script>";
        QTest::newRow("script lines joined") << fr.arg("FEFAFE", "", "Script", "a();</p><p>b();") << "\r\na();b();";
        // A floating box needs a wrapper that carries the float, and a map address also gets a
        // text link below the frame.
        QTest::newRow("floating map frame")
            << fr.arg("FEFEFA", "float:left;", "Iframe", "https://www.google.com/maps/embed?x")
            << "\r\n   <div style=\"position:relative;float:left; padding:20pt;\">\r\n<iframe "
               "src=\"https://www.google.com/maps/embed?x\" style=\"width: 230pt; height: 130pt; "
               "padding:5pt\">お使いのブラウザはインライン フレームをサポートしていないか、またはインライン "
               "フレームを表示しないように設定されています。</iframe><br /><small>\r\n<a "
               "href=\"https://www.google.com/maps/embed?x\">GoogleMap</a></small>\r\n   </div>";
        // The box has no paragraphs and no end tag, and its text still comes out whole.
        QTest::newRow("no closing line")
            << "<div style=\"background-color:#FEFAFE;width:1pt;height:1pt;\">[Script:1]x();"
            << "\r\nx();";
        // Without the closing bracket there is no marker, so the box leaves just a line break.
        QTest::newRow("no bracket") << "<div style=\"background-color:#FEFAFE;\"><p>[Script:1 x</p></div>"
                                    << "\r\n";
    }
    void frames()
    {
        QFETCH(QString, in);
        yHtm h;
        // The start of the address by which a script is known as a map. It must be set before the
        // markup is read.
        h.sMapJs = "src='https://maps.google";
        QString b = body(h, in, {});
        QVERIFY2(b.startsWith("\r\n<body>") && b.endsWith("\r\n</body>"), qPrintable(b));
        // Cuts off the body tags with their line breaks: 2 + 6 = 8 characters in front and 2 + 7 =
        // 9 behind.
        b = b.mid(8, b.size() - 8 - 9);
        QTEST(b, "out");
    }

    void framesKeepTheBodyFont()
    {
        yHtm h;
        QString s = "<body style=\"font-family:'A';\"><div style=\"background-color:#FEFAFE;\"><p>[Script:1]x</p></div>"
                    "<p>after</p></body>";
        h.SetTags(s, "/u/Site/db/pub/1001.htm", "");
        int d = 0;
        // The frame's box leaves no div record, so the first one found is the paragraph after it.
        // That paragraph must still count as top-level to get the body's font.
        h.FndTag(d, "div");
        QCOMPARE(h.aTag[d].sCss, QString(";font-family:'A';"));
    }

    void bookFrames()
    {
        yHtm h;
        h.iDtd = 4;
        const QString scr = "<div style=\"background-color:#FEFAFE;\"><p>[Script:%1]</p><p>s%1</p></div>";
        QString s = "<body>" + scr.arg(1) + "<p>mid</p>" + scr.arg(2)
            + "<div "
              "style=\"background-color:#FEFEFA;\"><p>[Iframe:3]</p><p>https://www.google.com/maps/x?a&amp;b</p></div>"
              "<p>end</p></body>";
        h.SetTags(s, "/u/b/OEBPS/1001.xhtml", "");
        QStringList t;
        // Unlike run, this looks at every record, deleted ones included, so no script text may be
        // left even in those.
        for (int i = 1; i <= h.nTag; ++i)
            t << h.aTag[i].sTxt.trimmed();
        QVERIFY2(!t.join('|').contains("[Script"), qPrintable(t.join('|')));
        // The paragraph between the two scripts must keep its text and its own end tag when they
        // are cut out.
        QVERIFY2(t.join('|').contains("mid|</div>"), qPrintable(t.join('|')));
        // In a book the map frame is reduced to a link with fixed wording.
        QVERIFY2(t.join('|').contains("<small><a href=\"https://www.google.com/maps/x?a&amp;b\" "
                                      "style=\"color:#0000FF;text-align:left\">MAP</a></small>"),
                 qPrintable(t.join('|')));
    }

    void entities_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("export references") << "&quot;&lt;&gt;&nbsp;&#x0027;&amp;"
                                           << "\"<> '&";
        // The ampersand has to be decoded last. Done first, it would turn the typed text into a
        // real reference, which the next step would then decode to a bracket.
        QTest::newRow("typed reference stays text") << "&amp;lt;b&amp;gt;"
                                                    << "&lt;b&gt;";
        QTest::newRow("typed ampersand quote") << "&amp;quot;"
                                               << "&quot;";
    }
    void entities()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QString s = in;
        yHtm::T_Ent(s);
        QCOMPARE(s, out);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestHtmPasses)
#include "test_htmpasses.moc"
