// The link checker against a local HTTP server on a loopback port: alive and
// dead web links (a slow answer past the timeout, https refused), local files
// and their repair after the site folder moved, tags, the hidden-through-an-
// ancestor marks and the unreferenced enlarged pictures.
#include "DbFixture.h"
#include "sitetools/LinkCheck.h"
#include "sitetools/sbChkLnk.h"

#include "SiteFixture.h"
#include "tests/core/PgTestServer.h"
#include "core/zClt.h"
#include "platform/base/FailStep.h"
#include "platform/text/TxEngine.h"

#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers HEAD requests by path: /ok 200, /moved 301 to /ok, /gone 404, /slow
// never. Anything that is not a plain request (a TLS greeting) is closed.
class TinyHttp : public QTcpServer {
public:
    // Sockets of /slow requests. They stay open without an answer, so the client has to give up by
    // its own timeout. They remain children of the server and are destroyed with it.
    QList<QTcpSocket*> held;
    TinyHttp()
    {
        // One signal may stand for several waiting connections, so the loop takes them until
        // nextPendingConnection() returns null. The socket is the context object of the inner
        // connection, so its lambda goes away with the socket.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }
    // Decides on the bytes of one readyRead. The method and path must therefore arrive in the
    // first chunk, which holds for the short header-only requests sent over loopback.
    void answer(QTcpSocket* s)
    {
        const QByteArray req = s->readAll();
        // A TLS greeting is a binary record and matches neither word. Closing at once makes the
        // https link fail in its handshake instead of waiting for the timeout.
        if (!req.startsWith("HEAD ") && !req.startsWith("GET ")) {
            s->close();
            return;
        }
        // "HEAD /ok HTTP/1.1" splits at the blanks into three parts, and part 1 is "/ok". With no
        // second part, value(1) gives an empty array, which ends in the 500 branch.
        const QByteArray path = req.split(' ').value(1);
        QByteArray head;
        if (path == "/ok")
            head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
        else if (path == "/moved")
            head = "HTTP/1.1 301 Moved\r\nLocation: /ok\r\nContent-Length: 0\r\n";
        else if (path == "/gone")
            head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
        else if (path == "/slow") {
            held << s;
            return;
        } else
            head = "HTTP/1.1 500 Error\r\nContent-Length: 0\r\n";
        // Each head already ends with the line break of its last header, so this adds one more
        // header and the empty line that closes the header block.
        s->write(head + "Connection: close\r\n\r\n");
        // Closes after the bytes just written have been sent; an abort here could drop the answer.
        s->disconnectFromHost();
    }
};

} // namespace

// The slots run in the order they are declared and share one database, one site folder and one web
// server. The tests up to windowDeletesOnlyTheList() need the pages made in initTestCase(). The
// repair test empties the page tables and puts in its own page, so it has to stay last.
class TestLinkCheck : public QObject {
    Q_OBJECT
    SiteFixture f;
    TinyHttp http;
    // Root of the web links. It is known once the server listens, because the system picks the
    // port.
    QString base;
    // Started by the "postgres" rows of the repair test; the other tests do without it.
    PgTestServer m_pg;

