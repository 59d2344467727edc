// The unreferenced site files on a fixture site: exactly the files no published
// page needs are listed, and chosen ones go to the trash with their pictures.
#include "sitetools/SiteFiles.h"
#include "sitetools/sbNoUse.h"

#include "SiteFixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QTableWidget>

// Builds one fixture site of database pages and disk files, then checks which files are reported
// as unneeded and what moving them to the trash takes along. initTestCase sets it up once; Qt Test
// then runs the slots in the order they are declared, all on that same state. The listing test
// asks SiteFiles directly, while the later two go through sbNoUse. recycles has to stay last,
// since it changes the picture setting and removes files the listing test expects.
class TestSiteFiles : public QObject {
    Q_OBJECT
    SiteFixture f;

    // saTgs starts as a bare "." so that the ".1009.1003." expected later can only come from
    // Build. The title equals the number, hence "1006 (1006)" in the failure list.
    static void page(qint64 no, const QVariant& obDoc)
    {
        QVERIFY(SiteFixture::exec("Insert Into msDoc (noDoc, szDoc, obDoc, saTgs) Values (?, ?, ?, '.')",
                                  {no, QString::number(no), obDoc}));
    }
    void touch(const QString& rel) { TestSupport::writeFile(f.site() + rel, "x"); }
    static QString trash()
    {
        // The trash keeps files flat under their base name: pub/images/old_001.jpg is looked up
        // here as old_001.jpg.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    }

private slots:
    // 1001 top: tags 1009 (no placement) and 1004_1003 (written "_" form), a
    // local link into the site; 1002 under it, 1003 under 1002 and linked under
    // 1004; 1004 top; 1005 hidden; 1006's document cannot be read.
    void initTestCase()
    {
        QVERIFY(f.open());
        SiteFixture::clearPages();
        // The setting says Images while the files lie in images; the expected lists count them as
        // the same folder.
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiPfold=1, HsPfold='Images'"));
        SiteFixture::place(0, 1001, 1);
        SiteFixture::place(1001, 1002, 1);
        SiteFixture::place(1002, 1003, 1);
        SiteFixture::place(0, 1004, 2);
        // The fourth argument makes this a link, so page 1003 needs two files: 1003.htm from its
        // real place and 1004_1003.htm from here. On 1005 the fifth argument hides the page, which
        // leaves 1005.htm unneeded.
        SiteFixture::place(1004, 1003, 1, 1);
        SiteFixture::place(0, 1005, 3, 0, 1);
        SiteFixture::place(1001, 1006, 2);
        // TG_1004_1003 counts for page 1003, the part after "_", and TG_../x yields no tag. The
        // local path keeps linked.jpg, but the http address does not keep old.htm.
        page(1001,
             SiteFixture::doc({{"t", "TG_1009"},
                               {"l", "TG_1004_1003"},
                               {"bad", "TG_../x"},
                               {"pic", gUsrFd + "Site/" + gDbNm + "/pub/linked.jpg"},
                               {"web", "http://x/pub/old.htm"}}));
        for (qint64 p : {1002, 1003, 1004, 1005, 1009})
            page(p, SiteFixture::doc({}));
        // Page 1006 lands in aFailed, yet its own file 1006.htm is still kept because the page is
        // placed.
        page(1006, QByteArray("broken"));
        // Blanks around names and the empty entry between commas must be skipped, leaving sub.htm
        // and more.html as needed.
        QVERIFY(SiteFixture::exec("Insert Into tbHtm (noDoc, saSbP) Values (1002, ' sub.htm , ,more.html')"));
        for (const char* r : {"/pub/1001.htm",
                              "/pub/1002.htm",
                              "/pub/1003.htm",
                              "/pub/1004_1003.htm",
                              "/pub/1004.htm",
                              "/pub/1009.htm",
                              "/pub/1006.htm",
                              "/pub/sub.htm",
                              "/pub/more.html",
                              "/pub/linked.jpg",
                              "/pub/1005.htm",
                              "/pub/old.htm",
                              "/pub/Upper.JPG",
                              "/pub/style.css",
                              "/pub/noext",
                              "/pub/cmn/b.png",
                              "/pub/portal/q.htm",
                              "/portal/p.htm",
                              "/Template/x.htm",
                              "/cmn/a.png",
                              "/pub/images/1005_001.jpg",
                              "/pub/images/old_001.jpg",
                              "/pub/images/old_002.png",
                              "/pub/images/old_extra_001.jpg",
                              "/pub/images/old_x.jpg",
                              "/pub/old2_files/p.jpg",
                              "/top.gif"})
            touch(r);
        SiteFiles::MarkPublished();
    }
    // Messages are compared as whole lists or by index, so leftovers of an earlier test would
    // break the next one.
    void init() { Prompt::Script::Clear(); }

    void listsExactlyTheUnneeded()
    {
        SiteFiles s;
        QVERIFY(s.Build());
        QStringList got = s.aList;
        // Sorting makes the comparison independent of the folder scan; capitals sort before small
        // letters, so Upper.JPG precedes cmn.
        got.sort();
        QCOMPARE(got,
                 (QStringList{"/pub/1005.htm", "/pub/Upper.JPG", "/pub/cmn/b.png", "/pub/old.htm",
                              "/pub/old2_files/p.jpg", "/top.gif"}));
        QCOMPARE(s.aFailed, QStringList{"1006 (1006)"});
        // The tag list is rebuilt with the one rule (the page of a "_" tag).
        QCOMPARE(SiteFixture::row("Select saTgs From msDoc Where noDoc=1001").value(0).toString(),
                 QString(".1009.1003."));
        // The converter's pictures of a page, never another page's.
        QCOMPARE(s.RelFiles("/pub/old.htm"), (QStringList{"/pub/images/old_001.jpg", "/pub/images/old_002.png"}));
    }

    void noSite()
    {
        const QString moved = f.site() + ".away";
        QVERIFY(QDir().rename(f.site(), moved));
        // Starts as true so that the false checked below must have been set by Act.
        bool shown = true;
        sbNoUse::Act(gDbNm, shown);
        QVERIFY(!shown);
        QCOMPARE(SiteFixture::messages(), QStringList{"サイトには未出力です"});
        // The folder has to come back, as recycles works on the same site.
        QVERIFY(QDir().rename(moved, f.site()));
    }

    // One row with its pictures to the trash; then everything, per-page folders.
    void recycles()
    {
        sbNoUse w;
        QVERIFY(w.Fill());
        QCOMPARE(SiteFixture::messages(),
                 QStringList{"次の文書は読み込めなかったため、ﾘﾝｸを確認していません\r1006 (1006)"});
        int row = -1;
        for (int r = 0; r < w.vSpr->rowCount(); ++r)
            if (w.vSpr->item(r, 0)->text() == "/pub/old.htm")
                row = r;
        QVERIFY(row >= 0);
        const int rows = w.vSpr->rowCount();
        w.vSpr->setCurrentCell(row, 0);
        // The answer is queued before the click, because the confirmation is asked inside
        // mnFile_Click.
        Prompt::Script::Answer(Prompt::Ok);
        w.mnFile_Click(2);
        // Just one row goes although three files move: pictures in the shared folder have no rows
        // of their own.
        QCOMPARE(w.vSpr->rowCount(), rows - 1);
        const QString p = f.site() + "/pub/";
        QVERIFY(!QFile::exists(p + "old.htm") && !QFile::exists(p + "images/old_001.jpg")
                && !QFile::exists(p + "images/old_002.png"));
        // Only "old_" followed by a number belongs to old.htm; old_extra_001.jpg and old_x.jpg
        // merely share the beginning.
        QVERIFY(QFile::exists(p + "images/old_extra_001.jpg") && QFile::exists(p + "images/old_x.jpg"));
        QVERIFY(QFile::exists(trash() + "old.htm") && QFile::exists(trash() + "old_001.jpg"));
        QVERIFY(QFile::exists(p + "Upper.JPG"));
        // Index 0 is the unreadable page message from Fill, so the confirmation is at 1.
        QCOMPARE(SiteFixture::messages().value(1), QString("/pub/old.htmと関連ﾌｧｲﾙをごみ箱に移動します"));

        // Pictures kept per page: the page's folder goes with it.
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiPfold=0"));
        // Without its page, old2_files/p.jpg was listed by itself; with old2.htm present it is
        // covered by that row.
        touch("/pub/old2.htm");
        QVERIFY(w.Fill());
        QStringList listed;
        for (int r = 0; r < w.vSpr->rowCount(); ++r)
            listed << w.vSpr->item(r, 0)->text();
        QVERIFY(listed.contains("/pub/old2.htm") && !listed.contains("/pub/old2_files/p.jpg"));
        // With HiPfold at 0 images is no longer the shared picture folder, so its leftovers are
        // listed like other files.
        QVERIFY(listed.contains("/pub/images/old_x.jpg"));
        Prompt::Script::Answer(Prompt::Ok);
        // Entry 3 takes every listed row, where entry 2 took the current one.
        w.mnFile_Click(3);
        QVERIFY(!QFileInfo::exists(p + "old2_files") && !QFile::exists(p + "old2.htm")
                && !QFile::exists(p + "Upper.JPG"));
        QVERIFY(QFile::exists(trash() + "Upper.JPG"));
        QVERIFY(QFile::exists(p + "1001.htm") && QFile::exists(p + "1004_1003.htm") && QFile::exists(p + "sub.htm"));
        QCOMPARE(SiteFixture::messages().last(), QString("この画面を閉じます"));
    }
};

// sbNoUse holds a table widget, so the QApplication made by this macro is required.
QTEST_MAIN(TestSiteFiles)
#include "test_sitefiles.moc"
