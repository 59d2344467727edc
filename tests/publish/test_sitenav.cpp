// Navigation of the site's pages on a small tree: the node list, side menus,
// top menus, breadcrumbs and the previous/next block.
#include "publish/site/SiteNav.h"
#include "publish/converter/yHtm.h"

#include "DbFixture.h"
#include "HtmFixture.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"

#include <QtTest>

// Builds a small page tree in a fresh template database and compares what SiteNav makes of it with
// literal expectations. The rows cover a link that points back up the tree, a hidden branch, a
// dated list and a caption with markup characters, and the tests share them without changing them.
// Side menus and the previous/next block work on an object whose node list SetNdAry has filled,
// while top menus and breadcrumbs come from static calls. MkLeftMn comes before SetPrvNxt, which
// works from the position held in the object.
class TestSiteNav : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    // The dated list of the tree below, whose children the menus do not open.
    inline static const QSet<qint64> kDated{1021};

    // Reduces a menu to "class:href" pairs by taking the first and second quoted values of each
    // line, so a line holding class="lc" and then href="1122.htm" gives "lc:1122.htm". It depends
    // on class standing before href and on one entry per line. Lines of blanks are dropped after
    // trimming, which SkipEmptyParts alone would not do.
    static QStringList items(const QString& menu)
    {
        QStringList out;
        for (const QString& l : menu.split("\r\n", Qt::SkipEmptyParts)) {
            const QString t = l.trimmed();
            if (!t.isEmpty())
                out << t.section('"', 1, 1) + ":" + t.section('"', 3, 3);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        defaultFormats();
        gUsrFd = m_home->path() + "/";
        QVERIFY(TestSupport::openTemplateCopy(m_home->filePath("nav.txdb")));
        zSvr& d = zSvr::inst();
        // parent, page, order, caption, link, hidden; pages 1021 (dated list) and the others
        const QList<QVariantList> t = {
            {0, 1001, 1, "A&B <x>", 0, 0}, {0, 1002, 2, "B", 0, 0},      {0, 1003, 3, "C", 0, 0},
            {0, 1004, 4, "H", 0, 1},       {1001, 1011, 1, "A1", 0, 0},  {1001, 1012, 2, "A2", 0, 0},
            {1012, 1121, 1, "A2a", 0, 0},  {1012, 1122, 2, "A2b", 0, 0}, {1122, 1001, 1, "back", 1, 0},
            {1002, 1021, 1, "D", 0, 0},    {1021, 1201, 1, "D1", 0, 0},  {1004, 1041, 1, "H1", 0, 0}};
        // A set, because 1001 occurs twice as a child, once at the root and once as the link below
        // 1122, but needs a single msDoc row.
        QSet<int> pages;
        for (const QVariantList& r : t) {
            QVERIFY(d.D_ExeSqB(
                "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide) Values (?, ?, ?, ?, ?, ?)", r));
            pages.insert(r[1].toInt());
        }
        // boCod takes three values here: 1 for the dated list, Null for 1011 and 0 elsewhere. 1011
        // is still expected in the lists below, so a Null must not drop a page.
        for (int p : pages)
            QVERIFY(TestSupport::plantPages(d, "Insert Into msDoc (noDoc, boCod) Values (?, ?)",
                                            {p,
                                             p == 1021       ? QVariant(1)
                                                 : p == 1011 ? QVariant()
                                                             : QVariant(0)}));
    }
    void cleanupTestCase()
    {
        yHtm::release();
        zSvr::inst().D_Close();
    }

    void nodeList()
    {
        SiteNav n;
        n.SetNdAry(kDated);
        QStringList got;
        // Each node becomes level, page, file, caption and child count. The link 1122 to 1001 ends
        // the walk there with no children and a file name made of both numbers, which keeps the
        // cycle from running on. The dated list shows -1 and its child 1201 is absent, as is the
        // hidden 1004 with its child.
        for (const SiteNav::Node& x : n.aNd)
            got << QString("%1 %2 %3 %4 %5").arg(x.iLv).arg(x.nC).arg(x.sFile, x.sCap).arg(x.iKids);
        QCOMPARE(got,
                 (QStringList{"0 1001 1001.htm ABx 1", "1 1011 1011.htm A1 0", "1 1012 1012.htm A2 1",
                              "2 1121 1121.htm A2a 0", "2 1122 1122.htm A2b 1", "3 1001 1122_1001.htm back 0",
                              "0 1002 1002.htm B 1", "1 1021 1021.htm D -1", "0 1003 1003.htm C 0"}));
    }

    void sideMenus_data()
    {
        QTest::addColumn<int>("parent");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("menu");
        // A leaf is listed among its siblings, as lc below its parent, and the parent's own level
        // surrounds them as lp.
        QTest::newRow("leaf two down") << 1012 << 1121
                                       << QStringList{"lp:1011.htm", "lp:1012.htm", "lc_now:1121.htm", "lc:1122.htm"};
        // A page with children moves up to the lp level and its children take the lc places. The
        // entry after them, 1002, is the page following its parent 1001.
        QTest::newRow("page with children")
            << 1001 << 1012
            << QStringList{"lp:1011.htm", "lp_now:1012.htm", "lc:1121.htm", "lc:1122.htm", "lp_nxt:1002.htm"};
        // With parent 0 there is no level above, so just the visible root pages appear.
        QTest::newRow("top-level leaf") << 0 << 1003 << QStringList{"lc:1001.htm", "lc:1002.htm", "lc_now:1003.htm"};
        QTest::newRow("leaf under the first page")
            << 1001 << 1011
            << QStringList{"lp:1001.htm", "lc_now:1011.htm", "lc:1012.htm", "lp:1002.htm", "lp:1003.htm"};
    }
    void sideMenus()
    {
        QFETCH(int, parent);
        QFETCH(int, page);
        SiteNav n;
        n.SetNdAry(kDated);
        QTEST(items(n.MkLeftMn(parent, page)), "menu");
    }

    void previousNext()
    {
        SiteNav n;
        n.SetNdAry(kDated);
        // Called for its side effect: it leaves the object positioned on 1121, and the menu text
        // is not needed.
        n.MkLeftMn(1012, 1121);
        QString pg = "<body>\n<div id=\"vBack\">\n</div><!-- / vBack -->\n</body>";
        n.SetPrvNxt(pg, "1121.htm");
        // The neighbours come from the flat node list, so the page before 1121 is its parent 1012
        // and the one after it is its sibling 1122. The block goes in directly behind the opening
        // vBack tag, with bare \r as its line break, and the original \n stays after it.
        const QString sp(5, QChar(0x3000));
        QCOMPARE(
            pg,
            "<body>\n   <a name=\"aTopPage\"></a>\r<div id=\"vBack\">\r        <div style=\"text-align:center\">\r"
            "        <br><a href=\"1012.htm#aTopPage\">前のページへ</a>"
                + sp + "<a href=\"#aTopPage\">このページの先頭へ</a>" + sp
                + "<a href=\"1122.htm#aTopPage\">次のページへ</a>\r        </div>\n</div><!-- / vBack -->\n</body>");
        // The first node has no previous page; a root page's links lead into pub.
        n.nNdPos = 1;
        pg = "<div id=\"vBack\">\n</div><!-- / vBack -->";
        n.SetPrvNxt(pg, "../index.htm");
        QVERIFY(!pg.contains("前のページへ"));
        // Positions count from one: position 1 is 1001, so the next page is the second node, 1011.
        QVERIFY(pg.contains("<a href=\"pub/1011.htm#aTopPage\">次のページへ</a>"));
        // A page without the vBack block has to come back unchanged.
        QString none = "<div id=\"x\"></div>";
        n.SetPrvNxt(none, "1.htm");
        QCOMPARE(none, QString("<div id=\"x\"></div>"));
    }

    void topMenus()
    {
        const QString plain = SiteNav::TopMenu(1, false);
        // The menu breaks its lines with a bare \r, which items() does not split on, hence the
        // replacement. Three entries remain because 1004 is hidden.
        QCOMPARE(items(QString(plain).replace('\r', "\r\n")).size(), 3);
        // The first argument counts root pages from zero, so 1 marks 1002 as the current one.
        QVERIFY(plain.contains("<li class=\"now\"><a href=\"1002.htm\">B</a></li>"));
        QVERIFY(plain.endsWith(QString(12, ' ')));
        const QString dd = SiteNav::TopMenu(0, true);
        QVERIFY2(dd.contains("<ul class=\"sub\">\r                      <li><a href=\"1011.htm\">A1</a></li>"),
                 qPrintable(dd));
        QCOMPARE(dd.count("<ul class=\"sub\">"), 2); // 1003 has no children, 1004 is hidden
        QVERIFY(!dd.contains("H1"));
    }

    void breadcrumbs()
    {
        // Crumb appends to the trail it is given: an empty trail yields just the indented link, a
        // filled one gets the separator and a line break first. The caption loses its markup
        // characters as in the node list.
        const QString top = SiteNav::Crumb("", "1001.htm", "A&B <x>");
        QCOMPARE(top, QString(11, ' ') + "<a href=\"1001.htm\">ABx</a>");
        QCOMPARE(SiteNav::Crumb(top, "1012.htm", "A2"),
                 top + " &gt;\r" + QString(11, ' ') + "<a href=\"1012.htm\">A2</a>");
    }
};

QTEST_MAIN(TestSiteNav)
#include "test_sitenav.moc"
