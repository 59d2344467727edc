// The converter with the site around it: every demo page converts into a valid
// page, values reach the head escaped, links and pictures land in the site,
// document types, page addresses and the site settings.
#include "publish/converter/yHtm.h"
#include "core/shared/SiteFd.h"
#include "publish/site/SiteView.h"
#include "publish/site/HeadPicture.h"
#include "publish/site/SiteFolders.h"

#include "HtmFixture.h"
#include "PageCheck.h"
#include "TestSupport.h"
#include "core/HomeSettings.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Esc.h"
#include "platform/base/Prompt.h"
#include "mainwin/DemoDb.h"
#include "platform/text/TxEngine.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Returns what follows the first line made of three dashes; the 5 skips the separator with both
// its line breaks. A file without the separator gives an empty string.
QString bodyOf(const QString& sPage)
{
    const QString t = QString::fromUtf8(TestSupport::readFile(sPage));
    const int s = int(t.indexOf("\n---\n"));
    return s < 0 ? QString() : t.mid(s + 5);
}
} // namespace

class TestHtmSite : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    // Has no slash at the end, so tests add one when they build paths. Set in initTestCase() once
    // the demo database is open.
    QString m_site;

    // Converts the engine's page into the page file sFL of the demo site.
    bool convert(ptext::TxEngine& eng, const QString& sFL, QString& sPage, const QString& sTp = QString())
    {
        // The converter is bound to the engine and the work folder first. Values for the head have
        // to be given with HtmHd() before this call. Head and body come back separately and are
        // joined, so a test can search the whole page.
        yHtm& h = yHtm::inst();
        h.cOn(0, &eng, gWkFd);
        QString hd, bd;
        bool ok = false;
        h.CnvHtml(sFL, hd, bd, sTp, ok);
        sPage = hd + bd;
        return ok;
    }

    // Two different pictures in dir: the demo's flower as a.xpm and a red square as b.png.
    static bool twoPictures(const QString& dir)
    {
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        // QFile::copy() refuses to replace a file, so the folder must not hold an a.xpm yet.
        // Callers pass a new temporary folder.
        return QFile::copy(DemoDb::SourceDir() + "/pages/hana.xpm", dir + "/a.xpm") && red.save(dir + "/b.png");
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        defaultFormats();
        gUsrFd = m_home->path() + "/";
        gWkFd = gUsrFd + "Wrk/";
        const QString db = gUsrFd + "Dbs/demo.txdb";
        QDir().mkpath(gUsrFd + "Dbs");
        QString err;
        // The database is built and opened before the site folder is asked for. gDbNm follows from
        // the file name, so demo.txdb gives "demo".
        QVERIFY2(DemoDb::Build(db, QString(), err), qPrintable(err));
        QVERIFY(zSvr::inst().D_StDcDb(db));
        QCOMPARE(gDbNm, QString("demo"));
        m_site = SiteFd();
        QDir().mkpath(m_site + "/pub");
        QDir().mkpath(m_site + "/cmn");
    }
    void init()
    {
        defaultFormats();
        // A new instance then reads the site settings from the database again. A test that changes
        // kaUsr must therefore put the old values back, or the next test starts with them.
        yHtm::release();
        yHtm::inst().SetKaHtm(true);
        yHtm::inst().LnkRun({});
    }
    void cleanupTestCase()
    {
        yHtm::release();
        zSvr::inst().D_Close();
    }

    void siteSettings()
    {
        yHtm& h = yHtm::inst();
        QCOMPARE(h.iDtd, 0);
        QCOMPARE(h.iPfold, 1);
        QCOMPARE(h.sPfold, QString("Images"));
        QCOMPARE(h.sPgFd, m_site + "/pub/");
        QCOMPARE(h.sLnFd, m_site + "/lnk/");
        // initTestCase() makes only pub and cmn below the site, so the lnk folder has to come from
        // the program itself.
        QVERIFY(QFileInfo(m_site + "/lnk").isDir());
        QVERIFY(!h.bIcon);
        // The icon is recognised by the file being in cmn. bIcon was false just before and turns
        // true when the settings are read again.
        TestSupport::writeFile(m_site + "/cmn/favicon.ico", "x");
        QVERIFY(zSvr::inst().D_ExeSqB("Update kaUsr Set HiType=2, HiPfold=0, HsPfold=?", {"../../etc"}));
        h.SetKaHtm(true);
        QVERIFY(h.bIcon);
        QCOMPARE(h.iDtd, 2);
        QCOMPARE(h.iPfold, 0);
        QCOMPARE(h.sPfold, QString("Images")); // a name that climbs out is not a folder name
        // The tests share one database, and later ones count on type 0 and the shared "Images"
        // folder.
        QVERIFY(zSvr::inst().D_ExeSq("Update kaUsr Set HiType=0, HiPfold=1, HsPfold='Images'"));
        QFile::remove(m_site + "/cmn/favicon.ico");
    }

    // Every demo page converts into a page valid against each document type the
    // settings offer. (Its links lead to pages only a site build writes: the site
    // build's tests crawl them.)
    void demoPagesAreValid()
    {
        if (const QString missing = TestSupport::pageToolsMissing(TestSupport::PageValid); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString src = DemoDb::SourceDir() + "/pages";
        const QStringList pages = QDir(src).entryList({"*.txt"}, QDir::Files, QDir::Name);
        QVERIFY(pages.size() >= 5);
        for (const QString& f : pages) {
            ptext::TxEngine eng;
            DemoDb::FillPage(eng, bodyOf(src + "/" + f), src);
            const QString sFL = m_site + "/pub/" + QFileInfo(f).completeBaseName() + ".htm";
            // The values contain markup characters, so a page that passes the validity check also
            // shows that the head was escaped.
            yHtm::inst().HtmHd(f, "説明 <&> 'x' ~@?", "k", "(c)", false, 0, 0);
            QString page;
            QVERIFY2(convert(eng, sFL, page, QString()), qPrintable(f));
            // Links between pages are stored as "#TG_" and a number. A leftover means that
            // CnvHref() did not turn a link into a file name.
            QVERIFY2(!page.contains("TG_"), qPrintable(f));
            // The page is converted once and then rewritten for four document types. SetDTD()
            // changes its argument, so each round works on a fresh copy.
            for (int t : {0, 1, 2, 3}) {
                yHtm::inst().iDtd = t;
                QString p = page;
                yHtm::inst().SetDTD(p);
                const QString out = gUsrFd + "check/" + f + QString::number(t) + ".htm";
                TestSupport::writeFile(out, p.toUtf8());
                const QStringList faults = TestSupport::checkPages({out}, TestSupport::PageValid);
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n') + "\n" + p));
            }
            // The same instance converts the next demo page, which has to start from type 0 again.
            yHtm::inst().iDtd = 0;
        }
    }

    void escapedValues()
    {
        ptext::TxEngine eng;
        // Contains a typed "&amp;", which must come out as "&amp;amp;". A converter that spares
        // text looking like an entity would change what the reader sees.
        const QString odd = "It's <b>&amp; ~ @ ? \"q\"";
        DemoDb::FillPage(eng,
                         "{tip:" + odd
                             + "|見て}\n{link:https://example.com/a?b=1|s}"
                               "{link:mailto:a@example.com|m}{link:#top|t}\n",
                         QString());
        yHtm::inst().HtmHd(odd, odd, odd, odd, false, 0, 0);
        QString page;
        // Tips are handed over as one text: the word, a tab, the tip, and a carriage return at the
        // end. In the page they become a title attribute of the form "word : tip".
        QVERIFY(convert(eng, m_site + "/pub/2001.htm", page, "見て\t" + odd + "\r"));
        // The same escaped form is expected in the title element and in attributes. Double quotes
        // are escaped because they would end an attribute; the single quote, ~, @ and ? stay as
        // typed.
        const QString esc = "It's &lt;b&gt;&amp;amp; ~ @ ? &quot;q&quot;";
        QVERIFY2(page.contains("<title>" + esc + "</title>"), qPrintable(page));
        QVERIFY2(page.contains("<meta name=\"description\" content=\"" + esc + "\">"), qPrintable(page));
        QVERIFY2(page.contains("title=\"見て : It's &lt;b&gt;&amp;amp; ~ @ ? &quot;q&quot;\""), qPrintable(page));
        QVERIFY2(page.contains("href=\"https://example.com/a?b=1\""), qPrintable(page));
        QVERIFY2(page.contains("href=\"mailto:a@example.com\""), qPrintable(page));
        QVERIFY2(page.contains("href=\"#top\""), qPrintable(page));
    }

    // Pictures are named after their page and only the page's own old pictures go.
    void pictures_data()
    {
        QTest::addColumn<int>("mode");
        // Mode 1 puts the pictures of the pages in one "Images" folder, mode 0 gives each page a
        // folder of its own with "_files" after its name.
        QTest::newRow("shared folder") << 1;
        QTest::newRow("folder per page") << 0;
    }
    void pictures()
    {
        QFETCH(int, mode);
        // Two different pictures: the export writes a picture used twice only once.
        QTemporaryDir picDir;
        const QString pic = picDir.path();
        QVERIFY(twoPictures(pic));
        yHtm& h = yHtm::inst();
        h.iPfold = mode;
        const QString dir = m_site + "/pub/t" + QString::number(mode) + "/";
        // The page names are chosen so that one ends with the other. A loose match on "12_" would
        // also hit "a_12_001.jpg" and delete pictures of the other page.
        const QString fd1 = h.PicFolder(dir + "a_12.htm", mode), fd2 = h.PicFolder(dir + "12.htm", mode);
        TestSupport::writeFile(fd1 + "mine.jpg", "user's own");
        // Number 009 is higher than the two pictures this page gets, so the file is not simply
        // written over. It has to be removed as an old picture of a_12, while mine.jpg stays.
        TestSupport::writeFile(fd1 + "a_12_009.jpg", "stale");
        for (const QString& pg : {QString("a_12"), QString("12")}) {
            ptext::TxEngine eng;
            DemoDb::FillPage(eng, "[picture: a.xpm]\n[picture: b.png]\n", pic);
            QString page;
            QVERIFY(convert(eng, dir + pg + ".htm", page));
            // The second picture of page a_12 is "a_12_files/a_12_002.jpg" in mode 0 and
            // "Images/a_12_002.jpg" in mode 1. It ends in .jpg although the source is a PNG.
            const QString ref = (mode == 0 ? pg + "_files/" : QString("Images/")) + pg + "_002.jpg";
            QVERIFY2(page.contains("src=\"" + ref + "\""), qPrintable(page));
        }
        // In mode 1 both folder variables name the same folder, so the pictures of page 12 are
        // listed there too. They come first because digits sort before letters.
        QStringList want1 = {"a_12_001.jpg", "a_12_002.jpg", "mine.jpg"};
        if (mode != 0)
            want1 = QStringList{"12_001.jpg", "12_002.jpg"} + want1;
        QCOMPARE(QDir(fd1).entryList(QDir::Files, QDir::Name), want1);
        if (mode == 0)
            QCOMPARE(QDir(fd2).entryList(QDir::Files, QDir::Name), (QStringList{"12_001.jpg", "12_002.jpg"}));
        // The conversion has to leave the scratch folder empty, otherwise its pictures could turn
        // up in a later page.
        QVERIFY(QDir(gWkFd + "temp_Images").entryList(QDir::Files).isEmpty());
    }

    // In a publishing run the picture folder is listed once: a page converted again
    // later in the run still loses the pictures the run gave it, and what was there
    // before the run goes as before.
    void picturesOfARun()
    {
        QTemporaryDir picDir;
        const QString pic = picDir.path();
        QVERIFY(twoPictures(pic));
        yHtm& h = yHtm::inst();
        // PicFolder() returns a path ending in a slash, so the file names below are appended
        // directly.
        const QString dir = m_site + "/pub/run/", fd = h.PicFolder(dir + "5.htm", 1);
        TestSupport::writeFile(fd + "mine.jpg", "user's own");
        // Old pictures are known by the page name and a number, not by an exact pattern: this one
        // has four digits and another file type and still has to go.
        TestSupport::writeFile(fd + "5_0007.png", "stale");
        TestSupport::writeFile(fd + "6_001.jpg", "stale");
        // The object marks the run for as long as it lives, so it needs a name. An unnamed
        // temporary would end at once and the conversions below would run outside the run.
        const yHtm::PicRun run(h);
        struct Step {
            const char* page;
            const char* text;
        };
        // Page 5 first gets 5_001 and 5_002, page 6 gets two as well. Then page 5 keeps one
        // picture and page 6 none, so 5_002, 6_001 and 6_002, written during the run, have to
        // disappear although the folder is listed once.
        for (const Step& st :
             {Step{"5", "[picture: a.xpm]\n[picture: b.png]\n"}, Step{"6", "[picture: a.xpm]\n[picture: b.png]\n"},
              Step{"5", "[picture: b.png]\n"}, Step{"6", "no picture\n"}}) {
            ptext::TxEngine eng;
            DemoDb::FillPage(eng, QString::fromUtf8(st.text), pic);
            QString page;
            QVERIFY(convert(eng, dir + st.page + ".htm", page));
        }
        QCOMPARE(QDir(fd).entryList(QDir::Files, QDir::Name), (QStringList{"5_001.jpg", "mine.jpg"}));
    }

    // Pictures an earlier export left in the work folder (a page that kept its
    // pictures, a failed conversion) never join the next page, with or without
    // pictures of its own, and are gone after it.
    void scratchLeftovers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("want");
        QTest::newRow("page with a picture") << "[picture: a.xpm]\n" << QStringList{"9_001.jpg"};
        QTest::newRow("page without pictures") << "no picture\n" << QStringList{};
    }
    void scratchLeftovers()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, want);
        QTemporaryDir picDir;
        QVERIFY(QFile::copy(DemoDb::SourceDir() + "/pages/hana.xpm", picDir.path() + "/a.xpm"));
        // The numbers 000 and 002 lie on both sides of 001, so leftovers that were picked up would
        // show before or after the page's own picture.
        TestSupport::writeFile(gWkFd + "temp_Images/000_left.jpg", "left");
        TestSupport::writeFile(gWkFd + "temp_Images/002_left.jpg", "left");
        const QString dir = m_site + "/pub/left/";
        ptext::TxEngine eng;
        DemoDb::FillPage(eng, text, picDir.path());
        QString page;
        QVERIFY(convert(eng, dir + "9.htm", page));
        // For the page without pictures the folder may be missing altogether; listing a missing
        // folder gives an empty list, which is what the row expects.
        QCOMPARE(QDir(dir + "Images").entryList(QDir::Files, QDir::Name), want);
        QCOMPARE(page.count("<img"), want.size());
        QVERIFY(QDir(gWkFd + "temp_Images").entryList(QDir::Files).isEmpty());
    }

    void pictureOrder()
    {
        QTemporaryDir d;
        // Written in mixed order on purpose. Names sort by their leading number first, so 2 comes
        // before 10, where plain text order would put 10 first. Names without a number follow in
        // text order.
        for (const char* f : {"10_a.jpg", "2_a.jpg", "1_b.jpg", "b.jpg", "a.jpg"})
            TestSupport::writeFile(d.filePath(f), "x");
        QCOMPARE(yHtm::SortedFiles(d.path()), (QStringList{"1_b.jpg", "2_a.jpg", "10_a.jpg", "a.jpg", "b.jpg"}));
    }

    void pageLinks_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("href");
        QTest::newRow("page in pub") << "pub/1001.htm"
                                     << "#TG_1002"
                                     << "1002.htm";
        // A placement under another page is named by parent and child, padded to at least three
        // digits: "#TG_3_12" becomes "003_012.htm". Four-digit numbers stay as they are.
        QTest::newRow("link placement") << "pub/1001.htm"
                                        << "#TG_3_12"
                                        << "003_012.htm";
        // Seen from the site's top folder the same page lies one level down, so the link gains
        // "pub/".
        QTest::newRow("page at the root") << "index.htm"
                                          << "#TG_1002"
                                          << "pub/1002.htm";
        // The value closes the href quote itself and goes on with a target attribute. Web links
        // pass through as they are, so what follows the address must survive too.
        QTest::newRow("web link kept") << "pub/1001.htm"
                                       << "http://x/\" target=\"_blank"
                                       << "http://x/\" target=\"_blank";
        QTest::newRow("secure web link") << "pub/1001.htm"
                                         << "https://x/?a=1&amp;b"
                                         << "https://x/?a=1&amp;b";
        QTest::newRow("anchor") << "pub/1001.htm"
                                << "#top"
                                << "#top";
        QTest::newRow("file in the site") << "pub/1001.htm"
                                          << "file://%1/index.htm"
                                          << "../index.htm";
        // The file does not exist, yet the address is still made relative to the page's folder, so
        // no local path remains in the published link.
        QTest::newRow("missing file") << "pub/1001.htm"
                                      << "file://%1/pub/x/gone.pdf"
                                      << "x/gone.pdf";
    }
    void pageLinks()
    {
        QFETCH(QString, page);
        QFETCH(QString, target);
        QString a = "href=\"" + QString(target).replace("%1", m_site) + "\"";
        // CnvHref() rewrites the attribute in place. It takes the page file because relative links
        // depend on that folder, and as second argument the address that relative links in the
        // exported page start from.
        yHtm::inst().CnvHref(m_site + "/" + page, "file://" + gWkFd, a);
        QFETCH(QString, href);
        QCOMPARE(a, "href=\"" + href + "\"");
    }

    // A local file is published only with the user's consent, under a name of its own.
    void localFiles()
    {
        QTemporaryDir d1, d2;
        const QString f1 = TestSupport::writeFile(d1.filePath("a b.pdf"), "one");
        const QString f2 = TestSupport::writeFile(d2.filePath("a b.pdf"), "two");
        yHtm& h = yHtm::inst();
        Prompt::Script::Clear();
        // Answers are queued before the call that will ask. One answer is queued here and one
        // before the second file, which fits the two questions counted below.
        Prompt::Script::Answer(Prompt::Yes);
        // The link has the blank encoded while the file on disk has a real one. The converter must
        // decode the address to find the file and encode the new name again for the page.
        QString a = "href=\"file://" + QString(f1).replace(' ', "%20") + "\"";
        h.CnvHref(m_site + "/pub/1001.htm", "", a);
        QCOMPARE(a, QString("href=\"../lnk/a%20b.pdf\""));
        QVERIFY(Prompt::Script::Last().text.contains(f1));
        // The same folder is not asked for again; a file of the same name from
        // elsewhere, once agreed, gets a name unique to its source.
        a = "href=\"file://" + f1 + "\"";
        // The page is at the top of the site this time, so the same copy is reached as "lnk/..."
        // without climbing. No answer is queued for this call.
        h.CnvHref(m_site + "/1001.htm", "", a);
        QCOMPARE(a, QString("href=\"lnk/a%20b.pdf\""));
        Prompt::Script::Answer(Prompt::Yes);
        a = "href=\"file://" + f2 + "\"";
        h.CnvHref(m_site + "/pub/1001.htm", "", a);
        // The name "a b.pdf" is taken by the first file, so the second gets an addition after an
        // underscore. The first copy must keep its content, as checked below.
        QVERIFY2(a.startsWith("href=\"../lnk/a%20b_") && a.endsWith(".pdf\""), qPrintable(a));
        QCOMPARE(Prompt::Script::AskedAll().size(), 2);
        QCOMPARE(TestSupport::readFile(m_site + "/lnk/a b.pdf"), QByteArray("one"));
        // Refused: nothing from another folder is copied for the rest of the run.
        QTemporaryDir d3;
        const QString f3 = TestSupport::writeFile(d3.filePath("secret.txt"), "s");
        Prompt::Script::Answer(Prompt::No);
        a = "href=\"file://" + f3 + "\"";
        h.CnvHref(m_site + "/pub/1001.htm", "", a);
        QVERIFY(!QFile::exists(m_site + "/lnk/secret.txt"));
        // The link is not dropped after a refusal. It is made relative to the file's own place,
        // which lies outside the site.
        QVERIFY2(a.endsWith("/secret.txt\"") && a.startsWith("href=\"../"), qPrintable(a));
        Prompt::Script::Clear();
    }

    // A linked file is never removed or written over: a path that climbs out of a
    // folder named like the database, a user's folder of that name, another copy
    // of the site whose file this site already has.
    void localFilesNeverOverwrite_data()
    {
        QTest::addColumn<QString>("source"); // below the user-data folder
        QTest::addColumn<QString>("link"); // as the page links it
        QTest::addColumn<QString>("target"); // in this site, written beforehand
        QTest::addColumn<QString>("href"); // what the page links, "*" for a lnk copy
        QTest::addColumn<QString>("scheme"); // a file address, or a path as the link dialog stores it
        // Going up twice from other/demo leads back to the user-data folder, so the link means
        // secret/mine.txt. Taking the part after "demo/" as a path inside the site would lead to a
        // wrong file.
        QTest::newRow("climbs out of the name") << "secret/mine.txt"
                                                << "other/demo/../../secret/mine.txt"
                                                << ""
                                                << "*"
                                                << "file://";
        // The path contains a folder called demo but is not a copy of the site. The file must be
        // copied to lnk and not be mistaken for this site's own index.htm.
        QTest::newRow("user's folder of the name") << "old/demo/index.htm"
                                                   << "old/demo/index.htm"
                                                   << "index.htm"
                                                   << "*"
                                                   << "file://";
        QTest::newRow("other copy, file there") << "copy/Site/demo/cmn/menu.js"
                                                << "copy/Site/demo/cmn/menu.js"
                                                << "cmn/menu.js"
                                                << "../cmn/menu.js"
                                                << "file://";
        // As above, but this site lacks the file. It is brought into pub under its own name, and
        // the "#" is encoded in the link as %23.
        QTest::newRow("other copy, file missing") << "copy/Site/demo/pub/extra#1.txt"
                                                  << "copy/Site/demo/pub/extra#1.txt"
                                                  << ""
                                                  << "extra%231.txt"
                                                  << "file://";
        // With no scheme the text is a plain path, so "#", "?" and "%41" are part of the name.
        // Decoding it like an address would look for a file with "A" in its name.
        QTest::newRow("typed path, name with # ? %") << "files/mine #1?%41.txt"
                                                     << "files/mine #1?%41.txt"
                                                     << ""
                                                     << "*"
                                                     << "";
    }
    void localFilesNeverOverwrite()
    {
        QFETCH(QString, source);
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, href);
        QFETCH(QString, scheme);
        // The climbing link resolves to the very file it names, seen from the site.
        const QString src = TestSupport::writeFile(gUsrFd + source, "theirs");
        if (!target.isEmpty())
            TestSupport::writeFile(m_site + "/" + target, "ours");
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Yes);
        QString a = "href=\"" + scheme + gUsrFd + link + "\"";
        yHtm::inst().CnvHref(m_site + "/pub/1001.htm", "", a);
        Prompt::Script::Clear();
        QCOMPARE(TestSupport::readFile(src), QByteArray("theirs"));
        if (!target.isEmpty())
            QCOMPARE(TestSupport::readFile(m_site + "/" + target), QByteArray("ours"));
        if (href == "*") {
            QVERIFY2(a.startsWith("href=\"../lnk/"), qPrintable(a));
            // The 13 characters cut off in front are href="../lnk/ and the last one is the closing
            // quote, so the middle part is 14 shorter than the whole. Decoding it gives the name
            // on disk.
            const QString copy = m_site + "/lnk/" + Esc::fromUrlPath(a.mid(13, a.size() - 14));
            QCOMPARE(TestSupport::readFile(copy), QByteArray("theirs"));
        } else {
            QCOMPARE(a, "href=\"" + href + "\"");
            // The link is followed from pub, where the page lies. "../cmn/menu.js" therefore leads
            // to the site's own cmn folder.
            QVERIFY(QFile::exists(m_site + "/pub/" + Esc::fromUrlPath(href)));
        }
    }

    void paths()
    {
        // References with four hex digits are decoded: &#x0041; gives A and &#x00e9; gives é. The
        // first one in another form, &#x41;, stays as typed, and so does the &#x0042; after it.
        QCOMPARE(yHtm::DecPath("/a/&#x0041;&#x00e9;%20x&#x41;&#x0042;"), QString("/a/Aé x&#x41;&#x0042;"));
        // Two steps up from Wrk/sub/ lead to /home/u/, and x/a.jpg is added there. The result is a
        // plain path without the file scheme.
        QString l = "../../x/a.jpg";
        yHtm::AbsLink("file:///home/u/Wrk/sub/", l);
        QCOMPARE(l, QString("/home/u/x/a.jpg"));
        l = "file:///home/U/a.jpg";
        yHtm::AbsLink("file:///home/u/Wrk/", l);
        QCOMPARE(l, QString("/home/U/a.jpg"));
        l = "/home/u/docs/a.txt"; // a path as the link dialog stores it
        yHtm::AbsLink("file:///home/u/Wrk/", l);
        QCOMPARE(l, QString("/home/u/docs/a.txt"));
        // Names keep their case and are compared exactly.
        QString p = "/home/U/a.jpg";
        // From /home/u/pub/ the common part is /home/, so two steps up are needed. Ignoring case
        // would treat u and U as one folder and give "../a.jpg", a different file.
        yHtm::inst().RelPath("/home/u/pub/", p);
        QCOMPARE(p, QString("../../U/a.jpg"));
    }

    void docTypes_data()
    {
        QTest::addColumn<int>("dtd");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        const QString d0 =
            "<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN' 'http://www.w3.org/TR/html4/loose.dtd'>";
        // One page mixes closed and open forms, letter cases, and col next to colgroup, so the
        // rows for types 0 and 2 show opposite rewrites of the same input.
        const QString page = d0
            + "\r\n<html>\r\n<head>\r\n<meta a=\"1\" />\r\n</head><IMG src=x /><br /><BR><col><colgroup>"
              "<col width='1'><img a><img b>";
        // HTML types lose the slash of empty elements but keep the blank before it, so "<meta
        // a="1" />" ends in " >". Line breaks are the exception and become exactly "<br>".
        QTest::newRow("type 0") << 0 << page
                                << d0
                + "\r\n<html>\r\n<head>\r\n<meta a=\"1\" >\r\n</head><IMG src=x ><br><br><col><colgroup>"
                  "<col width='1'><img a><img b>";
        QTest::newRow("type 2") << 2 << page
                                << "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Transitional//EN' "
                                   "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'>\r\n<html>\r\n<head>\r\n"
                                   "<meta a=\"1\" />\r\n</head><IMG src=x /><br /><br /><col><colgroup><col width='1'/>"
                                   "<img a/><img b/>";
        QTest::newRow("type 1 without a declaration") << 1 << "<html><br />"
                                                      << "<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01//EN' "
                                                         "'http://www.w3.org/TR/html4/strict.dtd'>\r\n<html><br>";
        // A type outside the offered ones changes no declaration, but empty elements are still
        // written in HTML form.
        QTest::newRow("type 5 keeps its declaration")
            << 5 << d0 + "\r\n<html><br /><img a/>" << d0 + "\r\n<html><br><img a>";
        QTest::newRow("type 3 break forms")
            << 3 << "<html><br/><BR /><Br>"
            << "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
               "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>\r\n<html><br /><br /><br />";
        // The strict types know neither border on pictures nor iframe. Types 1 and 3 drop the
        // border and turn the iframe into an object whose src becomes data, with a type added and
        // the style kept. Type 2 leaves the iframe alone.
        const QString embeds = "<html><img src=\"a.jpg\" border=\"0\" alt=\"\"><IMG border=0 src=b.jpg>"
                               "<iframe src=\"x.htm\" style=\"w\">t</iframe>";
        QTest::newRow("type 3 embeds")
            << 3 << embeds
            << "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
               "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>\r\n<html><img src=\"a.jpg\" "
               "alt=\"\"/><IMG src=b.jpg/><object data=\"x.htm\" type=\"text/html\" style=\"w\">t</object>";
        QTest::newRow("type 1 embeds")
            << 1 << embeds
            << "<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01//EN' "
               "'http://www.w3.org/TR/html4/strict.dtd'>\r\n<html><img src=\"a.jpg\" "
               "alt=\"\"><IMG src=b.jpg><object data=\"x.htm\" type=\"text/html\" style=\"w\">t</object>";
        QTest::newRow("type 2 keeps embeds")
            << 2 << "<html><iframe src=\"x.htm\">t</iframe>"
            << "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Transitional//EN' "
               "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'>\r\n<html><iframe src=\"x.htm\">t</iframe>";
        QTest::newRow("type 1 break forms") << 1 << "<html><br/><BR /><Br>"
                                            << "<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01//EN' "
                                               "'http://www.w3.org/TR/html4/strict.dtd'>\r\n<html><br><br><br>";
        // Empty elements in any letter case (a Kelvin sign is a k to a case-blind
        // reader), a column group left alone, a tag cut off at the end.
        QTest::newRow("type 2 empty elements")
            << 2 << QString::fromUtf16(u"<html><IMG src=a><Lin\u212A rel=x><colgroup><col width=1><AREA href=b><img")
            << QString::fromUtf16(u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Transitional//EN' "
                                  u"'http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'>\r\n<html><IMG "
                                  u"src=a/><Lin\u212A rel=x/><colgroup><col width=1/><AREA href=b/><img");
        QTest::newRow("type 0 empty elements") << 0 << "<html><META a/><img b /><colgroup/><col c/><link"
                                               << "<html><META a><img b ><colgroup/><col c><link";
        // Type 4 is the one used for book pages. The old declaration is replaced by the XML prolog
        // and the XHTML 1.1 declaration, and the html element gets its namespace and language.
        QTest::newRow("type 4")
            << 4 << d0 + "\r\n<html>\r\n<head>x"
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML "
               "1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n<html "
               "xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\">\r\n<head>x";
    }
    void docTypes()
    {
        QFETCH(int, dtd);
        QFETCH(QString, in);
        // A separate object instead of the shared instance, so the types set here, including 4 and
        // 5, cannot reach other tests.
        yHtm h;
        h.iDtd = dtd;
        h.SetDTD(in);
        QTEST(in, "out");
    }

    // A group with a node row and a block of seven leaves, a hidden subtree, a
    // second group without children, and a link cycle.
    void siteMap()
    {
        zSvr& db = zSvr::inst();
        const QString odd = "G1 it's <x> & @?";
        // Columns are parent, child, order, title, link flag and hidden flag. Below root 9000,
        // 9100 holds the node 9110 and the hidden 9120; 9200 holds 9300, which links back to 9200
        // and closes the cycle.
        const QList<QVariantList> rows = {{9000, 9100, 1, odd, 0, 0},   {9000, 9200, 2, "G2", 0, 0},
                                          {9100, 9110, 1, "N1", 0, 0},  {9100, 9120, 2, "H", 0, 1},
                                          {9120, 9121, 1, "HC", 0, 0},  {9200, 9300, 1, "C", 1, 0},
                                          {9300, 9200, 1, "back", 1, 0}};
        for (const QVariantList& r : rows)
            QVERIFY(db.D_ExeSqB(
                "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide) Values (?, ?, ?, ?, ?, ?)", r));
        // The leaf numbers run 9210, 9310 up to 9810. They stay clear of 9200 and 9300, which are
        // used above, so no leaf gains children by accident.
        for (int k = 1; k <= 7; ++k)
            QVERIFY(db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk) Values (9110, ?, ?, ?, 0)",
                                {9110 + 100 * k, k, "L" + QString::number(k)}));
        const QString out = m_site + "/Template/sitemap_9000.htm";
        bool ok = false;
        yHtm::inst().MakeMap(9000, out, ok);
        QVERIFY(ok);
        const QByteArray raw = TestSupport::readFile(out);
        QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
        // The byte order mark is three bytes long and is cut off before decoding.
        const QString map = QString::fromUtf8(raw.mid(3));
        const QString esc = "G1 it's &lt;x&gt; &amp; @?";
        // The table has eight columns and a group title spans them all. Titles are escaped once,
        // and the quote, @ and ? stay as typed.
        QVERIFY2(map.contains("<td colspan=\"8\" class=\"tdGp\"><a href=\"../pub/9100.htm\">" + esc + "</a></td>"),
                 qPrintable(map));
        // The empty group cell runs beside three rows: the node title and two rows of leaves. That
        // leaves seven columns for the node, whose title repeats the group's in front.
        QVERIFY2(map.contains("<td rowspan=\"3\" class=\"tdGp\"></td>\r\n    <td colspan=\"7\" class=\"tdNd\"><a "
                              "href=\"../pub/9110.htm\">"
                              + esc + "&nbsp;&gt;&nbsp;N1</a></td>"),
                 qPrintable(map));
        QVERIFY(map.contains("<td rowspan=\"2\" class=\"tdNd\"></td>"));
        QCOMPARE(map.count("class=\"tdLf\"><a href"), 7);
        // One group column and one node column leave six for leaves. Seven leaves need two rows,
        // that is twelve cells, so five stay empty.
        QCOMPARE(map.count("<td class=\"tdLf\"></td>"), 5);
        QVERIFY(!map.contains("HC") && !map.contains(">H<"));
        // The cycle under G2 ends; the link placement is named by its link form.
        QVERIFY2(map.contains("href=\"../pub/9200_9300.htm\""), qPrintable(map));
        // The link back to G2 is listed a single time and not followed again, otherwise the map
        // would not end.
        QCOMPARE(map.count(">back<"), 1);

        // Valid in every document type the settings offer; its links are to pages
        // only a site build writes.
        if (const QString missing = TestSupport::pageToolsMissing(TestSupport::PageValid); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        for (int t : {0, 1, 2, 3}) {
            // MakeMap() is tested with the type stored in the settings, so the database is changed
            // here and not iDtd. The map is written again for each type.
            QVERIFY(db.D_ExeSqB("Update kaUsr Set HiType=?", {t}));
            yHtm::inst().MakeMap(9000, out, ok);
            const QStringList faults = TestSupport::checkPages({out}, TestSupport::PageValid);
            QVERIFY2(faults.isEmpty(), qPrintable(QString("type %1\n").arg(t) + faults.join('\n')));
        }
        QVERIFY(db.D_ExeSq("Update kaUsr Set HiType=0"));
    }

    void siteView()
    {
        zSvr& db = zSvr::inst();
        QVERIFY(db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide) Values (?, ?, ?, ?, ?, ?)",
                            {8000, 8001, 1, "p", 1, 0}));
        // Gives page 8002 a file name of its own and places it at the top of the site, so its path
        // is top.htm and not pub/8002.htm.
        QVERIFY(db.D_ExeSqB("Insert Into tbHtm (noDoc, saFnm, boRoot) Values (?, ?, ?)", {8002, "top", 1}));
        // The settings are read again after the row is added, so that the paths below are worked
        // out with the new name.
        yHtm::inst().SetKaHtm(true);
        QCOMPARE(SiteView::PagePath("8001", "8000"), m_site + "/pub/8000_8001.htm");
        QCOMPARE(SiteView::PagePath("8002", ""), m_site + "/top.htm");
        Prompt::Script::Clear();
        // No such file has been written, so the call must return false and tell the user, with the
        // full path, that the site needs an update.
        QVERIFY(!SiteView::ShowSitePg("8002", ""));
        QCOMPARE(Prompt::Script::Last().text, m_site + "/top.htm が見つかりません　サイトの更新を行って下さい");

        // The top page is the first visible top-level placement.
        QVERIFY(db.D_ExeSq("Update tbTree Set inSrt = inSrt + 10 Where noLfP = 0"));
        QVERIFY(db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boHide) Values (0, ?, ?, ?, ?)",
                            {8003, 0, "hidden", 1}));
        QVERIFY(db.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boHide) Values (0, ?, ?, ?, ?)",
                            {8002, 1, "top", 0}));
        QCOMPARE(SiteView::TopUrl("https://ex.example"), QString("https://ex.example/top.htm"));
        // A base that is not a web address gives an empty result, not a broken link.
        QCOMPARE(SiteView::TopUrl("x"), QString());
        QVERIFY(db.D_ExeSq("Delete From tbTree Where noLfC In (8001, 8002, 8003)"));
        // Undoes the shift by the same ten. The tests share the tree, so its order must be as
        // before.
        QVERIFY(db.D_ExeSq("Update tbTree Set inSrt = inSrt - 10 Where noLfP = 0"));
        QVERIFY(db.D_ExeSq("Delete From tbHtm"));
        yHtm::inst().SetKaHtm(true);
    }

    // The shipped template site keeps the template contract: every id and marker
    // the site build replaces, once, and style sheets for the classes it writes.
    void shippedTemplates_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<bool>("dropDown");
        QTest::newRow("fixed") << "tpl-fx" << false;
        QTest::newRow("elastic") << "tpl-el" << true;
    }
    void shippedTemplates()
    {
        QFETCH(QString, tpl);
        QFETCH(bool, dropDown);
        const QString dir = SiteFolders::ShippedSite();
        const QString t = QString::fromUtf8(TestSupport::readFile(dir + "/Template/" + tpl + ".htm"));
        // Exactly one of each: a missing id would leave a part of the page unfilled, and a second
        // one would make the place to replace ambiguous.
        for (const char* id : {"uTop", "uLeft", "dPan", "dMain", "vBack", "vBase", "vLeft", "dLogo", "iLogo", "dLeft",
                               "dOpt", "vRight", "dTitle", "iTitle", "dTop"})
            QCOMPARE(t.count(QString("id=\"%1\"").arg(id)), 1);
        QCOMPARE(t.contains("<!-- uTop DropDown -->"), dropDown);
        QVERIFY(t.contains("<!-- / vBack -->") && t.contains("<!-- uTop"));
        const QString sheet = dropDown ? "navi-el.css" : "navi-fx.css";
        QVERIFY(t.contains("<link rel=\"stylesheet\" type=\"text/css\" href=\"../cmn/" + sheet + "\">"));
        // dMain and uTop hold nothing that their replacement would cut in half.
        const int m = int(t.indexOf("id=\"dMain\""));
        // Takes the text from the id up to the first closing div. With no div opening in between,
        // that closing tag is dMain's own.
        QVERIFY(!t.mid(m, t.indexOf("</div>", m) - m).contains("<div"));
        const QString css = QString::fromUtf8(TestSupport::readFile(dir + "/cmn/" + sheet));
        // The class name doubles as the failure message, so a failed run names the missing rule.
        for (const char* c : {".now", ".sub", ".lc", ".lc_now", ".lp", ".lp_now", ".lp_nxt"})
            QVERIFY2(css.contains(c), c);
        // A missing file also reports size 0, so this covers both an absent and an empty logo.
        QVERIFY(QFileInfo(dir + "/cmn/logo.png").size() > 0);
        // It carries no site's name: each site's title picture is its own.
        QVERIFY(!QFileInfo::exists(dir + "/cmn/title.png"));
        // Its links and pictures resolve in a site, whose build draws its title
        // picture; the pages made from it are validated by the site build's tests
        // (its markers stand where content goes).
        if (const QString missing = TestSupport::pageToolsMissing(TestSupport::PageLinks); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // The template refers to "../cmn/", so cmn and Template must stand side by side as they do
        // in a real site before the links can be followed.
        QTemporaryDir site;
        QVERIFY(QDir().mkpath(site.filePath("cmn")) && QDir().mkpath(site.filePath("Template")));
        for (const QString& f : QDir(dir + "/cmn").entryList(QDir::Files))
            QVERIFY(QFile::copy(dir + "/cmn/" + f, site.filePath("cmn/" + f)));
        // The shipped folder has no title picture, so one is drawn here. Without it the link check
        // would report it as missing.
        QVERIFY(HeadPicture::Title("見本").save(site.filePath("cmn/title.png")));
        QVERIFY(QFile::copy(dir + "/Template/" + tpl + ".htm", site.filePath("Template/" + tpl + ".htm")));
        const QStringList faults =
            TestSupport::checkPages({site.filePath("Template/" + tpl + ".htm")}, TestSupport::PageLinks);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void siteFolders()
    {
        Prompt::Script::Clear();
        QVERIFY(SiteFolders::SeedMoto());
        QVERIFY(QFileInfo(gUsrFd + "Site/Moto/Template/tpl-fx.htm").isFile());
        QVERIFY(QFileInfo(gUsrFd + "Site/Moto/pub").isDir());
        const QString site = SiteFd();
        QDir(site + "/Template").removeRecursively();
        // The template folder is gone and one style sheet holds foreign content. SetSiteFld() has
        // to bring back what is missing without touching the file that is there.
        TestSupport::writeFile(site + "/cmn/navi-fx.css", "mine");
        QVERIFY(SiteFolders::SetSiteFld());
        QVERIFY(QFileInfo(site + "/Template/tpl-el.htm").isFile());
        QCOMPARE(TestSupport::readFile(site + "/cmn/navi-fx.css"), QByteArray("mine"));
        // Removes the altered sheet, so its content does not stay in the site for later tests.
        QFile::remove(site + "/cmn/navi-fx.css");
        SiteFolders::AddHtmCol(); // the columns are there: nothing changes, nothing is asked
        QVERIFY(zSvr::inst().DbColumns("msDoc").contains("dyHtm", Qt::CaseInsensitive));
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
    }

    // An older database gets each publishing column it lacks, and only those.
    void publishingColumns_data()
    {
        QTest::addColumn<QString>("col");
        for (const char* c : {"saTgs", "txHd", "txBd", "dyHtm"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void publishingColumns()
    {
        QFETCH(QString, col);
        zSvr& db = zSvr::inst();
        // The count before the drop is the measure: afterwards the column must be back and the
        // total equal, so nothing else was added.
        const qsizetype nCols = db.DbColumns("msDoc").size();
        QVERIFY(db.D_Tran(0));
        QVERIFY(db.D_ExeSq("Alter Table msDoc Drop Column " + col));
        QVERIFY(!db.DbColumns("msDoc").contains(col, Qt::CaseInsensitive));
        SiteFolders::AddHtmCol();
        // Read before D_Tran(2), so the list shows the table as AddHtmCol() left it. The last
        // check reads the columns again afterwards.
        const QStringList cols = db.DbColumns("msDoc");
        QVERIFY(db.D_Tran(2));
        QVERIFY(cols.contains(col, Qt::CaseInsensitive));
        QCOMPARE(cols.size(), nCols);
        QCOMPARE(db.DbColumns("msDoc").size(), nCols);
    }

    void pageAddresses()
    {
        yHtm h;
        gHtmMap.clear();
        // The map holds paths as seen from pub. Joined to the address, "pub/../top.htm" comes out
        // as "top.htm", and the blanks around " 1002 " do not prevent the lookup.
        gHtmMap.insert(1002, "../top.htm");
        gHmUrl = "https://ex.example/";
        gHmMd = 2;
        QCOMPARE(h.HsFNameX("", " 1002 "), QString("https://ex.example/top.htm"));
        QCOMPARE(h.HsFNameX("", "1003"), QString("https://ex.example/pub/1003.htm"));
        QCOMPARE(h.HsFNameX("12", "7"), QString("https://ex.example/pub/012_007.htm"));
        // In mode 1 the address points straight at the page folder, so "pub/" is left out; in mode
        // 2 it points at the site and "pub/" is put in.
        gHmMd = 1;
        QCOMPARE(h.HsFNameX("", "1003"), QString("https://ex.example/1003.htm"));
        // These are globals, so they are emptied by hand; a new converter instance would not reset
        // them.
        gHmMd = 0;
        gHmUrl.clear();
        gHtmMap.clear();

        QVERIFY(zSvr::inst().D_ExeSqB("Insert Into tbHtm (noDoc, saFnm, boRoot) Values (?, ?, ?)", {1002, "top", 1}));
        int lnk = 0;
        // HsFName2() is static and finds the name in the tbHtm table, not in gHtmMap, which is
        // empty by now.
        QCOMPARE(yHtm::HsFName2("", "1002", lnk), QString("/top.htm"));
        // Parent and child arrive in one text joined by an underscore. Such a link placement is
        // reported by setting lnk to 1.
        QCOMPARE(yHtm::HsFName2("", "1001_1003", lnk), QString("/pub/1001_1003.htm"));
        QCOMPARE(lnk, 1);
        lnk = 0;
        // Not a number: nothing reaches the statement, the name is built from the text.
        QCOMPARE(yHtm::HsFName2("", "1 or 1=1", lnk), QString("/pub/1 or 1=1.htm"));
        QVERIFY(zSvr::inst().D_ExeSq("Delete From tbHtm"));
    }
};

QTEST_MAIN(TestHtmSite)
#include "test_htmsite.moc"