    // Stores a page dated 2020-01-01. That old date is what lets run() tell a page the check
    // rewrote from one it left alone.
    static void page(qint64 no, const QString& title, const QVariant& obDoc, const QString& tags = ".")
    {
        QVERIFY(SiteFixture::exec("Insert Into msDoc (noDoc, szDoc, obDoc, saTgs, dyUdt) Values (?, ?, ?, ?, ?)",
                                  {no, title, obDoc, tags, QDateTime(QDate(2020, 1, 1), QTime(0, 0))}));
    }
    // The hidden mark belongs to a placement, a pair of parent and child, and not to the page, so
    // both numbers are needed.
    static int hideOf(qint64 p, qint64 c)
    {
        return SiteFixture::row("Select boHide From tbTree Where noLfP=? And noLfC=?", {p, c}).value(0).toInt();
    }
    QString site() const { return f.site(); }

private slots:
    void initTestCase()
    {
        // Without a port argument the system chooses a free one, so base can be built only after
        // this call.
        QVERIFY(http.listen(QHostAddress::LocalHost));
        base = QString("http://127.0.0.1:%1").arg(http.serverPort());
        QVERIFY(f.open());
        SiteFixture::clearPages();
        QVERIFY(QDir().mkpath(site() + "/pub") && QDir().mkpath(site() + "/pc_zoom"));
        TestSupport::writeFile(site() + "/pub/pic.jpg", "x");
        // Candidates for the unreferenced list: a.jpg is used by page 1001 as "A.JPG", B.PNG and
        // d.gif are used by no page, c.txt has another extension, and "png" is a bare name without
        // any extension.
        for (const char* z : {"a.jpg", "B.PNG", "d.gif", "c.txt", "png"})
            TestSupport::writeFile(site() + "/pc_zoom/" + z, "z");
        const QString local = home() + "/here.txt";
        TestSupport::writeFile(local, "x");
        // 1001 top; 1002 and 1005 under it; 1004 only under the hidden 1006;
        // 1003 has no placement; 1007's document cannot be read.
        SiteFixture::place(0, 1001, 1);
        SiteFixture::place(1001, 1002, 1);
        SiteFixture::place(1001, 1005, 2);
        // The last argument is the hidden mark itself; run() reads it back as 1.
        SiteFixture::place(0, 1006, 2, 0, 1);
        SiteFixture::place(1006, 1004, 1);
        // Two levels below the hidden 1006, so the inherited mark has to travel through 1004 to
        // get here.
        SiteFixture::place(1004, 1008, 1);
        SiteFixture::place(1001, 1007, 3);
        // Sixteen links, of which the tooltip "TP_" gives no row, so fifteen rows are expected, in
        // this order. The four "TG_" targets 1002, 1003, 1004 and 1005 must replace the old tag
        // list ".9."; the second link to 1004 adds no second tag.
        page(1001, "Top",
             SiteFixture::doc({{"ok", base + "/ok"},
                               {"moved", base + "/moved"},
                               {"gone", base + "/gone"},
                               {"slow", base + "/slow"},
                               {"secure", QString("https://127.0.0.1:%1/ok").arg(http.serverPort())},
                               {"t2", "TG_1002"},
                               {"tip", "TP_a tooltip"},
                               {"t3", "TG_1003"},
                               {"t4", "TG_1004"},
                               {"t4 again", "tg_1004"},
                               {"t5", "TG_1001_1005"},
                               {"here", local},
                               {"lost", "/nowhere/at/all.txt"},
                               {"moved site", "/old/home/Site/" + gDbNm + "/pub/pic.jpg"},
                               {"zoom", "../pc_zoom/A.JPG"},
                               {"rel", "../pub/x.htm"}}),
             ".9.");
        // A null value typed as a byte array is bound as SQL Null: the page exists and has a title
        // but no document. Its tags ".77." must survive the run.
        page(1002, "Empty", QVariant(QMetaType(QMetaType::QByteArray)), ".77.");
        page(1003, "Lost page", QVariant(QMetaType(QMetaType::QByteArray)));
        page(1004, "Hidden", SiteFixture::doc({}));
        page(1005, "Five", SiteFixture::doc({}));
        // Bytes the text engine cannot load. The page must end up in the list of failed pages with
        // its tags untouched, and the run must go on.
        page(1007, "Broken", QByteArray("not a document"), ".55.");
        page(1008, "Deep", SiteFixture::doc({}));
    }
    QString home() const { return f.home->path(); }
    // Runs before each test function and each data row, so a scripted answer cannot leak from one
    // into the next.
    void init() { Prompt::Script::Clear(); }

