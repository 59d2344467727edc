// Standalone page files and the static export's page parts: the page file is
// valid for its document type, pictures sit where its references point, the
// style sheet follows the user text formats, and a book page leaves the next
// saved page alone.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

#include "HtmFixture.h"
#include "PageCheck.h"
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "mainwin/DemoDb.h"
#include "platform/text/TxEngine.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Decoding drops a leading byte order mark, so the returned text starts at the declaration. A
// check for the mark itself has to read the raw bytes, as demoPagesAreValid() does.
QString fileText(const QString& f) { return QString::fromUtf8(TestSupport::readFile(f)); }

// A page with two different pictures, a heading and a body line.
void twoPictures(ptext::TxEngine& eng, const QString& sDir)
{
    // Red and blue make the two files differ in content. The tests that use this page expect two
    // picture files, and a picture used twice is exported once.
    for (int i = 0; i < 2; ++i) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(i == 0 ? Qt::red : Qt::blue);
        img.save(sDir + QString("/p%1.png").arg(i));
    }
    DemoDb::FillPage(eng, "# 見出し\n本文です。\n[picture:p0.png]\n[picture:p1.png]\n", sDir);
}
} // namespace

class TestHtmSave : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    // Ends in a slash, so tests append file names directly. The folder is made once and shared,
    // which is why each test picks file names of its own.
    QString m_out;

    bool save(ptext::TxEngine& eng, const QString& sFL, int iJb, const QString& sTL = "t")
    {
        // Starts as false so that an export which returns without setting the flag counts as a
        // failure. The tests pass job 0 for a plain page and job 2 for a book page.
        bool ok = false;
        yHtm::inst().cSaveHtm(&eng, false, sFL, QString(), sTL, iJb, ok);
        return ok;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        // The globals point into the temporary home before init() hands gWkFd to the converter.
        // Both end in a slash because paths are built by plain joining.
        gUsrFd = m_home->path() + "/";
        gWkFd = gUsrFd + "Wrk/";
        m_out = gUsrFd + "out/";
        QDir().mkpath(m_out);
    }
    void init()
    {
        // Runs before each test and each data row. Formats come back first because
        // hostileFontNames() and bodyRule() write into gUsFmt, then the converter is made anew so
        // that options and tag arrays set by one test do not reach the next.
        defaultFormats();
        yHtm::release();
        yHtm::inst().cOn(0, nullptr, gWkFd);
    }
    void cleanupTestCase() { yHtm::release(); }

    // Every demo page saved as HTML is valid against the type it declares and its
    // pictures are where it points; titles and markers typed by the user come out
    // as typed.
    void demoPagesAreValid()
    {
        if (const QString missing = TestSupport::pageToolsMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString src = DemoDb::SourceDir() + "/pages";
        const QStringList pages = QDir(src).entryList({"*.txt"}, QDir::Files, QDir::Name);
        // Without a lower bound, a wrong or empty source folder would let the loop run zero times
        // and the test pass.
        QVERIFY(pages.size() >= 5);
        QStringList saved;
        for (const QString& f : pages) {
            ptext::TxEngine eng;
            DemoDb::FillPage(eng, demoBody(src + "/" + f) + "\n[MENU] [TITLE]\n", src);
            const QString sFL = m_out + "demo/" + QFileInfo(f).completeBaseName() + ".htm";
            // The title mixes characters that need escaping in element text (<, > and &) with some
            // that do not (~ and the single quote). The check on the title element below expects
            // exactly the first group to change.
            QVERIFY2(save(eng, sFL, 0, "A~B 'q' <x> & y"), qPrintable(f));
            const QString page = fileText(sFL);
            QVERIFY(TestSupport::readFile(sFL).startsWith("\xEF\xBB\xBF"));
            QVERIFY2(page.startsWith("<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN'"),
                     qPrintable(page.left(200)));
            QVERIFY2(page.contains("<title>A~B 'q' &lt;x&gt; &amp; y</title>"), qPrintable(f));
            QVERIFY2(page.contains("[MENU] [TITLE]"), qPrintable(f));
            saved << sFL;
        }
        // The pages link to each other: all are saved before the links are followed.
        const QStringList faults = TestSupport::checkPages(saved);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The standalone page keeps the pictures the export wrote beside it and
    // refers to them relatively, its name encoded as an address segment, so names
    // with blanks, "#", "?", "%" or non-ASCII letters still show their pictures.
    void pictureFolderBesideThePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("blank") << "My Report"
                               << "My%20Report_Images";
        QTest::newRow("hash question percent") << "a#1?b%"
                                               << "a%231%3Fb%25_Images";
        QTest::newRow("non-ASCII") << QString::fromUtf8("写真 カナ")
                                   << "%E5%86%99%E7%9C%9F%20%E3%82%AB%E3%83%8A_Images";
    }
    void pictureFolderBesideThePage()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        ptext::TxEngine eng;
        twoPictures(eng, m_home->path());
        const QString sFL = m_out + name + ".htm";
        QVERIFY(save(eng, sFL, 0));
        const QString page = fileText(sFL);
        // On disk the folder carries the plain name, while the page refers to it in encoded form.
        // For "a#1?b%" the folder is "a#1?b%_Images" and the reference starts with
        // "a%231%3Fb%25_Images"; an unencoded "#" would end the path there.
        const QStringList pics = QDir(m_out + name + "_Images").entryList(QDir::Files);
        QCOMPARE(pics.size(), 2);
        for (const QString& p : pics) {
            QVERIFY2(page.contains("src=\"" + folder + "/" + p + "\""), qPrintable(page));
            // Decoding the reference has to lead back to the file on disk, which shows that the
            // encoding loses nothing.
            QVERIFY(QFile::exists(m_out + Esc::fromUrlPath(folder + "/" + p)));
        }
        QVERIFY(!page.contains("file:"));
        if (const QString missing = TestSupport::pageToolsMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QStringList faults = TestSupport::checkPages({sFL});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A user font name cannot close the style block or a style value: every page
    // kind gets the plain family name.
    void hostileFontNames_data()
    {
        QTest::addColumn<int>("job");
        QTest::newRow("page") << 0;
        QTest::newRow("book page") << 2;
    }
    void hostileFontNames()
    {
        QFETCH(int, job);
        // All four user formats get the name, since headings and body text take their fonts from
        // different entries.
        for (int f = 0; f < 4; ++f)
            gUsFmt[size_t(f)].font = "X';}</style><script>alert(1)</script><style>{";
        ptext::TxEngine eng;
        DemoDb::FillPage(eng, "# 見出し\n本文です。{tip:説明|見て}{link:https://example.com/|s}\n", QString());
        const QString sFL = m_out + (job == 2 ? "OEBPS/font.xhtml" : "font.htm");
        QVERIFY(save(eng, sFL, job));
        const QString page = fileText(sFL);
        QVERIFY2(!page.contains("<script") && page.count("<style") == 1, qPrintable(page));
        // The quote, semicolon, braces and angle brackets are taken out and the rest stays in
        // order: "X';}</style><script>" shrinks to "X/stylescript". What is left cannot end the
        // quoted CSS value or the style element.
        QVERIFY2(page.contains("font-family:'X/stylescriptalert(1)/scriptstyle'"), qPrintable(page));
        defaultFormats();
        if (const QString missing = TestSupport::pageToolsMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QStringList faults = TestSupport::checkPages({sFL});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A book page: XML prolog and XHTML 1.1, pictures moved into "Images", and
    // the 20px body margin. The next page saved as HTML is HTML 4.01 again.
    void bookPageThenPlainPage()
    {
        ptext::TxEngine eng;
        twoPictures(eng, m_home->path());
        const QString sFd = m_out + "OEBPS/";
        QVERIFY(save(eng, sFd + "012.xhtml", 2, "本 & 'x'"));
        const QString page = fileText(sFd + "012.xhtml");
        QVERIFY2(page.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\""),
                 qPrintable(page.left(300)));
        // Pictures of a book page must not stay in a folder named after the page, as they do for a
        // plain page; they belong in "Images", which pages in the same folder share.
        QVERIFY(!QFileInfo::exists(sFd + "012_Images"));
        const QStringList pics = QDir(sFd + "Images").entryList(QDir::Files);
        QCOMPARE(pics.size(), 2);
        for (const QString& p : pics)
            QVERIFY2(page.contains("src=\"Images/" + p + "\""), qPrintable(page));
        QVERIFY(page.contains("margin: 20px; "));
        // The same converter instance saves the next page, so the document type used for the book
        // must be back at 0 by now.
        QCOMPARE(yHtm::inst().iDtd, 0);
        // An if instead of a skip, because the second half of the test needs no page tools and
        // should still run without them.
        if (TestSupport::pageToolsMissing().isEmpty()) {
            const QStringList faults = TestSupport::checkPages({sFd + "012.xhtml"});
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n') + "\n" + page));
        }

        // Saves the same engine content again, so differences between the two files come from the
        // job number and not from the page.
        QVERIFY(save(eng, m_out + "after.htm", 0));
        const QString plain = fileText(m_out + "after.htm");
        QVERIFY2(plain.contains("DTD HTML 4.01 Transitional"), qPrintable(plain.left(200)));
        QVERIFY(!plain.contains("<?xml"));
        QVERIFY(plain.contains("margin: 0px; "));
    }

    void noItalicOnBookPages()
    {
        ptext::TxEngine eng;
        DemoDb::FillPage(eng, "本文\n", QString());
        // Positions 0 to 2 cover both characters of the line, so the italic run is the whole text.
        eng.setSelection(0, 2);
        eng.setItalic(true);
        // Set once for both saves. The job number is then what decides whether the italic style is
        // written.
        yHtm::inst().E_Opt(0, 1);
        QVERIFY(save(eng, m_out + "it/001.xhtml", 2));
        QVERIFY(!fileText(m_out + "it/001.xhtml").contains("font-style:italic;"));
        QVERIFY(save(eng, m_out + "it/001.htm", 0));
        QVERIFY(fileText(m_out + "it/001.htm").contains("font-style:italic;"));
    }

    void bodyRule_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("word");
        QTest::newRow("11") << 11 << "small";
        QTest::newRow("12") << 12 << "medium";
        QTest::newRow("13") << 13 << "medium";
        QTest::newRow("14") << 14 << "large";
    }
    void bodyRule()
    {
        QFETCH(int, size);
        QFETCH(QString, word);
        // Entry 3 is the body text format. The point size is turned into a CSS size word: 11 gives
        // small, 12 and 13 give medium, 14 gives large.
        gUsFmt[3].size = qint16(size);
        QString s;
        // Called without an export, so the style block can be checked alone. The second argument
        // ends up as the content of the rule for links.
        yHtm::inst().MakeStyle(s, "color:#8080FF;");
        QVERIFY2(s.contains("body {padding-left: 10px;line-height:120%;font-family:'" + gUsFmt[3].font
                            + "';font-size:" + word + ";"),
                 qPrintable(s));
        QVERIFY(s.contains("    a {color:#8080FF;}\r\n"));
        QVERIFY(s.contains("margin: 7px 0px 6px 8px;}"));
        QVERIFY(s.endsWith("</style>\r\n"));
    }

    void headings_data()
    {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QString>("tag");
        // Expected sizes come from the default formats, so the rows follow a change there. Format
        // 0 stands for h1 and format 1 for h3; there is no h2 in between.
        const QString h1 = QString::number(Frmt::DefFmt(0).size);
        const QString h3 = QString::number(Frmt::DefFmt(1).size);
        QTest::newRow("h1") << "margin-left:6pt;font-size:" + h1 + "pt;"
                            << "h1";
        QTest::newRow("h3 with blanks") << "margin-left: 6.4pt; font-size: " + h3 + "pt;"
                                        << "h3";
        // The margin and the size must both fit. This row has the h1 size with too small a margin,
        // the next one the right margin with too small a size, and both stay a div.
        QTest::newRow("margin 5pt stays") << "margin-left:5pt;font-size:" + h1 + "pt;"
                                          << "div";
        QTest::newRow("small text stays") << "margin-left:6pt;font-size:1pt;"
                                          << "div";
    }
    void headings()
    {
        QFETCH(QString, css);
        QFETCH(QString, tag);
        yHtm& h = yHtm::inst();
        // Tags are counted from 1, so four tags need five slots and slot 0 stays unused.
        h.aTag.resize(5);
        h.nTag = 4;
        h.aTag[1] = TagRec{0, {}, "div", 1, 0, {}, css, {}, "<div>", 0};
        h.aTag[2] = TagRec{0, {}, "val", 0, 0, {}, {}, {}, "x", 0};
        h.aTag[3] = TagRec{0, {}, "/div", -1, 0, {}, {}, {}, "</div>", 0};
        h.aTag[4] = TagRec{0, {}, "/body", -1, 0, {}, {}, {}, "</body>", 0};
        // Turning a div into a heading has to change the closing record too, in its name and in
        // its text. Otherwise the page would open h1 and close div.
        h.SetHLv();
        QCOMPARE(h.aTag[1].sTag, tag);
        QCOMPARE(h.aTag[3].sTag, "/" + tag);
        if (tag != "div")
            QCOMPARE(h.aTag[3].sTxt, "</" + tag + ">");
    }

    // Book pages: a picture stands alone, without line breaks or a span of its own.
    void lonePictures()
    {
        yHtm& h = yHtm::inst();
        const QStringList tags{"div", "span", "br", "img", "br", "/span", "/div", "/body"};
        h.aTag.resize(tags.size() + 1);
        h.nTag = int(tags.size());
        // Records start at 1, hence i + 1. Closing tags get -1 and the others 1, including br and
        // img, which have no closing partner in the list.
        for (int i = 0; i < tags.size(); ++i)
            h.aTag[i + 1] = TagRec{0, {}, tags[i], tags[i].startsWith('/') ? -1 : 1, 0, {}, {}, {}, {}, 0};
        h.ImgFreeX();
        QStringList live;
        // Tags are dropped by setting iDel, not by taking them out of the array, so the survivors
        // are those with iDel still 0. Here both br and the span pair go.
        for (int i = 1; i <= h.nTag; ++i)
            if (h.aTag[i].iDel == 0)
                live << h.aTag[i].sTag;
        QCOMPARE(live, (QStringList{"div", "img", "/div", "/body"}));
    }

    // The static export gets the body content and a style element of its own.
    void partsForTheStaticExport()
    {
        ptext::TxEngine eng;
        DemoDb::FillPage(eng, "# 見出し\n本文 [MENU]\n", QString());
        QString css, bd;
        bool ok = false;
        yHtm::inst().cGetHtm(&eng, m_out + "st/1001.htm", QString(), css, bd, ok);
        QVERIFY(ok);
        QVERIFY(css.startsWith("<style type=\"text/css\">"));
        QVERIFY(css.endsWith("</style>\r\n"));
        // The export puts this content into a page that has a body element already, so neither the
        // opening nor the closing tag may come along.
        QVERIFY2(!bd.contains("<body", Qt::CaseInsensitive) && !bd.contains("</body>"), qPrintable(bd));
        QVERIFY2(bd.contains("本文 [MENU]"), qPrintable(bd));
    }

    void failedExportWritesNothing()
    {
        // Starts as true, so the test passes only if the call itself clears the flag when there is
        // no engine.
        bool ok = true;
        yHtm::inst().cSaveHtm(nullptr, false, m_out + "none.htm", QString(), "t", 0, ok);
        QVERIFY(!ok);
        QVERIFY(!QFileInfo::exists(m_out + "none.htm"));
    }
};

QTEST_MAIN(TestHtmSave)
#include "test_htmsave.moc"
