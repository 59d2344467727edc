// The shared page check finds what validators and browsers find, on small pages.
#include "PageCheck.h"
#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

const QByteArray kHtml401 =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
    "<title>頁</title></head>\n<body>\n";
// The loose type allows a picture's border, which the strict one refuses, so the same body can be
// tried under both.
const QByteArray kHtml401Loose =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n"
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
    "<title>頁</title></head>\n<body>\n";
const QByteArray kXhtml10 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>頁</title></head>\n<body>\n";
const QByteArray kXhtml11 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>頁</title></head>\n<body>\n";
const QByteArray kEnd = "\n</body></html>\n";

} // namespace

// The rows of pages_data go one at a time through pages, which writes each into the site and
// checks it with the default checks. The browser test has a tool check of its own, and the search
// for pages works in a folder of its own.
class TestPageCheck : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    // Pages and link targets share this folder, since the relative addresses in the pages are
    // looked up beside the page itself.
    QTemporaryDir site;

private slots:
    void initTestCase()
    {
        // Kept in a member so that the home lasts through every test, not just this function.
        home = freshHome();
        // A skip here skips every test of the class. Only the validators' and link check's tools
        // are asked for, so a machine without the browser still runs the rows.
        if (const QString why = pageToolsMissing(PageValid | PageLinks); !why.isEmpty())
            QSKIP(qPrintable(why));
        // Targets the links below point at; "a#1.txt" exists but is reached only
        // when its "#" is percent-encoded.
        for (const char* f : {"pic.png", "a#1.txt", "日本 語.htm", "sub/x.css"})
            writeFile(site.filePath(QString::fromUtf8(f)), "x");
    }

    void pages_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("fault"); // a part of the expected fault; empty: none

        // The address decodes to "日本 語.htm", with %20 as the space, and "#top" is no part of the
        // file name. The row passes only if both are handled before the file is looked up.
        QTest::newRow("html401 strict valid") << kHtml401
                + "<p><img src=\"pic.png\" alt=\"\"><a href=\"%E6%97%A5%E6%9C%AC%20%E8%AA%9E.htm#top\">j</a></p>"
                + kEnd << QString();
        // The expected part is in capitals because the match is case-sensitive and HTML validation
        // reports names that way; the XHTML row below expects "border" in small letters.
        QTest::newRow("html401 strict with a border")
            << kHtml401 + "<p><img src=\"pic.png\" alt=\"\" border=\"0\"></p>" + kEnd << "BORDER";
        QTest::newRow("html401 strict with an iframe")
            << kHtml401 + "<div><iframe src=\"pic.png\"></iframe></div>" + kEnd << "IFRAME";
        QTest::newRow("html401 transitional with a border")
            << kHtml401Loose + "<p><img src=\"pic.png\" alt=\"\" border=\"0\"></p>" + kEnd << QString();
        // Same body as the row above, but the type is written with a small "html" and single
        // quotes. It must still be recognised as transitional, or the border would be a fault.
        QTest::newRow("html401 transitional, single-quoted identifiers")
            << QByteArray("<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN' "
                          "'http://www.w3.org/TR/html4/loose.dtd'>\n<html><head><title>t</title></head>\n<body>\n")
                + "<p><img src=\"pic.png\" alt=\"\" border=\"0\"></p>" + kEnd
            << QString();
        // The file is sub/x.css; "?v=1" has to be dropped before the lookup, as no file bears that
        // longer name.
        QTest::newRow("xhtml10 strict valid")
            << kXhtml10 + "<p><a href=\"sub/x.css?v=1\">c</a></p>" + kEnd << QString();
        QTest::newRow("xhtml10 strict with a border")
            << kXhtml10 + "<p><img src=\"pic.png\" alt=\"\" border=\"0\" /></p>" + kEnd
            << "No declaration for attribute border of element img";
        QTest::newRow("xhtml10 ill-formed") << kXhtml10 + "<p>a & b</p>" + kEnd << ":5: parser error";
        // The strict body takes block elements only, so a link needs a paragraph or the like
        // around it.
        QTest::newRow("xhtml11 link bare in body")
            << kXhtml11 + "<a href=\"pic.png\">MAP</a>" + kEnd << "Element body content does not follow the DTD";
        QTest::newRow("no doctype") << QByteArray("<html><body><p>x</p></body></html>") << "declares no document type";
        QTest::newRow("missing picture") << kHtml401 + "<p><img src=\"nope.png\" alt=\"\"></p>" + kEnd
                                         << "broken picture or frame \"nope.png\"";
        // Cut at "#", the address asks for a file "a", which does not exist, although "a#1.txt"
        // does. The fault still quotes the whole address.
        QTest::newRow("raw # in a file name is a fragment")
            << kHtml401 + "<p><a href=\"a#1.txt\">a</a></p>" + kEnd << "broken link \"a#1.txt\"";
        QTest::newRow("encoded # in a file name")
            << kHtml401 + "<p><a href=\"a%231.txt\">a</a></p>" + kEnd << QString();
        // The fault shows the address with "&amp;" already decoded to "&", and with its query,
        // though the missing file is nope.htm.
        QTest::newRow("entity in an address")
            << kHtml401 + "<p><a href=\"nope.htm?a=1&amp;b=2\">a</a></p>" + kEnd << "broken link \"nope.htm?a=1&b=2\"";
        QTest::newRow("outside addresses are not followed") << kHtml401
                + "<p><a href=\"http://example.invalid/x\">w</a><a href=\"mailto:a@b\">m</a>"
                  "<a href=\"#top\">t</a></p>"
                + kEnd << QString();
        // Read as markup, the string in the script would give a link to "'+x+'", a file that does
        // not exist; script text must therefore be passed over.
        QTest::newRow("links written by scripts are left to the browser")
            << kHtml401 + "<script type=\"text/javascript\">document.write('<a href=\"'+x+'\">');</script>" + kEnd
            << QString();
    }

    void pages()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, fault);
        // Each row gets a file of its own, such as p_html401_strict_valid.htm. XHTML rows end in
        // .htm too, so the kind of page has to be told from its content.
        const QString path =
            writeFile(site.filePath(QString("p_%1.htm").arg(QTest::currentDataTag()).replace(' ', '_')), page);
        const QStringList faults = checkPages({path});
        if (fault.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            return;
        }
        // One fault holding the expected text is enough; others may stand beside it, as one
        // mistake can draw several messages.
        QVERIFY2(!faults.filter(fault).isEmpty(), qPrintable("expected \"" + fault + "\" in:\n" + faults.join('\n')));
        for (const QString& f : faults)
            QVERIFY2(f.startsWith(path + ":"), qPrintable(f)); // each fault names its page
    }

    void browserFindsScriptErrorsAndWrittenLinks()
    {
        // Asked again for all tools, since initTestCase did not ask for the browser's; a skip here
        // leaves the other tests running.
        if (const QString why = pageToolsMissing(PageAll); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The markup is valid and the function is undefined, so only running the script shows the
        // fault.
        const QString bad = writeFile(site.filePath("script.htm"),
                                      kHtml401 + "<p>x</p><script type=\"text/javascript\">nothere();</script>" + kEnd);
        // The link exists only once the script has run: the source holds no anchor tag, so a check
        // of the written text alone cannot see gone.htm.
        const QString writes = writeFile(site.filePath("writes.htm"),
                                         kHtml401
                                             + "<div id=\"m\"></div><script type=\"text/javascript\">"
                                               "var a = document.createElement('a'); a.href = 'gone.htm'; "
                                               "a.appendChild(document.createTextNode('g'));"
                                               "document.getElementById('m').appendChild(a);</script>"
                                             + kEnd);
        // Checked in the same call as the two faulty pages, to show that their faults are not put
        // down to it.
        const QString good =
            writeFile(site.filePath("good.htm"), kHtml401 + "<p><img src=\"pic.png\" alt=\"\"></p>" + kEnd);
        const QStringList faults = checkPages({bad, writes, good}, PageAll);
        // The path is escaped because its dots would otherwise match any character; the script
        // error must also carry a line number.
        QVERIFY2(
            !faults
                 .filter(QRegularExpression("^" + QRegularExpression::escape(bad) + ":\\d+: in the browser: .*nothere"))
                 .isEmpty(),
            qPrintable(faults.join('\n')));
        // Both filters must hold for the same fault. No line number is expected, as the link is
        // not in the source.
        QVERIFY2(!faults.filter(writes + ": broken link").filter("gone.htm").isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY2(faults.filter(good).isEmpty(), qPrintable(faults.join('\n')));
    }

    void pagesUnderFindsEveryPageKind()
    {
        // A folder apart from the site, whose pages would otherwise turn up in the list.
        QTemporaryDir d;
        for (const char* f : {"a.htm", "s/b.html", "s/t/c.xhtml", "d.css", "e.htm.bak"})
            writeFile(d.filePath(f), "x");
        QStringList rel;
        for (const QString& p : pagesUnder(d.path()))
            rel << QDir(d.path()).relativeFilePath(p);
        // The order counts as well as the names. "e.htm.bak" must stay out, so ".htm" has to end
        // the name, not merely occur in it.
        QCOMPARE(rel, (QStringList{"a.htm", "s/b.html", "s/t/c.xhtml"}));
    }
};

QTEST_GUILESS_MAIN(TestPageCheck)
#include "test_pagecheck.moc"
