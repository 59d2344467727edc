// Levels and the body writer: one element per line, two blanks per level,
// implicit closing, column groups, book-page pictures, and the XHTML tidy step.
#include "publish/converter/yHtm.h"

#include <QtTest>

namespace {
// In the writer rows, iKnd is 1 for a start tag, -1 for an end tag and 0 for text, br and img. An
// empty sTxt is enough for a start tag, because the writer builds it from sTag, sAtr and sCls.
TagRec rec(const QString& sTag, int iKnd, const QString& sTxt = QString(), const QString& sAtr = QString(),
           const QString& sCls = QString())
{
    TagRec r;
    r.sTag = sTag;
    r.iKnd = iKnd;
    r.sTxt = sTxt;
    r.sAtr = sAtr;
    r.sCls = sCls;
    return r;
}

// Records are counted from 1: aTag[0] is a filler and nTag leaves it out. SetLvl has to run before
// PutBody, which takes its indents from the levels.
QString write(yHtm& h, const QList<TagRec>& recs)
{
    h.aTag = {TagRec()};
    h.aTag += recs;
    h.nTag = int(recs.size());
    h.SetLvl();
    QString s;
    h.PutBody(s);
    return s;
}

const QString PIC = "src=\"a.jpg\"";
} // namespace

// Lets a list of records be a test data column, which Qt Test keeps by its meta type. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<TagRec>)

class TestHtmBody : public QObject {
    Q_OBJECT
private slots:
    void levels()
    {
        yHtm h;
        QStringList tags = {"body", "/html", "table", "/div", "tr",    "ol",  "/ul", "h1",  "h3", "h5",
                            "td",   "/li",   "a",     "img",  "/span", "val", "br",  "###", "p",  "iframe"};
        QList<TagRec> recs;
        for (const QString& t : tags)
            recs << rec(t, 0);
        // A removed record is skipped when levels are given out: its 77 must come back untouched.
        recs[5].iDel = -1;
        recs[5].iLvl = 77;
        write(h, recs);
        QList<int> got;
        for (int i = 1; i <= h.nTag; ++i)
            got << h.aTag[i].iLvl;
        // Start and end tags share a level, and tags that have none get -1, even p. In the writer
        // rows these take the indent of what is around them.
        QCOMPARE(got, (QList<int>{0, 0, 1, 1, 2, 77, 2, 2, 2, 2, 3, 3, 4, 4, 4, -1, -1, -1, -1, -1}));
    }

    void writer_data()
    {
        QTest::addColumn<QList<TagRec>>("recs");
        QTest::addColumn<QString>("body");
        // The span is at level 4, so it is indented by 8 blanks, and its text takes the same
        // indent. The end of the div, at level 1, closes the span first, right behind the text.
        QTest::newRow("span closed implicitly")
            << QList<TagRec>{rec("div", 1), rec("span", 1), rec("val", 0, "x"), rec("/div", -1, "</div>")}
            << "\r\n  <div>\r\n        <span>\r\n        x</span>\r\n  </div>";
        QTest::newRow("picture with attributes and class")
            << QList<TagRec>{rec("img", 0, "<img ...>", PIC + " ", "im01")}
            << "\r\n        <img src=\"a.jpg\" class=\"im01\">";
        QTest::newRow("start tag attributes, double blanks")
            << QList<TagRec>{rec("table", 1, "<table>", " border=\"1\"  x=\"2\"", "ta01")}
            << "\r\n  <table border=\"1\" x=\"2\" class=\"ta01\">";
        // Any single character must survive, also one outside the BMP that takes two UTF-16 units.
        // Text made of blanks alone gives no line.
        QTest::newRow("single characters are kept")
            << QList<TagRec>{rec("div", 1),       rec("val", 0, "?"),  rec("br", 0, "<br>"),
                             rec("val", 0, "??"), rec("val", 0, "€"),  rec("val", 0, "한"),
                             rec("val", 0, "😀"),  rec("val", 0, "  "), rec("/div", -1, "</div>")}
            << "\r\n  <div>\r\n  ?\r\n  <br>\r\n  ??\r\n  €\r\n  한\r\n  😀\r\n  </div>";
        QTest::newRow("removed records are not written")
            << QList<TagRec>{rec("div", 1), rec("val", 0, "gone"), rec("/div", -1, "</div>")}
            << "\r\n  <div>\r\n  </div>";
        // With no open div to match, the writer ends the page with </html> and still writes the
        // end tag. The text after it keeps the indent of level 1.
        QTest::newRow("unmatched end tag closes everything")
            << QList<TagRec>{rec("/div", -1, "</div>"), rec("val", 0, "x")} << "</html>\r\n\r\n  </div>\r\n  x";
        // Unlike a span, a cell closed this way is followed by a line break, hence the empty line
        // before </tr>.
        QTest::newRow("open cell closed before the row end")
            << QList<TagRec>{rec("tr", 1), rec("td", 1), rec("val", 0, "x"), rec("/tr", -1, "</tr>")}
            << "\r\n    <tr>\r\n      <td>\r\n      x</td>\r\n\r\n    </tr>";
        QTest::newRow("link end closed with a line break")
            << QList<TagRec>{rec("a", 1, "", "href=\"x\""), rec("/div", -1, "</div>")}
            << "\r\n        <a href=\"x\"></a>\r\n</html>\r\n\r\n  </div>";
        // The slash at the end of the attributes is dropped, but the blank before it stays.
        QTest::newRow("col") << QList<TagRec>{rec("col", 1, "<col>", "width=\"5\" /")} << "\r\n<col width=\"5\" >";
        // A table's sTxt may hold its column widths instead of a tag. Each column gets its share
        // of the sum: 320 of 640 is 50%.
        QTest::newRow("column group")
            << QList<TagRec>{rec("table", 1, "320,320"), rec("/table", -1, "</table>")}
            << "\r\n  <table>\r\n    <colgroup>\r\n      <col width='50%'>\r\n      <col width='50%'>\r\n"
               "    </colgroup>\r\n  </table>";
        // A sum of 0 cannot be divided by, so the columns get equal shares: 100 / 2 = 50%.
        QTest::newRow("widths adding up to 0 share the table")
            << QList<TagRec>{rec("table", 1, "0,0")}
            << "\r\n  <table>\r\n    <colgroup>\r\n      <col width='50%'>\r\n      <col width='50%'>\r\n"
               "    </colgroup>";
        QTest::newRow("table without width list gets no column group")
            << QList<TagRec>{rec("table", 1, "<table border=\"1\">", "border=\"1\"")} << "\r\n  <table border=\"1\">";
    }
    void writer()
    {
        QFETCH(QList<TagRec>, recs);
        // The text "gone" only marks the record to remove; iDel is what makes the writer skip it.
        for (TagRec& r : recs)
            if (r.sTxt == "gone")
                r.iDel = -1;
        yHtm h;
        QTEST(write(h, recs), "body");
    }

