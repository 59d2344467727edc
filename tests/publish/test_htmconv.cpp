// The converter as a whole: export text in, head and body out, compared with
// golden files; failures; head data per page; page file names; title cleaning.
#include "publish/converter/yHtm.h"

#include "HtmFixture.h"
#include "TestSupport.h"

#include <QtTest>

namespace {
// The same page path serves every call, so results differ only by the export text and by what was
// set on the converter before.
void convert(yHtm& h, const QString& sExp, QString& sHd, QString& sBd, bool& bOk)
{
    h.CnvExp(sExp, "/u/Site/db/pub/1001.htm", sHd, sBd, "", bOk);
}
} // namespace

// Most tests hand the export text straight to CnvExp through convert, so they need no editor
// engine. The naming and cleaning tests call their functions directly.
class TestHtmConv : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so a row does not depend
    // on formats left by an earlier one.
    void init() { defaultFormats(); }

    void goldenPages_data()
    {
        QTest::addColumn<QString>("exp");
        QTest::addColumn<bool>("meta");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("body");
        const QString exp = golden("page1.htm");
        QTest::newRow("page") << exp << false << "page1.head.txt"
                              << "page1.body.txt";
        // It shares the golden files of the first row: the line ends of the export must not show
        // in the result.
        QTest::newRow("bare LF line ends") << QString(exp).replace("\r\n", "\n") << false << "page1.head.txt"
                                           << "page1.body.txt";
        // Head data changes the head only, so the body is compared with the same file as in the
        // other rows.
        QTest::newRow("head data") << exp << true << "page1-meta.head.txt"
                                   << "page1.body.txt";
    }
    void goldenPages()
    {
        QFETCH(QString, exp);
        QFETCH(bool, meta);
        yHtm h;
        h.iDtd = 2; // the site's own type comes later: the head is always HTML 4.01 Transitional
        if (meta) {
            h.bIcon = true;
            h.HtmHd(QString("Top") + QChar(0x3000) + "Page", "It's a page ~ about \"Q&A", "k1,k2", "(c) me", false, 1,
                    0);
        }
        // The old texts must be replaced, not added to; anything left of them would fail the
        // comparison.
        QString hd = "old", bd = "old";
        bool ok = false;
        convert(h, exp, hd, bd, ok);
        QVERIFY(ok);
        QFETCH(QString, head);
        QFETCH(QString, body);
        // With this variable set, the results are stored as the new golden files before the
        // comparison. All three rows write page1.body.txt, so each overwrites the one before. Run
        // again without the variable to see whether the rows agree.
        if (qEnvironmentVariableIsSet("MIVORY_UPDATE_GOLDEN")) {
            TestSupport::writeFile(TestSupport::sourceDir() + "/tests/publish/golden/" + head, hd.toUtf8());
            TestSupport::writeFile(TestSupport::sourceDir() + "/tests/publish/golden/" + body, bd.toUtf8());
        }
        QCOMPARE(hd, golden(head));
        QCOMPARE(bd, golden(body));
        // The records and the class list are emptied after a page, so the next conversion on the
        // same object starts without them.
        QCOMPARE(h.nTag, 0);
        QVERIFY(h.sClsLst.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("exp");
        QTest::newRow("empty") << "";
        QTest::newRow("no body") << "<html><head></head><p>x</p></html>";
        // A body tag at position 0 has no head before it, and that counts as a failure too.
        QTest::newRow("body start at the very beginning") << "<body>x</body>";
    }
    void failures()
    {
        QFETCH(QString, exp);
        yHtm h;
        // The texts and the flag start with the opposite of what is expected, so the test sees
        // that a failure clears both texts and sets the flag itself. A caller cannot then take an
        // earlier page for the new one.
        QString hd = "caller's", bd = "caller's";
        bool ok = true;
        convert(h, exp, hd, bd, ok);
        QVERIFY(!ok);
        QVERIFY(hd.isEmpty());
        QVERIFY(bd.isEmpty());
    }

    void noEngineNoPage()
    {
        auto home = TestSupport::freshHome();
        yHtm h;
        // The null pointer stands for the missing engine. cOn also adds the closing slash to the
        // work folder, so file names can be appended to it directly.
        h.cOn(0, nullptr, home->path() + "/Wrk");
        QCOMPARE(h.sWkFd, home->path() + "/Wrk/");
        QString hd = "x", bd = "x";
        bool ok = true;
        h.CnvHtml(home->path() + "/Site/db/pub/1001.htm", hd, bd, "", ok);
        QVERIFY(!ok);
        QVERIFY(hd.isEmpty() && bd.isEmpty());
    }

    // Head data holds for one page only.
    void headDataPerPage()
    {
        yHtm h;
        h.HtmHd("T\"1\"", "d", "k", "c", true, 1, 1);
        // The title is kept as given and escaped only when the head is written, so quotes are not
        // escaped twice.
        QCOMPARE(h.sTT, QString("T\"1\""));
        QString hd, bd;
        bool ok = false;
        const QString exp = "<html><head></head><body><p>x</p></body></html>";
        convert(h, exp, hd, bd, ok);
        QVERIFY(ok);
        QVERIFY(hd.contains("<title>T&quot;1&quot;</title>"));
        QVERIFY(hd.contains("<meta name=\"description\" content=\"d\">"));
        QVERIFY(hd.contains("noindex,nofollow"));
        convert(h, exp, hd, bd, ok);
        QVERIFY(ok);
        QVERIFY(hd.contains("<title></title>"));
        QVERIFY(!hd.contains("description") && !hd.contains("Keywords") && !hd.contains("copyright"));
        // Both checks are needed, since "noindex,follow" would contain "index,follow" as well.
        QVERIFY(hd.contains("index,follow") && !hd.contains("noindex"));
        QCOMPARE(h.yTb, 1); // an option of the whole run, kept
        QVERIFY(!h.bPg);
    }

    void emptyPageHead()
    {
        yHtm h;
        QString hd, bd;
        bool ok = false;
        convert(h, "<html><head></head><body></body></html>", hd, bd, ok);
        QVERIFY(ok);
        // An empty body gives the frame lines alone, without any div. The head still has its style
        // block, empty, with the title after it.
        QCOMPARE(bd, QString("\r\n<body>\r\n</body>\r\n</html>"));
        QVERIFY(hd.endsWith("<style type=\"text/css\">\r\n</style>\r\n<title></title>\r\n</head>"));
    }

    // Record counts beyond 16 bits convert.
    void longPage()
    {
        QString exp = "<html><head></head><body>";
        // Counting start tag, text and end tag, 12000 paragraphs make 36000 records, more than the
        // 32767 a signed 16-bit number can hold.
        for (int i = 0; i < 12000; ++i)
            exp += "<p>line</p>";
        exp += "</body></html>";
        yHtm h;
        QString hd, bd;
        bool ok = false;
        convert(h, exp, hd, bd, ok);
        QVERIFY(ok);
        QCOMPARE(bd.count("\r\n  line"), 12000);
        QVERIFY(bd.endsWith("\r\n  </div>\r\n</body>\r\n</html>"));
    }

    void instance()
    {
        yHtm& a = yHtm::inst();
        a.iDtd = 3;
        QCOMPARE(&yHtm::inst(), &a);
        a.aTag = {TagRec(), TagRec()};
        a.nTag = 1;
        a.sClsLst = "1\tp.p\tx\r";
        // cOff drops the page's data but keeps the object; release ends the object itself. The
        // next inst() then makes a new one with iDtd 0 instead of 3, and the reference a must not
        // be used after that.
        a.cOff();
        QCOMPARE(a.nTag, 0);
        QVERIFY(a.sClsLst.isEmpty());
        yHtm::release();
        QCOMPARE(yHtm::inst().iDtd, 0);
        // Releases the instance made by the line before, so that no later test finds it.
        yHtm::release();
    }

    void fileNames_data()
    {
        QTest::addColumn<int>("dtd");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("name");
        // A link placement joins parent and page, each filled up with zeros to three digits: 12
        // and 7 give 012_007.
        QTest::newRow("link placement") << 0 << "12"
                                        << "7" << 1 << false << "012_007.htm";
        // Without link placement the parent is ignored. The blanks around the 7 also test the
        // trimming.
        QTest::newRow("original") << 0 << "12"
                                  << " 7 " << 0 << false << "007.htm";
        QTest::newRow("long numbers stay") << 0 << "1001"
                                           << "1002" << 1 << false << "1001_1002.htm";
        QTest::newRow("book page") << 4 << ""
                                   << "1002" << 0 << false << "1002.xhtml";
        QTest::newRow("book link placement") << 4 << "1"
                                             << "1002" << 1 << false << "001_1002.xhtml";
        // The home flag asks for the name on the web site, so even a book page gets .htm.
        QTest::newRow("book page, web name") << 4 << ""
                                             << "1002" << 0 << true << "1002.htm";
    }
    void fileNames()
    {
        QFETCH(int, dtd);
        QFETCH(QString, parent);
        QFETCH(QString, page);
        QFETCH(int, link);
        QFETCH(bool, home);
        yHtm h;
        h.iDtd = dtd;
        QTEST(h.HsFName(parent, page, link, home), "name");
        // HsFName trims the caller's page number in place. This has to be checked after the call,
        // and the row with " 7 " is the one that proves it.
        QCOMPARE(page, page.trimmed());
    }

    void ownFileNames_data()
    {
        QTest::addColumn<int>("dtd");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("name");
        QTest::newRow("own name without extension") << 0 << "1002" << false << "index.htm";
        QTest::newRow("own name in upper case") << 0 << "1003" << false << "TOP.HTML";
        QTest::newRow("page at the site root") << 0 << "1004" << false << "../top.htm";
        // The map holds 11001, which ends in 1001. Only a whole number may match, or this page
        // would get other.htm.
        QTest::newRow("tail of a longer number") << 0 << "1001" << false << "1001.htm";
        // With its leading zero, 01002 is not taken for page 1002, so the name is made from the
        // text as it stands.
        QTest::newRow("not a plain number") << 0 << "01002" << false << "01002.htm";
        QTest::newRow("book page keeps its number") << 4 << "1002" << false << "1002.xhtml";
        QTest::newRow("book page, web name") << 4 << "1002" << true << "index.htm";
    }
    void ownFileNames()
    {
        QFETCH(int, dtd);
        QFETCH(QString, page);
        QFETCH(bool, home);
        gHtmMap = {{1002, "index"}, {1003, "TOP.HTML"}, {1004, "../top.htm"}, {11001, "other.htm"}};
        yHtm h;
        h.iDtd = dtd;
        QTEST(h.HsFName("", page, 0, home), "name");
        // A link placement never uses the page's own name: 1002 below 1001 gives 1001_1002.htm,
        // not index.htm. The extension is .xhtml only for a book page without the home flag.
        QCOMPARE(h.HsFName("1001", page, 1, home), "1001_" + page + (dtd == 4 && !home ? ".xhtml" : ".htm"));
    }

    void htmMoji_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("markup") << "Q&A <tag>"
                                << "QAtag";
        // Quotes and blanks go, while hyphen, full stop and exclamation mark stay.
        QTest::newRow("quotes") << "\"a\" 'b' c-d.e!"
                                << "abc-d.e!";
        QTest::newRow("ideographic space stays")
            << QString("a") + QChar(0x3000) + "b" << QString("a") + QChar(0x3000) + "b";
    }
    void htmMoji()
    {
        QFETCH(QString, in);
        // The cleaning works in place, so the fetched input is also the result that is compared.
        yHtm::T_HtmMoji(in);
        QTEST(in, "out");
    }
};

QTEST_GUILESS_MAIN(TestHtmConv)
#include "test_htmconv.moc"