    void run()
    {
        LinkCheck c;
        // Bounds the wait for /slow, while answers from loopback arrive well within it.
        c.iTimeoutMs = 400;
        QVERIFY(c.ChkAll());
        QStringList got;
        // Flattens a row to one line, for example "x 1001 gone | " and the address, where x stands
        // for dead. Label and target go in with one two-argument call, so a percent sign in the
        // label is not taken for a placeholder.
        for (const LinkCheck::Row& r : c.aRows)
            got << QString("%1 %2 %3 | %4").arg(r.bDead ? "x" : "o").arg(r.nNo).arg(r.sLabel, r.sTarget);
        // Where the link of the earlier site folder has to point after the repair: the part from
        // the database name on is kept and the root before it is exchanged.
        const QString g = gUsrFd + "Site/" + gDbNm + "/pub/pic.jpg";
        // A redirect counts as alive. Pages 1002 and 1003 both lack a document, yet only 1003 is
        // dead: what it lacks is a placement in the tree. Page 1004 is placed, but under a hidden
        // page, so both links to it are dead.
        QCOMPARE(got,
                 (QStringList{
                     "o 1001 ok | " + base + "/ok",
                     "o 1001 moved | " + base + "/moved",
                     "x 1001 gone | " + base + "/gone",
                     "x 1001 slow | " + base + "/slow",
                     QString("x 1001 secure | https://127.0.0.1:%1/ok").arg(http.serverPort()),
                     "o 1001 t2 | Page No:1002",
                     "x 1001 t3 | Page No:1003 文書がありません",
                     "x 1001 t4 | Page No:1004 ﾍﾟｰｼﾞが非公開です",
                     "x 1001 t4 again | Page No:1004 ﾍﾟｰｼﾞが非公開です",
                     "o 1001 t5 | Page No:1001_1005",
                     "o 1001 here | " + home() + "/here.txt",
                     "x 1001 lost | /nowhere/at/all.txt",
                     "o 1001 moved site | " + g,
                     "o 1001 zoom | pc_zoom/A.JPG",
                     "o 1001 rel | ../pub/x.htm",
                 }));
        QCOMPARE(c.sMissing, QString("1003 (Lost page)"));
        // Two dead rows point to 1004, but the page is listed once.
        QCOMPARE(c.sUnpub, QString("1004 (Hidden)"));
        // The old root is kept up to and including "Site/", and the entry ends with a comma.
        QCOMPARE(c.sOldSite, QString("/old/home/Site/,"));
        // An unreadable page is collected here and does not make ChkAll() return false.
        QCOMPARE(c.aFailed, QStringList{"1007 (Broken)"});
        // Extensions matched exactly, any case; a referenced name in any case is used.
        QCOMPARE(c.aZoom, (QStringList{"B.PNG", "d.gif"}));

        // Tag lists: rebuilt with the one rule; untouched for a page without
        // document data and for a page that could not be read.
        QCOMPARE(SiteFixture::row("Select saTgs From msDoc Where noDoc=1001").value(0).toString(),
                 QString(".1002.1003.1004.1005."));
        QCOMPARE(SiteFixture::row("Select saTgs From msDoc Where noDoc=1002").value(0).toString(), QString(".77."));
        QCOMPARE(SiteFixture::row("Select saTgs From msDoc Where noDoc=1007").value(0).toString(), QString(".55."));
        // The repaired link is stored with the page, which is marked as changed.
        ptext::TxEngine e;
        QVERIFY(e.load(SiteFixture::row("Select obDoc From msDoc Where noDoc=1001").value(0).toByteArray(), 9));
        QStringList targets;
        // Field numbers chain: nextField(0) gives the first, each number leads to the next, and 0
        // ends the walk.
        for (int id = e.nextField(0); id; id = e.nextField(id))
            targets << e.fieldData(id);
        QVERIFY(targets.contains(g));
        QVERIFY(zSvr::vDate(SiteFixture::row("Select dyUdt From msDoc Where noDoc=1001").value(0)).date().year()
                > 2020);
        // Page 1005 was read too but had nothing to repair, so its date stays.
        QCOMPARE(zSvr::vDate(SiteFixture::row("Select dyUdt From msDoc Where noDoc=1005").value(0)).date().year(),
                 2020);
        // Hidden through an ancestor, and every placement's publish mark cleared.
        QCOMPARE(hideOf(1006, 1004), 2);
        QCOMPARE(hideOf(1004, 1008), 2);
        QCOMPARE(hideOf(0, 1006), 1);
        QCOMPARE(SiteFixture::row("Select Count(*) From tbTree Where boUse<>0").value(0).toInt(), 0);
    }

    // The ancestor shown again: its placements show again at the next run.
    void hiddenMarksReturn()
    {
        QVERIFY(SiteFixture::exec("Update tbTree Set boHide=0 Where noLfC=1006"));
        LinkCheck c;
        c.iTimeoutMs = 400;
        c.ChkAll();
        QCOMPARE(hideOf(1006, 1004), 0);
        QCOMPARE(hideOf(1004, 1008), 0);
        QVERIFY(c.sUnpub.isEmpty());
        // Puts back the state of initTestCase() for the tests that follow.
        QVERIFY(SiteFixture::exec("Update tbTree Set boHide=1 Where noLfC=1006"));
    }

    void cycleNeverReachesTop()
    {
        // The two pages are each other's parent, so a walk upwards meets 1101 again and never gets
        // to 0. It has to end with false instead of looping, while 1005 reaches the top through
        // 1001.
        QVERIFY(SiteFixture::exec("Insert Into tbTree (noLfP, noLfC, inSrt, boLnk, boHide) Values (1101, 1102, 1, 0, "
                                  "0), (1102, 1101, 1, 1, 0)"));
        QVERIFY(!LinkCheck::ChkVisNd(1101));
        QVERIFY(LinkCheck::ChkVisNd(1005));
        QVERIFY(SiteFixture::exec("Delete From tbTree Where noLfC In (1101, 1102)"));
    }