    // A width that is not a number is not skipped or taken as 0: the exception leaves PutBody and
    // reaches the caller.
    void badWidthListFails()
    {
        yHtm h;
        QVERIFY_THROWS_EXCEPTION(std::exception, write(h, {rec("table", 1, "10,x")}));
    }

    // With iDtd 4 each picture gets a div of its own, which may not stand inside a span. The open
    // span is therefore closed before the picture and opened again after it with the same class,
    // here s1. The second picture comes after </span>, so only the div is added.
    void bookPicture()
    {
        yHtm h;
        h.iDtd = 4;
        const QString b = write(h,
                                {rec("span", 1, "", "", "s1"), rec("img", 0, "", PIC), rec("/span", -1, "</span>"),
                                 rec("img", 0, "", PIC)});
        const QString in = "\r\n        ";
        QCOMPARE(b,
                 in + "<span class=\"s1\">" + in + "</span>" + in + "<div class=\"dipc\">" + in + "<img src=\"a.jpg\">"
                     + in + "</div>" + in + "<span class=\"s1\">" + in + "</span>" + in + "<div class=\"dipc\">" + in
                     + "<img src=\"a.jpg\">" + in + "</div>");
    }

    void tidy_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("result");
        // The placeholder is the character U+2177. A span holding only such characters and blanks
        // counts as empty and goes together with them.
        const QString ph = QString(QChar(0x2177));
        QTest::newRow("span around nothing") << "\r\n<div>\r\n  <span class=\"a\">\r\n  </span>\r\n</div>"
                                             << "<div>\r\n</div>\r\n";
        QTest::newRow("span around placeholders") << "<span>\r\n " + ph + ph + " \r\n</span>\r\nx"
                                                  << "x\r\n";
        // Only the span's own two lines go; the br between them still breaks the line.
        QTest::newRow("span around a line break keeps it") << "<span>\r\n<br>\r\n</span>"
                                                           << "<br>\r\n";
        QTest::newRow("span with text stays") << "<span>\r\ntext\r\n</span>"
                                              << "<span>\r\ntext\r\n</span>\r\n";
        // A span whose end tag does not follow must stay, and looking for that tag must stop at
        // the last line.
        QTest::newRow("span on the last lines") << "a\r\n<span>\r\nb"
                                                << "a\r\n<span>\r\nb\r\n";
    }
    // DelSpnX changes the text in place. It also drops an empty first line and ends the last line
    // with CR LF, as the expected results show.
    void tidy()
    {
        QFETCH(QString, body);
        yHtm::DelSpnX(body);
        QTEST(body, "result");
    }
};

QTEST_GUILESS_MAIN(TestHtmBody)
#include "test_htmbody.moc"
