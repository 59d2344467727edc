// User text formats, home settings and the small database helpers, on SQLite
// document databases in a temporary user-data folder.
#include "DbFixture.h"
#include "TestSupport.h"

#include "core/Frmt.h"
#include "core/HomeSettings.h"
#include "core/UserTextFormat.h"
#include "core/UsrDb.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"

#include <QtTest>

// Tests the format, home-page, link and publishing helpers against real SQLite files. Before each
// test init opens a new copy of the template database through the one shared zSvr, and opening it
// also fills the format globals. A test then plants rows by SQL, calls a helper, and checks the
// globals or the tables it changed. The globals outlive a test, so each one sets the values it
// relies on. TrChkLnk has two jobs here: it repairs which placement of a page is the original, and
// when given true it also works out each page's picture format.
class TestDbHelpers : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Numbers the copies h1, h2 and so on, so a test that opens a second database gets a new file
    // and not the one it has just changed.
    int m_n = 0;
    zSvr& db() { return zSvr::inst(); }

    // A fresh copy of the template database, opened.
    bool openNew() { return TestSupport::openTemplateCopy(m_home->filePath(QString("h%1.txdb").arg(++m_n))); }
    // A QVERIFY inside a helper marks the test as failed but returns only from the helper; the
    // calling test runs on.
    void setDmFmt(const QString& t) { QVERIFY(db().D_ExeSqB("Update kaUsr Set DmFmt=?", {t})); }
    static QString fmtEntry(int i, const QString& body)
    {
        return QString("<USR_FORMAT_%1>%2</USR_FORMAT_%1>\r").arg(i).arg(body);
    }
    // Placement with its last change n days into 2020.
    void place(int p, int c, int lnk, int day, int srt = 1)
    {
        // p is the parent page (0 for a top page) and c the page placed under it; lnk is 0 for the
        // original placement and 1 for a link.
        QVERIFY(db().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, boLnk, dyUdt, inSrt) Values (?, ?, ?, ?, ?)",
                              {p, c, lnk, QDateTime(QDate(2020, 1, day), QTime(12, 0)), srt}));
    }
    // Maps each parent of the page to its link flag. A second placement under the same parent
    // would overwrite the first, so the tests place a page at most once under each parent.
    QMap<int, int> links(int page)
    {
        QMap<int, int> m;
        for (const QVariantList& r : db().R_Ary("Select noLfP, boLnk From tbTree Where noLfC=?", {page}).rows)
            m.insert(r[0].toInt(), r[1].toInt());
        return m;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        // The folder must be set before ChkMoto runs, and it ends with a slash.
        gUsrFd = m_home->path() + "/";
        QVERIFY(zDbSchema::ChkMoto());
    }
    void init()
    {
        // Forgets earlier prompts, so a test can check that nothing was asked during its own run.
        Prompt::Script::Clear();
        QVERIFY(openNew());
    }
    void cleanupTestCase() { db().D_Close(); }

    void formatsLoadOnOpen()
    {
        // No load is called here: init has just opened the database, and these values must already
        // be in place from that.
        QCOMPARE(gUsLsp, 1.2f);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(gUsFmt[size_t(i)], Frmt::DefFmt(i));
        QCOMPARE(gUsFmt[0].colour, 5266053);
        QCOMPARE(gUsFmt[7].attr[1], qint16(1));
        QVERIFY(gUsDtp && gUsEnt);
        // Saved and read back unchanged, a quote in the font name included.
        gUsFmt[3].font = "It's Gothic";
        gUsFmt[3].attr[5] = -120;
        gUsLsp = 1.5f;
        gUsDtp = false;
        Frmt::SvFrmt();
        const auto saved = gUsFmt;
        // The globals are cleared between saving and loading, so equal values can only have come
        // from what was saved.
        Frmt::ClearFmt();
        bool ok = false;
        Frmt::LdFrmt(ok);
        QVERIFY(ok);
        QCOMPARE(gUsFmt, saved);
        QCOMPARE(gUsLsp, 1.5f);
        QVERIFY(!gUsDtp);
        // The page-layout switch is also kept in the ini, as the text False under TX_FORMAT.
        yIni::inst().GetGtx("TX_FORMAT");
        QCOMPARE(yIni::inst().vGtVal("USR_DTP", QString()), QString("False"));
        QVERIFY(db().R_Val("Select DmFmt From kaUsr").toString().startsWith("<USR_LSP>1.5</USR_LSP>\r<USR_FORMAT_0>"));
        // The next database without formats shows none of these.
        QVERIFY(openNew());
        setDmFmt("");
        Frmt::LdFrmt(ok);
        QCOMPARE(gUsFmt[3], Frmt::DefFmt(3));
        // Even with no settings row the load reports success and the defaults apply.
        QVERIFY(db().D_ExeSq("Delete From kaUsr"));
        Frmt::LdFrmt(ok);
        QVERIFY(ok);
        QCOMPARE(gUsLsp, 1.2f);
    }

    void lineSpacing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("lsp");
        // Spacing is accepted from 1 to 2, both ends included; anything outside falls back to the
        // default 1.2 and is not moved to the nearer end.
        QTest::newRow("0.5") << "0.5" << 1.2f;
        QTest::newRow("2.5") << "2.5" << 1.2f;
        QTest::newRow("1") << "1" << 1.0f;
        QTest::newRow("2") << "2" << 2.0f;
        QTest::newRow("1.75") << "1.75" << 1.75f;
    }
    void lineSpacing()
    {
        QFETCH(QString, text);
        QFETCH(float, lsp);
        // The opening tag is in small letters and the closing one in capitals, so the rows pass
        // only if tags are matched without regard to case.
        setDmFmt("<usr_lsp>" + text + "</USR_LSP>\r");
        bool ok = false;
        Frmt::LdFrmt(ok);
        QCOMPARE(gUsLsp, lsp);
    }

    void formatFields()
    {
        // An entry has exactly 14 fields parted by bars: the font, the size, ten attributes from
        // the fifth field on, and two more between. One field too few or too many drops the whole
        // entry, while a bad number affects only its own field.
        const QString good = "Font|11|255|0|1|2|0|0|32|100|0|0|0|0";
        setDmFmt(fmtEntry(0, good) + fmtEntry(1, "A|1|2|3|4|5|6|7|8|9|10|11|12")
                 + fmtEntry(2, "A|1|2|3|4|5|6|7|8|9|10|11|12|13|14") + fmtEntry(3, "B|x|2|3|4|5|6|7|32.0|9|10|11|12|13")
                 + fmtEntry(4, "C|40000|2|3|4|5|6|7| 32|9|10|11|12|70000")
                 + fmtEntry(5, "D|9.5|2|3|4|5|6|7|8|9|10|11|12|13"));
        bool ok = false;
        Frmt::LdFrmt(ok);
        QVERIFY(ok);
        QCOMPARE(gUsFmt[0].font, QString("Font"));
        // The ninth field is attr[4]. The text 32 there is read as 7936, while 32.0 and 32 after a
        // blank stay 32 in the entries below, so the replacement goes by the exact text and not by
        // the number.
        QCOMPARE(gUsFmt[0].attr[4], qint16(7936));
        QCOMPARE(gUsFmt[1], Frmt::DefFmt(1)); // 13 fields
        QCOMPARE(gUsFmt[2], Frmt::DefFmt(2)); // 15 fields
        QCOMPARE(gUsFmt[3].size, qint16(0)); // not a number
        QCOMPARE(gUsFmt[3].attr[4], qint16(32));
        // A number too large for its field takes that field's default only.
        QCOMPARE(gUsFmt[4].size, Frmt::DefFmt(4).size);
        QCOMPARE(gUsFmt[4].attr[4], qint16(32));
        QCOMPARE(gUsFmt[4].attr[9], Frmt::DefFmt(4).attr[9]);
        QCOMPARE(gUsFmt[4].font, QString("C"));
        QCOMPARE(gUsFmt[5].size, qint16(10)); // halves to even
        QCOMPARE(gUsFmt[6], Frmt::DefFmt(6)); // missing entry
        QString back;
        // Writing gives the replaced value 7936, so an entry that held 32 does not come back
        // letter for letter.
        Frmt::T_FmtTx(back, 0);
        QCOMPARE(back, QString("Font|11|255|0|1|2|0|0|7936|100|0|0|0|0"));
    }

    void homeSettings()
    {
        // HiHome chooses the address: 2 takes HsHome2, 1 takes HsHome1, and 0 means no home page
        // at all.
        QVERIFY(db().D_ExeSq("Update kaUsr Set HsHome1='http://a.example/x', HsHome2='http://b.example/', "
                             "HsTopNm='index.htm', HiHome=2"));
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, saFnm, boRoot) Values (1005, 'five.htm', 0)"));
        // A page with boRoot set lies one folder up, so its name gets ../ in front.
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, saFnm, boRoot) Values (5, 'top.htm', 1)"));
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, saFnm) Values (7, '')"));
        Frmt::GtHome(false);
        QCOMPARE(gHmMd, 2);
        QCOMPARE(gHmUrl, QString("http://b.example/"));
        // Lines run by page number, not in the order of insertion: 5 comes before 1005. A tab
        // parts number and name, a CR ends each line, and page 7 is left out because its name is
        // empty.
        QCOMPARE(gHtmLst, QString("5\t../top.htm\r1005\tfive.htm\r"));
        QCOMPARE(gHtmMap.value(1005), QString("five.htm"));
        QVERIFY(!gHtmMap.contains(7));
        Frmt::GtHome(true);
        QVERIFY(gHtmLst.isEmpty() && gHtmMap.isEmpty());

        QVERIFY(db().D_ExeSq("Update kaUsr Set HiHome=1"));
        Frmt::GtHome(false);
        // The stored address has no slash at its end; one is added, so file names can be put
        // straight behind it.
        QCOMPARE(gHmUrl, QString("http://a.example/x/"));
        QVERIFY(gHtmLst.isEmpty()); // no top page yet
        place(0, 1002, 0, 2, 2);
        place(0, 1001, 0, 1, 1);
        Frmt::GtHome(false);
        // With HiHome 1 the list holds only the first top page, under the name in HsTopNm. 1001 is
        // chosen although 1002 was inserted before it.
        QCOMPARE(gHtmLst, QString("1001\tindex.htm\r"));

        QVERIFY(db().D_ExeSq("Update kaUsr Set HiHome=0"));
        Frmt::GtHome(false);
        QVERIFY(gHmUrl.isEmpty() && gHtmLst.isEmpty());
        QVERIFY(db().D_ExeSq("Delete From kaUsr"));
        Frmt::GtHome(false);
        QCOMPARE(gHmMd, 0);
    }

    void originalRepair()
    {
        place(1, 10, 1, 3); // three links: the oldest becomes the original
        place(2, 10, 1, 1);
        place(3, 10, 1, 2);
        place(1, 20, 0, 5); // two originals and a link: the younger original becomes a link
        place(2, 20, 0, 4);
        // This link is older than both originals but stays a link: while a page has an original,
        // only the originals are compared by date.
        place(3, 20, 1, 1);
        Usr::TrChkLnk(false);
        QCOMPARE(links(10), (QMap<int, int>{{1, 1}, {2, 0}, {3, 1}}));
        QCOMPARE(links(20), (QMap<int, int>{{1, 1}, {2, 0}, {3, 1}}));
        // Nothing to repair: no statement runs (a read-only database would say so).
        const QString path = db().sSvr;
        TestSupport::writeFile(m_home->filePath("ro.udl"),
                               ("Provider=SQLite\nMode=Read\nDatabase=" + path + "\n").toUtf8());
        // The path was read before this call because the same zSvr now opens another source, the
        // same file in read-only mode.
        QVERIFY(db().D_StDcDb(m_home->filePath("ro.udl")));
        Usr::TrChkLnk(false);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    void pictureFormats()
    {
        for (int no : {1001, 1002, 1003, 1004, 1005, 1006})
            QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, boPng) Values (?, 0)", {no}));
        // inPng 2 means PNG and gives boPng 1; inPng 1 means JPEG and gives boPng 0. A page
        // without a row takes the setting of the page above it.
        place(0, 1001, 0, 1, 1); // top page: PNG
        place(1001, 1002, 0, 1); // child without a row: inherits
        place(1002, 1003, 0, 1); // grandchild: JPEG
        place(1003, 1004, 0, 1); // its child: inherits JPEG
        place(0, 1005, 0, 1, 2); // second top page inherits the first top page's setting
        place(1004, 1001, 1, 1); // a link back to the top: a cycle
        place(0, 1006, 0, 1, 3);
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, inPng) Values (1001, 2)"));
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, inPng) Values (1003, 1)"));
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, inPng) Values (1006, 1)"));
        Usr::TrChkLnk(true);
        QMap<int, int> png;
        for (const QVariantList& r : db().R_Ary("Select noDoc, boPng From msDoc").rows)
            png.insert(r[0].toInt(), r[1].toInt());
        // 1001 passes PNG to 1002, 1003 turns to JPEG and passes that to 1004, and the link from
        // 1004 back to 1001 must neither loop for ever nor change 1001. 1005 takes PNG from 1001,
        // the first top page.
        QCOMPARE(png, (QMap<int, int>{{1001, 1}, {1002, 1}, {1003, 0}, {1004, 0}, {1005, 1}, {1006, 0}}));
    }

    // A page reached through several parents with different settings: every
    // path is walked (only the ancestors of the current path end a cycle), so
    // the last visit decides for the page and everything under it.
    void pictureFormatsLastVisitDecides()
    {
        for (int no : {1001, 1002, 1003, 1010, 1011})
            QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, boPng) Values (?, 0)", {no}));
        place(0, 1001, 0, 1, 1); // PNG
        place(0, 1002, 0, 1, 2); // JPEG
        place(0, 1003, 0, 1, 3); // no setting: the first top page's PNG
        for (int top : {1001, 1002, 1003})
            place(top, 1010, top == 1001 ? 0 : 1, 1);
        place(1010, 1011, 0, 1);
        place(1011, 1010, 1, 1); // a cycle below the shared page
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, inPng) Values (1001, 2)"));
        QVERIFY(db().D_ExeSq("Insert Into tbHtm (noDoc, inPng) Values (1002, 1)"));
        Usr::TrChkLnk(true);
        QMap<int, int> png;
        for (const QVariantList& r : db().R_Ary("Select noDoc, boPng From msDoc").rows)
            png.insert(r[0].toInt(), r[1].toInt());
        // 1010 gets 1 under 1001, 0 under 1002 and 1 again under 1003, which has no setting and
        // uses that of 1001. 1011 follows its parent on each visit.
        QCOMPARE(png, (QMap<int, int>{{1001, 1}, {1002, 0}, {1003, 1}, {1010, 1}, {1011, 1}}));
    }

    void publishingRight()
    {
        gPcNm = "pc-one";
        // Called with 1 on a database that names no publisher, this enters the current computer's
        // name as the holder.
        QVERIFY(Usr::bChkPub(1));
        QCOMPARE(db().R_Val("Select HsPub From kaUsr").toString(), QString("pc-one"));
        QVERIFY(Usr::bChkPub(0));
        gPcNm = "pc-two";
        // With 0 the refusal is silent; with 1 below it tells the user who holds the right.
        // Neither takes the right from the holder.
        QVERIFY(!Usr::bChkPub(0));
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(!Usr::bChkPub(1));
        QCOMPARE(Prompt::Script::Last().text, QString::fromUtf8("Webへの出力できるPC(ﾊﾞﾌﾞﾘｯｼｭ権限)は pc-one です"));
        QCOMPARE(db().R_Val("Select HsPub From kaUsr").toString(), QString("pc-one"));
        // A database without a settings row gets one.
        QVERIFY(db().D_ExeSq("Delete From kaUsr"));
        QVERIFY(Usr::bChkPub(1));
        QCOMPARE(db().R_Val("Select HsPub From kaUsr").toString(), QString("pc-two"));
        db().D_Close();
        // With no database open the answer is no.
        QVERIFY(!Usr::bChkPub(1));
    }

    void datesAndIdentities()
    {
        QVERIFY(QRegularExpression("^'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d'$").match(Usr::FsNowSq()).hasMatch());
        // The quotes are part of the result, so it can be put into a statement as it stands.
        QCOMPARE(Usr::FsDateSq(QDateTime(QDate(2009, 2, 3), QTime(14, 5, 9))), QString("'2009-02-03 14:05:09'"));
        place(0, 1001, 0, 1);
        // Taken a second early, so that a stored time without fractions of a second does not count
        // as older.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        bool ok = false;
        // The last argument chooses the date: true sets the publishing date and leaves the change
        // date alone, false sets the change date. The blank before the number is accepted.
        Usr::SetTrDy("0", " 1001", ok, true);
        QVERIFY(ok);
        const QDateTime pub = db().R_Val("Select dyPub From tbTree Where noLfC=1001").toDateTime();
        QVERIFY(pub >= before && pub <= QDateTime::currentDateTime());
        QCOMPARE(db().R_Val("Select dyUdt From tbTree").toDateTime(), QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
        Usr::SetTrDy("0", "1001", ok, false);
        QVERIFY(db().R_Val("Select dyUdt From tbTree").toDateTime() >= before);
        // A text that is more than a number is refused, so the added condition cannot widen the
        // update to other rows.
        Usr::SetTrDy("0", "1001 Or 1=1", ok, false);
        QVERIFY(!ok);
        // Identities are whole numbers below 2^53 and exact when stored.
        QSet<double> seen;
        for (int i = 0; i < 20; ++i) {
            const double r = Usr::GtRndNo();
            QVERIFY(r > 0 && r < 9007199254740992.0 && r == std::floor(r));
            seen.insert(r);
            QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, wkRnd) Values (?, ?)", {2000 + i, r}));
            // Looking the row up by the number itself works only if the stored value equals it to
            // the last digit.
            QCOMPARE(db().R_Val("Select noDoc From msDoc Where wkRnd=?", 0, {r}).toInt(), 2000 + i);
        }
        // The set drops repeats, so a size of 20 means all the drawn numbers differ.
        QCOMPARE(seen.size(), 20);
    }

    void shutdownClosesDatabase()
    {
        QVERIFY(db().bOpen());
        // AppEnd must close the database by itself; the later D_Close in cleanupTestCase then
        // finds it already closed.
        Frmt::AppEnd();
        QVERIFY(!db().bOpen());
    }
};

QTEST_MAIN(TestDbHelpers)
#include "test_dbhelpers.moc"