    // Cancelling from the progress display ends the run.
    void cancel()
    {
        LinkCheck c;
        c.iTimeoutMs = 400;
        int calls = 0;
        // The first two calls return true and the third returns false, which stops the run with
        // one finished row.
        c.progress = [&](int, int, const QString&) { return ++calls < 3; };
        QVERIFY(!c.ChkAll());
        QVERIFY(c.bCancelled);
        QCOMPARE(c.aRows.size(), 1); // the link under way when cancelled is not shown
        // The pictures of pages not yet checked are not offered for deletion.
        QVERIFY(c.aZoom.isEmpty());
        // With an empty list the deletion reports no names and leaves the folder as it is.
        QCOMPARE(c.DelZoom(), QStringList());
        QVERIFY(QFile::exists(site() + "/pc_zoom/a.jpg") && QFile::exists(site() + "/pc_zoom/B.PNG"));
    }

    // The window: rows and boxes; deletion takes only the run's own list, to the trash.
    void windowDeletesOnlyTheList()
    {
        sbChkLnk w;
        w.check.iTimeoutMs = 400;
        QVERIFY(w.Run());
        // The same fifteen links as in run(): the link repaired there is still listed, now simply
        // as alive.
        QCOMPARE(w.vSpr->rowCount(), 15);
        // Row 2 is the third link, /gone, and column 0 holds the dead mark with its red
        // background.
        QCOMPARE(w.vSpr->item(2, 0)->text(), QString(" × "));
        QCOMPARE(w.vSpr->item(2, 0)->background().color(), QColor(230, 160, 160));
        QCOMPARE(w.txDno[2]->text(), QString("B.PNG,d.gif"));
        QCOMPARE(SiteFixture::messages().size(), 1); // the unread page is reported
        // The box can be edited, so it is filled with a wildcard, a path out of the folder and a
        // picture still in use. The deletion must go by the list the check found and ignore this
        // text.
        w.txDno[2]->setText("*,../pub/pic.jpg,a.jpg");
        w.mnJb_Click();
        QVERIFY(w.mnFile[1]->isEnabled());
        // The answer has to be queued before the click, because the handler asks while it runs.
        Prompt::Script::Answer(Prompt::Ok);
        w.mnFile_Click(1);
        QCOMPARE(SiteFixture::messages().last(), QString("B.PNG,d.gif を削除しました"));
        QVERIFY(w.txDno[2]->text().isEmpty());
        const QString z = site() + "/pc_zoom/";
        QVERIFY(!QFile::exists(z + "B.PNG") && !QFile::exists(z + "d.gif"));
        QVERIFY(QFile::exists(z + "a.jpg") && QFile::exists(z + "c.txt") && QFile::exists(z + "png"));
        QVERIFY(QFile::exists(site() + "/pub/pic.jpg"));
        // The desktop trash below the user's data folder. Finding the file here shows that it was
        // moved and not erased.
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
        QVERIFY2(QFile::exists(trash + "B.PNG"), qPrintable(trash));
        // Opening the menu again updates its entry, which is now disabled since the list is used
        // up. The handler is then called directly, past the disabled entry, and must refuse by
        // itself.
        w.mnJb_Click();
        QVERIFY(!w.mnFile[1]->isEnabled());
        w.mnFile_Click(1);
        QCOMPARE(SiteFixture::messages().last(), QString("対象がありません"));
    }

    // The repair of a page whose link points into the site's earlier place:
    // the search text follows the repaired document, and a save of the page
    // between the check's read and its write stays as it was saved. A repair
    // that is not written (saved meanwhile, a failed write, or a document the
    // engine could not write out) is not shown as made; a failed write is told,
    // and the stored document stays as it was.
    void repairNamesTheVersionItRead_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("meanwhile");
        // Two engines times four events give eight rows, such as "sqlite, a save meanwhile".
        for (const char* engine : {"sqlite", "postgres"})
            for (const char* meanwhile : {"nothing", "a save", "a failed write", "a document not written out"})
                QTest::addRow("%s, %s meanwhile", engine, meanwhile) << engine << meanwhile;
    }
    void repairNamesTheVersionItRead()
    {
        QFETCH(QString, engine);
        QFETCH(QString, meanwhile);
        zSvr& db = zSvr::inst();
        if (engine == "postgres") {
            // A server that fails to start is an error, but one that is not installed merely skips
            // the row.
            QVERIFY2(m_pg.startWith("mvlinks") != PgTestServer::Failed, qPrintable(m_pg.log()));
            if (!m_pg.up())
                QSKIP("PostgreSQL is not installed");
            QVERIFY(db.D_StDcDb(m_pg.writeUdl(home() + "/links.udl", "mvlinks")));
        } else {
            QVERIFY(f.reopenWritable());
        }
        SiteFixture::clearPages();
        TestSupport::writeFile(site() + "/pub/pic.jpg", "x");
        SiteFixture::place(0, 2001, 1);
        const QString old = "/old/home/Site/" + gDbNm + "/pub/pic.jpg";
        // The search text 'stale' differs from the document on purpose: whether it is still there
        // afterwards tells if the page was written.
        QVERIFY(SiteFixture::exec("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, saTgs, dyUdt) "
                                  "Values (2001, 'moved', 'stale', ?, '.', '2020-01-01 00:00:00')",
                                  {SiteFixture::doc({{"moved site", old}})}));
        const QByteArray before = SiteFixture::row("Select obDoc From msDoc Where noDoc=2001").value(0).toByteArray();
        ptext::TxEngine theirs;
        theirs.setSelText("その間の保存");
        if (meanwhile == "a save")
            FailStep::failAt = [&](const QString& step) {
                if (!step.startsWith("Update msDoc", Qt::CaseInsensitive))
                    return false;
                FailStep::failAt = nullptr;
                // A second connection to the same database plays the other program. It also raises
                // inRev, with Null counting as 0, so the version the check has read is no longer
                // the stored one.
                zSvr program;
                if (!program.D_StDcDb(db.sPath())
                    || !TestSupport::plantPages(program,
                                                "Update msDoc Set txDoc=?, obDoc=?, inRev=Coalesce(inRev, 0)+1 "
                                                "Where noDoc=2001",
                                                {theirs.plainText(), theirs.save(ptext::FmtDoc)}))
                    qWarning() << "the other program could not save:" << program.sErr();
                // False lets the check's own update go ahead, so that it meets the newer version
                // instead of an error.
                return false;
            };
        if (meanwhile == "a failed write")
            FailStep::failAt = [](const QString& step) { return step.startsWith("Update msDoc", Qt::CaseInsensitive); };
        // The two events after which the stored document is the old one and the user has to be
        // told. A save by somebody else is not among them: nothing is lost, so no message is
        // expected.
        const bool unsaved = meanwhile == "a failed write" || meanwhile == "a document not written out";
        if (meanwhile == "a document not written out")
            FailStep::failAt = [](const QString& step) { return step == "link-doc"; };
        sbChkLnk w;
        w.check.iTimeoutMs = 400;
        const bool ran = w.Run();
        // Disarmed before the first check, since a failing QVERIFY leaves the function and the
        // hook would otherwise reach the next row.
        FailStep::failAt = nullptr;
        QVERIFY(ran);
        const QVariantList row = SiteFixture::row("Select txDoc, obDoc From msDoc Where noDoc=2001");
        ptext::TxEngine e;
        QVERIFY(e.load(row.value(1).toByteArray(), ptext::FmtDoc));
        // After "nothing" and "a save" the search text must match the stored document, whoever
        // wrote it. A document that could not be written out leaves 'stale'. The text after a
        // failed write is not compared.
        if (meanwhile != "a failed write")
            QCOMPARE(row.value(0).toString(), unsaved ? QString("stale") : e.plainText());
        const QString repaired = gUsrFd + "Site/" + gDbNm + "/pub/pic.jpg";
        QCOMPARE(w.check.aRows.size(), 1);
        const LinkCheck::Row shown = w.check.aRows.first();
        // The new address may be shown only when the repair was stored; in the other three cases
        // the row keeps the old address and counts as dead.
        QCOMPARE(shown.sTarget, meanwhile == "nothing" ? repaired : old);
        QCOMPARE(shown.bDead, meanwhile != "nothing");
        if (unsaved) {
            QCOMPARE(SiteFixture::messages(), QStringList{"次の文書はﾘﾝｸ先の修正を保存できませんでした\r2001 (moved)"});
            QCOMPARE(row.value(1).toByteArray(), before);
        } else {
            QVERIFY2(SiteFixture::messages().isEmpty(), qPrintable(SiteFixture::messages().join(" / ")));
        }
        if (meanwhile == "a save") {
            QCOMPARE(row.value(0).toString(), theirs.plainText());
        } else if (meanwhile == "nothing") {
            QVERIFY(e.nextField(0) != 0);
            QCOMPARE(e.fieldData(e.nextField(0)), repaired);
        }
        // Leaves the engine of this row and returns to the fixture's own database, so the next row
        // starts from the same place.
        db.D_Close();
        QVERIFY(f.reopenWritable());
    }
};

QTEST_MAIN(TestLinkCheck)
#include "test_linkcheck.moc"
