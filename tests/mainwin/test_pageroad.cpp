// The page road without a window: load, save, page commands and links over the
// demo database, with a fake tree and editor.
#include "DbFixture.h"
#include "tests/core/PgTestServer.h"
#include "PageFixture.h"
#include "tests/text/HostileShapes.h"
#include "core/zDbSchema.h"
#include "core/shared/Globals.h"
#include "mainwin/DbImport.h"
#include "mainwin/PageText.h"
#include "mainwin/WordCopy.h"
#include "platform/base/FailStep.h"

#include <QFile>
#include <QtTest>

using fixture::FakeHost;

class TestPageRoad : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<PageRoad> road;
    QDateTime clock;
    PgTestServer m_pg;

    // Moves the test onto a server database holding page 1002 of the demo
    // database; false when the server cannot start.
    bool openServerCopy()
    {
        const QVariantList page = zSvr::inst().R_Row("Select szDoc, txDoc, obDoc, dyUdt From msDoc Where noDoc=1002");
        if (m_pg.state() == PgTestServer::Down && m_pg.start() == PgTestServer::Up)
            m_pg.admin("CREATE DATABASE mvroad");
        if (!m_pg.up() || !zSvr::inst().D_StDcDb(m_pg.writeUdl(gUsrFd + "road.udl", "mvroad")))
            return false;
        zSvr& s = zSvr::inst();
        return TestSupport::plantPages(s, "Delete From msDoc") && s.D_ExeSq("Delete From tbTree")
            && TestSupport::plantPages(
                   s, "Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, dyUdt) Values (1002, ?, ?, ?, ?)", page)
            && s.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (0, 1002, 1, 'x')");
    }

    void makeRoad()
    {
        host = std::make_unique<FakeHost>();
        road = std::make_unique<PageRoad>(*host);
        host->road = road.get();
        road->fnNow = [this] { return clock; };
    }

private slots:
    void init()
    {
        home = fixture::demoHome(db);
        clock = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0));
        makeRoad();
    }
    void cleanupTestCase() { m_pg.stop(); }
    void cleanup()
    {
        FailStep::failAt = nullptr;
        road.reset();
        host.reset();
        zSvr::inst().D_Close();
    }

    void demoDatabase()
    {
        zSvr& s = zSvr::inst();
        QCOMPARE(s.R_Val("Select Count(*) From msDoc", 0).toInt(), 12);
        QCOMPARE(s.R_Val("Select Count(*) From tbTree Where noLfC=1010", 0).toInt(), 2);
        QCOMPARE(s.R_Val("Select Count(*) From tbTree Where noLfC=1010 And boLnk<>0", 0).toInt(), 1);
        QCOMPARE(s.R_Val("Select noLfC From tbTree Where boHide<>0", 0).toInt(), 1011);
        QCOMPARE(s.R_Val("Select noLfC From tbTree Where boHogo<>0", 0).toInt(), 1012);
        QCOMPARE(s.R_Val("Select noDoc From msDoc Where boCod=1", 0).toInt(), 1006);
        QCOMPARE(s.R_Val("Select saTgs From msDoc Where noDoc=1001", "").toString(), QString(".1002.1005."));
        QCOMPARE(
            zSvr::vDate(s.R_Val("Select Max(D.dyUdt) From tbTree T, msDoc D Where T.noLfC=D.noDoc And T.noLfP=1006")),
            QDateTime(QDate(2025, 2, 10), QTime(19, 30)));
        road->LoadPage("1004", "", 0, false);
        QCOMPARE(host->eng.pictureIds().size(), 1);
        road->LoadPage("1003", "", 0, false);
        QCOMPARE(host->eng.tableIds().size(), 1);
        road->LoadPage("1001", "", 0, false);
        QStringList data;
        for (int f = host->eng.nextField(0); f; f = host->eng.nextField(f))
            data << host->eng.fieldData(f).left(3);
        QVERIFY(data.contains("TP_"));
        QVERIFY(data.contains("htt"));
        QCOMPARE(host->title, QString("ようこそ"));
    }

    void demoBuilderRefuses()
    {
        QString err;
        QVERIFY(!DemoDb::Build(db, QString(), err));
        QCOMPARE(err, db + " は既に存在します");
        const QString fresh = gUsrFd + "Dbs/fresh.txdb";
        QVERIFY(!DemoDb::Build(fresh, gUsrFd + "nowhere", err));
        QVERIFY(err.endsWith("に見本の文書がありません"));
        QVERIFY(!QFile::exists(fresh));
    }

    void loadEditSaveRoundTrip()
    {
        road->LoadPage("1002", "使い方", 0, false);
        QCOMPARE(road->nCurNo, 1002);
        QCOMPARE(host->pageNo, 1002);
        QVERIFY(host->log.contains("rcnt 1002 使い方"));
        QVERIFY(!gBusy);
        host->type("\n追記した行");
        host->title = "A & <B>";
        const int f = (host->eng.setSelection(host->eng.textLength(), 0), host->eng.insertField("x"));
        host->eng.setFieldData(f, "tg_1005");
        QVERIFY(road->SavePage());
        QVERIFY(!host->changed);
        QCOMPARE(host->title, QString("AB"));
        QVERIFY(fixture::storedText(1002).contains("追記した行"));
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1002", "").toString(), QString("AB"));
        QCOMPARE(zSvr::inst().R_Val("Select saTgs From msDoc Where noDoc=1002", "").toString(), QString(".1005."));
        QVERIFY(host->log.contains("udtnd AB 使い方 1002"));
        // The same page again without force does nothing; with force it reloads.
        host->log.clear();
        road->LoadPage("1002", "", 0, false);
        QVERIFY(host->log.isEmpty());
        road->LoadPage("1002", "", 3, true);
        QVERIFY(host->eng.plainText().contains("追記した行"));
    }

    void tagListAndTitles()
    {
        ptext::TxEngine e;
        for (const char* t : {"TG_12", "tg_5", "TG_12", "https://x.org/", "TG_1001_7", "TG_3_12"}) {
            e.setSelection(e.textLength(), 0);
            e.setFieldData(e.insertField("f"), t);
        }
        QCOMPARE(PageText::TagList(e), QString(".12.5.7."));
        QCOMPARE(PageText::TagList(ptext::TxEngine()), QString("."));
        QCOMPARE(PageText::FirstLineTitle("First line\nrest"), QString("First line"));
        QCOMPARE(PageText::FirstLineTitle(QString(70, 'a') + "\n").size(), 50);
        QCOMPARE(PageText::FirstLineTitle("no line feed"), QString());
    }

    // An empty title takes the first line (cleaned), then the old title; a new
    // page without either asks, and Cancel writes nothing.
    void titleFallbacks()
    {
        road->LoadPage("1002", "", 0, false);
        host->eng.clear();
        host->type("no line feed");
        host->title.clear();
        QVERIFY(road->SavePage());
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1002", "").toString(), QString("使い方"));
        // The first line stands in for an empty title, cleaned like a typed one.
        host->eng.clear();
        host->type("A & <B>\nrest");
        QVERIFY(road->SavePage());
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1002", "").toString(), QString("AB"));

        road->NewPage(1);
        host->type("still no line feed");
        Prompt::Script::Answer(Prompt::Cancel); // none queued for InputBox: cancel
        Prompt::Script::Text("");
        QVERIFY(!road->SavePage());
        QVERIFY(host->changed);
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From msDoc Where noDoc=1013", 0).toInt(), 0);
        QCOMPARE(host->selKey, QString("NewNode"));
        Prompt::Script::Clear();
        Prompt::Script::Text("My Title");
        QVERIFY(road->SavePage());
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1013", "").toString(), QString("MyTitle"));
    }

    // A failed save (read-only database) keeps the page marked as changed, and
    // leaving it is refused.
    void failedSaveKeepsChanges()
    {
        zSvr::inst().D_Close();
        const QString udl =
            TestSupport::writeFile(gUsrFd + "ro.udl", ("Provider=SQLite\nDatabase=" + db + "\nMode=Read\n").toUtf8());
        QVERIFY(zSvr::inst().D_StDcDb(udl));
        road->LoadPage("1002", "", 0, false);
        host->type("\nx");
        QVERIFY(!road->SavePage());
        QVERIFY(host->changed);
        QCOMPARE(Prompt::Script::Last().text, QString("現在の文書ﾃﾞｰﾀｰﾍﾞｰｽは読み込み専用です"));
        Prompt::Script::Answer(Prompt::Yes);
        bool cancel = false;
        road->ChkMove(cancel);
        QVERIFY(cancel);
        QVERIFY(host->changed);
    }

    // A page whose row is missing or has no document still becomes current, so
    // a save writes to it and never to the page shown before.
    void missingPageBecomesCurrent_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::newRow("null document") << "Update msDoc Set obDoc=Null Where noDoc=1003";
        QTest::newRow("missing row") << "Delete From msDoc Where noDoc=1003";
    }
    void missingPageBecomesCurrent()
    {
        QFETCH(QString, prepare);
        QVERIFY(TestSupport::plantPages(zSvr::inst(), prepare));
        road->LoadPage("1002", "", 0, false);
        const QString before = fixture::storedText(1002);
        road->LoadPage("1003", "", 0, false);
        QCOMPARE(road->nCurNo, 1003);
        QVERIFY(host->eng.plainText().trimmed().isEmpty());
        host->title = "新しい表題";
        host->type("書いた");
        QVERIFY(road->SavePage());
        QCOMPARE(fixture::storedText(1002), before);
        QVERIFY(fixture::storedText(1003).contains("書いた"));
    }

    // A stored page the text engine refuses: the message says what was too
    // large after its own text, no page is current, and F8 writes nothing over
    // the stored page.
    void refusedPageSaysWhy()
    {
        const QByteArray hostileDoc = hostile::noteReferences(100, 200, 200);
        QVERIFY(TestSupport::plantPages(zSvr::inst(),
                                        "Update msDoc Set obDoc=X'" + QString::fromLatin1(hostileDoc.toHex())
                                            + "' Where noDoc=1005"));
        road->LoadPage("1002", "", 0, false);
        road->LoadPage("1005", "", 0, false);
        QCOMPARE(host->msgs.last(),
                 QString("文書No:1005 の文書を読めませんでした 文書が大きすぎるか複雑すぎるため読み込め"
                         "ません。 脚注の参照が多すぎます。"));
        QCOMPARE(road->nCurNo, 0);
        QVERIFY(!road->SavePage());
        QCOMPARE(zSvr::inst().R_Val("Select obDoc From msDoc Where noDoc = ?", QVariant(), {1005}).toByteArray(),
                 hostileDoc);
    }

    // Nothing selected: the editor empties and no page is current, so F8 does
    // not write the empty page over the one shown before.
    void noPageSelected()
    {
        road->LoadPage("1002", "", 0, false);
        const QString before = fixture::storedText(1002);
        road->LoadPage("0", "", 0, false);
        QCOMPARE(road->nCurNo, 0);
        QVERIFY(host->eng.plainText().isEmpty());
        QVERIFY(!road->SavePage());
        QCOMPARE(fixture::storedText(1002), before);
    }

    void newPageNumbers()
    {
        road->LoadPage("1001", "", 0, false);
        road->NewPage(1);
        QCOMPARE(road->nCurNo, 1013);
        QVERIFY(host->log.contains("new 1"));
        QVERIFY(host->log.contains("act 9"));
        QCOMPARE(host->msgs.last(), QString("新規ﾍﾟｰｼﾞを編集後  更新指示をして下さい"));
        // Abandoned: the next new page takes the same number; gaps are not reused.
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set noDoc=1020 Where noDoc=1012"));
        road->LoadPage("1002", "", 0, false);
        road->NewPage(0);
        QCOMPARE(road->nCurNo, 1021);
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Delete From msDoc"));
        road->NewPage(0);
        QCOMPARE(road->nCurNo, 1001);
    }

    void failedNumberQueryBeginsNoPage()
    {
        road->LoadPage("1002", "", 0, false);
        zSvr::inst().D_Close();
        road->NewPage(1);
        QCOMPARE(road->nCurNo, 1002);
        QVERIFY(!host->log.contains("new 1"));
        QCOMPARE(Prompt::Script::Last().text, QString("新しいﾍﾟｰｼﾞの番号を決められませんでした"));
    }

    // Two windows begin a new page at once: both take 1013; the second save
    // moves on to 1014 instead of overwriting the first.
    void twoNewPagesKeepBoth()
    {
        FakeHost other;
        PageRoad road2(other);
        other.road = &road2;
        road->NewPage(1);
        road2.NewPage(1);
        QCOMPARE(road2.nCurNo, 1013);
        host->title = "first";
        host->type("one");
        other.title = "second";
        other.type("two");
        QVERIFY(road->SavePage());
        QVERIFY(road2.SavePage());
        QCOMPARE(road2.nCurNo, 1014);
        QCOMPARE(other.pageNo, 1014);
        QVERIFY(fixture::storedText(1013).contains("one"));
        QVERIFY(fixture::storedText(1014).contains("two"));
        QVERIFY(other.log.contains("udtnd second  1014"));
    }

    void newPageAsksAboutChanges()
    {
        road->LoadPage("1002", "", 0, false);
        host->type("\n保存される");
        Prompt::Script::Answer(Prompt::Yes);
        road->NewPage(1);
        QVERIFY(fixture::storedText(1002).contains("保存される"));
        QCOMPARE(road->nCurNo, 1013);
        // Cancel keeps the page and its changes.
        road->LoadPage("1003", "", 0, false);
        host->type("x");
        Prompt::Script::Answer(Prompt::Cancel);
        road->NewPage(1);
        QCOMPARE(road->nCurNo, 1003);
        QVERIFY(host->changed);
    }

    void duplicateAndCopyFrom()
    {
        road->LoadPage("1002", "", 0, false);
        road->DupPage();
        QCOMPARE(road->nCurNo, 1013);
        QCOMPARE(host->title, QString("使い方"));
        QVERIFY(host->changed);
        QVERIFY(road->SavePage());
        QCOMPARE(fixture::storedText(1013), fixture::storedText(1002));

        // Copy from: asks for a page that is not new; the chosen page overwrites it.
        road->LoadPage("1003", "", 0, false);
        host->selKey = "N3-1003";
        host->picks = {{"1005", "タグとリンク"}};
        Prompt::Script::Answer(Prompt::Ok);
        road->CopyFromPage();
        QCOMPARE(Prompt::Script::Last().text,
                 QString("選択されているﾍﾟｰｼﾞは新規ではありません\n上書きされますが、良いですか"));
        QCOMPARE(zSvr::inst().R_Val("Select szDoc From msDoc Where noDoc=1003", "").toString(),
                 QString("タグとリンク"));
        QCOMPARE(road->nCurNo, 1003);
    }

    // A chosen page whose document is missing, empty or unreadable copies
    // nothing: the page, its title and the editor stay as they were.
    void copyFromPageWithoutDocumentStops_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("null") << "Update msDoc Set obDoc=Null Where noDoc=1005"
                              << "選択されたﾍﾟｰｼﾞには文書がありません";
        QTest::newRow("zero length") << "Update msDoc Set obDoc=X'' Where noDoc=1005"
                                     << "選択されたﾍﾟｰｼﾞには文書がありません";
        QTest::newRow("unreadable") << "Update msDoc Set obDoc=X'00010203' Where noDoc=1005"
                                    << "文書No:1005 の文書を読めませんでした";
    }
    void copyFromPageWithoutDocumentStops()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QVERIFY(TestSupport::plantPages(zSvr::inst(), damage));
        road->LoadPage("1003", "", 0, false);
        const QString before = fixture::storedText(1003);
        const QString title = fixture::storedTitle(1003);
        const QString shown = host->eng.plainText();
        host->selKey = "NewNode";
        host->picks = {{"1005", "タグとリンク"}};
        road->CopyFromPage();
        QCOMPARE(Prompt::Script::Last().text, message);
        QCOMPARE(fixture::storedText(1003), before);
        QCOMPARE(fixture::storedTitle(1003), title);
        QCOMPARE(host->eng.plainText(), shown);
        QCOMPARE(host->title, title);
        QCOMPARE(road->nCurNo, 1003);
    }

    // Another copy of the program (or another window) saved the page after it
    // was read here: the save asks before overwriting, even without an edit.
    void saveAsksWhenAnotherCopySavedMeanwhile_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("edited") << true;
        QTest::newRow("no edit") << false;
    }
    void saveAsksWhenAnotherCopySavedMeanwhile()
    {
        QFETCH(bool, edited);
        road->LoadPage("1002", "", 0, false);
        QVERIFY(TestSupport::plantPages(
            zSvr::inst(), "Update msDoc Set txDoc='他の保存', dyUdt='2030-01-02 03:04:05' Where noDoc=1002"));
        if (edited)
            host->type("こちらの行");
        Prompt::Script::Answer(Prompt::No);
        QVERIFY(!road->SavePage());
        QCOMPARE(Prompt::Script::Last().text,
                 QString("文書No:1002 は読み込んだ後に他の画面かPCで更新されています\n上書きして良いですか"));
        QCOMPARE(fixture::storedText(1002), QString("他の保存"));
        QVERIFY(host->changed);
        Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(road->SavePage());
        QVERIFY(fixture::storedText(1002) != QString("他の保存"));
        // Our own saves do not ask again.
        Prompt::Script::Clear();
        host->type("もう一行");
        QVERIFY(road->SavePage());
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
    }

    // One step of a save fails: the save says so, the page stays changed in
    // the editor, nothing of it is written or left open (a transaction, the
    // Word copy written ahead of the save, the road's saving state) and the
    // next save works.
    void aFailedSaveStepLeavesNothingOpen_data()
    {
        QTest::addColumn<bool>("newPage");
        QTest::addColumn<QString>("step");
        QTest::newRow("page: the row's read") << false << "Select szDoc, wkRnd, dyUdt, noDoc";
        QTest::newRow("page: the row's update (road)") << false << "save-write";
        QTest::newRow("page: the row's update (database)") << false << "Update msDoc Set szDoc=?";
        QTest::newRow("new page: the row's insert (road)") << true << "save-insert";
        QTest::newRow("new page: the row's insert (database)") << true << "Insert Into msDoc (noDoc";
    }
    void aFailedSaveStepLeavesNothingOpen()
    {
        QFETCH(bool, newPage);
        QFETCH(QString, step);
        if (newPage)
            road->NewPage(1);
        else
            road->LoadPage("1002", "", 0, false);
        const qint32 no = road->nCurNo;
        const QString before = fixture::storedText(no);
        host->title = "題";
        host->type("\n一度目は失敗する保存");
        TestSupport::writeFile(WordCopy::PathToWrite(no), "the editor's copy ahead of the save");
        const auto fails = [step](const QString& s) { return s.startsWith(step, Qt::CaseInsensitive); };
        FailStep::failAt = fails;
        Prompt::Script::Clear();
        QVERIFY(!road->SavePage());
        FailStep::failAt = nullptr;
        QCOMPARE(Prompt::Script::Last().text, QString("文書No:%1 を保存できませんでした").arg(no));
        QVERIFY(host->changed);
        QCOMPARE(fixture::storedText(no), before);
        QCOMPARE(road->bNewPage(), newPage);
        QVERIFY(!zSvr::inst().bInTran());
        QVERIFY(!QFileInfo::exists(WordCopy::PathToWrite(no)));
        QVERIFY(!gBusy);
        QVERIFY(road->SavePage());
        QCOMPARE(road->nCurNo, no);
        QVERIFY(fixture::storedText(no).contains("一度目は失敗する保存"));
        QVERIFY(!host->changed);
    }

    // Two writers of one page in the same second, as two windows or two copies
    // of the program save it: a save never writes over the other's without the
    // question, whether the other saved after this load or between this save's
    // check and its write, also when the other's save starts the count again at
    // its limit; はい to the question the race itself raises writes at once.
    void twoWritersNeverLoseASave_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("count"); // the page's count before this window loads it
        QTest::addColumn<int>("answer"); // to the first question
        const char* race = "between the check and the write";
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* writer : {"window", "program"}) {
                for (const char* moment : {"after the load", race})
                    QTest::addRow("%s, another %s, %s", engine, writer, moment)
                        << engine << writer << moment << "" << int(Prompt::No);
                QTest::addRow("%s, another %s, %s, はい", engine, writer, race)
                    << engine << writer << race << "" << int(Prompt::Yes);
            }
            // this window's save reaches the limit; the other's starts again at 1
            for (const char* moment : {"after the load", race})
                QTest::addRow("%s, another window, %s, at the limit", engine, moment)
                    << engine << "window" << moment << "2147483646" << int(Prompt::No);
        }
    }
    void twoWritersNeverLoseASave()
    {
        QFETCH(QString, engine);
        QFETCH(QString, writer);
        QFETCH(QString, moment);
        QFETCH(QString, count);
        QFETCH(int, answer);
        if (engine == "postgres") {
            QVERIFY2(openServerCopy() || m_pg.state() == PgTestServer::Missing, qPrintable(m_pg.log()));
            if (!m_pg.up())
                QSKIP("PostgreSQL is not installed");
        }
        if (!count.isEmpty())
            QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set inRev=" + count + " Where noDoc=1002"));
        road->LoadPage("1002", "", 0, false);
        host->type("\n最初の保存");
        QVERIFY(road->SavePage());
        host->type("\nこちらの行");
        // The other writer saves in the same second, as its page road saves.
        FakeHost otherHost;
        PageRoad otherRoad(otherHost);
        otherHost.road = &otherRoad;
        otherRoad.fnNow = [this] { return clock; };
        zSvr program;
        const auto otherSaves = [&] {
            if (writer == "window") {
                otherRoad.LoadPage("1002", "", 0, false);
                otherHost.type("\n他の保存");
                QVERIFY(otherRoad.SavePage());
                return;
            }
            QVERIFY(program.D_StDcDb(zSvr::inst().sPath()));
            QVERIFY(TestSupport::plantPages(
                program, "Update msDoc Set txDoc=?, dyUdt=?, inRev=Coalesce(inRev, 0)+1 Where noDoc=1002",
                {"他の保存", clock}));
            program.D_Close();
        };
        if (moment == "after the load") {
            otherSaves();
        } else {
            FailStep::failAt = [&](const QString& step) {
                if (step == "save-write") {
                    FailStep::failAt = nullptr;
                    otherSaves();
                }
                return false;
            };
        }
        Prompt::Script::Clear();
        Prompt::Script::Answer(answer);
        QCOMPARE(road->SavePage(), answer == Prompt::Yes);
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("文書No:1002 は読み込んだ後に他の画面かPCで更新されています\n上書きして良いですか"));
        if (answer == Prompt::No) {
            QVERIFY(fixture::storedText(1002).contains("他の保存"));
            QVERIFY(host->changed);
            // Yes writes this page's text over the other's, once.
            Prompt::Script::Clear();
            Prompt::Script::Answer(Prompt::Yes);
            QVERIFY(road->SavePage());
            QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        }
        QVERIFY(fixture::storedText(1002).contains("こちらの行"));
        QVERIFY(!host->changed);
    }

    // The server restarts under the window. The command that meets the lost
    // connection fails: the loss is told once, the status line says what
    // failed, and an edited page stays edited and current. The next command
    // connects again: the load and the save go through, nothing lost.
    void serverRestartUnderTheWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("save") << "save";
        QTest::newRow("load") << "load";
        QTest::newRow("leave an edited page") << "leave";
    }
    void serverRestartUnderTheWindow()
    {
        QFETCH(QString, command);
        QVERIFY2(openServerCopy() || m_pg.state() == PgTestServer::Missing, qPrintable(m_pg.log()));
        if (!m_pg.up())
            QSKIP("PostgreSQL is not installed");
        zSvr& db = zSvr::inst();
        QVERIFY(TestSupport::plantPages(
            db,
            "Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, dyUdt) Select 1003, '次', txDoc, obDoc, dyUdt "
            "From msDoc Where noDoc=1002"));
        road->LoadPage("1002", "", 0, false);
        QCOMPARE(road->nCurNo, 1002);
        const bool edited = command != "load";
        if (edited)
            host->type("\n再起動の前の編集");
        QVERIFY2(m_pg.restart(), qPrintable(m_pg.log()));
        Prompt::Script::Clear();
        host->msgs.clear();
        const auto run = [&] {
            if (command == "leave")
                Prompt::Script::Answer(Prompt::Yes); // to the save question
            if (command == "save")
                return road->SavePage();
            road->LoadPage("1003", "", 0, false);
            return road->nCurNo == 1003;
        };
        QVERIFY(!run());
        const QList<Prompt::Asked> asked = Prompt::Script::AskedAll();
        QCOMPARE(asked.size(), command == "leave" ? 2 : 1);
        QVERIFY2(asked.last().text.startsWith("ﾃﾞｰﾀｰﾍﾞｰｽｻｰﾊﾞｰとの接続でｴﾗｰが発生しました。"),
                 qPrintable(asked.last().text));
        QCOMPARE(host->msgs.value(host->msgs.size() - 1),
                 edited ? QString("文書No:1002 を保存できませんでした") : QString("文書No:1003 を読めませんでした"));
        QCOMPARE(host->changed, edited);
        QCOMPARE(road->nCurNo, edited ? 1002 : 0);
        QVERIFY(db.bLost());
        // The command is over and the window back at its events; the next one.
        QCoreApplication::processEvents();
        Prompt::Script::Clear();
        QVERIFY(run());
        QVERIFY(!db.bLost());
        if (command == "leave")
            QCOMPARE(Prompt::Script::AskedAll().size(), 1); // the save question alone
        else
            QVERIFY(Prompt::Script::AskedAll().isEmpty());
        if (edited)
            QVERIFY(fixture::storedText(1002).contains("再起動の前の編集"));
        if (command != "save") {
            QCOMPARE(road->nCurNo, 1003);
            QCOMPARE(host->title, QString("次"));
        }
        QVERIFY(!host->changed);
    }

    // A window holds page 1002 with an edit while an import replaces it with
    // the source's top page (another page, whatever its date): the window's
    // save asks. A source page of the same date as the one held leaves only
    // the save count to tell the versions apart.
    void importReplacingTheHeldPageIsAskedAbout_data()
    {
        QTest::addColumn<int>("days"); // the source page's date against the held one's
        QTest::newRow("older") << -1;
        QTest::newRow("same date") << 0;
        QTest::newRow("newer") << 1;
    }
    void importReplacingTheHeldPageIsAskedAbout()
    {
        QFETCH(int, days);
        zSvr& here = zSvr::inst();
        road->LoadPage("1002", "", 0, false);
        host->type("\nこちらの行");
        const QDateTime held = zSvr::vDate(here.R_Val("Select dyUdt From msDoc Where noDoc=1002"));
        QVERIFY(held.isValid());
        const QString src = gUsrFd + "Dbs/source.txdb";
        QVERIFY(zDbSchema::CreateFile(src));
        {
            zSvr s;
            QVERIFY(s.D_StDcDb(src));
            ptext::TxEngine e;
            e.setSelText("取り込んだ版");
            QVERIFY(TestSupport::plantPages(s,
                                            "Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, saTgs, dyUdt, wkRnd) "
                                            "Values (1, '取込', '取り込んだ版', ?, '.', ?, 4242)",
                                            {e.save(ptext::FmtDoc), held.addDays(days)}));
            QVERIFY(s.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (0, 1, 1, '取込')"));
        }
        DbImport imp;
        imp.nParent = here.R_Val("Select noLfP From tbTree Where noLfC=1002 And boLnk=0").toInt();
        imp.nTarget = 1002;
        imp.sCaption = fixture::storedTitle(1002);
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Ok);
        QVERIFY2(imp.Run(src), qPrintable(imp.sMsg + Prompt::Script::Last().text));
        QCOMPARE(fixture::storedText(1002), QString("取り込んだ版"));
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        QVERIFY(!road->SavePage());
        QCOMPARE(Prompt::Script::Last().text,
                 QString("文書No:1002 は読み込んだ後に他の画面かPCで更新されています\n上書きして良いですか"));
        QCOMPARE(fixture::storedText(1002), QString("取り込んだ版"));
        QVERIFY(host->changed);
    }

    // A crafted or damaged save count (at the integer limit, not an integer)
    // cannot be stepped: the save starts it again, without a question.
    void countThatCannotBeSteppedIsSaved_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("count");
        for (const char* engine : {"sqlite", "postgres"})
            QTest::addRow("%s, at the limit", engine) << engine << "2147483647";
        QTest::addRow("sqlite, beyond the limit") << "sqlite"
                                                  << "9223372036854775807";
        QTest::addRow("sqlite, text") << "sqlite"
                                      << "'zz'";
        QTest::addRow("sqlite, a fraction") << "sqlite"
                                            << "2.5";
    }
    void countThatCannotBeSteppedIsSaved()
    {
        QFETCH(QString, engine);
        QFETCH(QString, count);
        if (engine == "postgres") {
            QVERIFY2(openServerCopy() || m_pg.state() == PgTestServer::Missing, qPrintable(m_pg.log()));
            if (!m_pg.up())
                QSKIP("PostgreSQL is not installed");
        }
        {
            zSvr program;
            QVERIFY(program.D_StDcDb(zSvr::inst().sPath()));
            QVERIFY(TestSupport::plantPages(program, "Update msDoc Set inRev=" + count + " Where noDoc=1002"));
        }
        road->LoadPage("1002", "", 0, false);
        host->type("\n数えられない版");
        Prompt::Script::Clear();
        for (int i = 0; i < 3; ++i)
            Prompt::Script::Answer(Prompt::Yes);
        QVERIFY(road->SavePage());
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
        QVERIFY(fixture::storedText(1002).contains("数えられない版"));
        QCOMPARE(zSvr::inst().R_Val("Select inRev From msDoc Where noDoc=1002").toLongLong(), 1);
        // The next save of this window steps on from there.
        host->type("\n次の保存");
        QVERIFY(road->SavePage());
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
        QCOMPARE(zSvr::inst().R_Val("Select inRev From msDoc Where noDoc=1002").toLongLong(), 2);
    }

    // Opening another page while a new page is pending (from the search or
    // recent list, a tag or a link) gives the pending placement up: the next
    // save stores no placement for the other page.
    void openingAnotherPageDropsThePendingNewPage_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("search list") << 1;
        QTest::newRow("tag") << 2;
        QTest::newRow("no page") << 3;
    }
    void openingAnotherPageDropsThePendingNewPage()
    {
        QFETCH(int, how);
        road->LoadPage("1002", "", 0, false);
        road->NewPage(1);
        QVERIFY(road->bNewPage());
        host->log.clear();
        if (how == 1)
            road->SetDoc("1001", "ようこそ", 2, false);
        else if (how == 2)
            road->ClckLink("TG", "ようこそ", "1001");
        else
            road->LoadPage("", "", 0, false);
        QVERIFY(host->log.contains("dropnew"));
        QVERIFY(!road->bNewPage());
        QCOMPARE(road->nCurNo, how == 3 ? 0 : 1001);
    }

    void insertOtherPage()
    {
        road->LoadPage("1002", "", 0, false);
        host->picks = {{"1007", "二月一日"}};
        road->InsOtherPage();
        QVERIFY(host->log.contains("pick  他ﾍﾟｰｼﾞを挿入"));
        QVERIFY(host->eng.plainText().contains("見本のデータベースを作りました"));
    }

    // The warning names the pages that tag this one and its children; Cancel
    // keeps the unsaved changes marked.
    void deleteWarnsAndKeepsChangesOnCancel()
    {
        road->LoadPage("1002", "", 0, false);
        host->selKey = "N2-1002";
        host->type("x");
        Prompt::Script::Answer(Prompt::Cancel);
        road->DelPage();
        QCOMPARE(Prompt::Script::Last().text,
                 QString("現在のﾍﾟｰｼﾞは \"ようこそ\"  から参照されています\n"
                         "現在のﾍﾟｰｼﾞから \"ページの編集\" \"画像\" \"タグとリンク\"  へNavigate されています\n"
                         "\n現在のﾍﾟｰｼﾞを削除して良いですか"));
        QVERIFY(host->changed);
        host->selKey = "N9-1012";
        Prompt::Script::Answer(Prompt::Ok);
        road->DelPage();
        QCOMPARE(Prompt::Script::Last().text, QString("\n現在のﾍﾟｰｼﾞを削除して良いですか"));
        // A list of the older "parent_page" form names the page as well; a
        // longer number that ends the same does not.
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set saTgs='.1001_1012.' Where noDoc=1003"));
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set saTgs='.21012.' Where noDoc=1004"));
        host->selKey = "N9-1012";
        Prompt::Script::Answer(Prompt::Cancel);
        road->DelPage();
        QVERIFY(
            Prompt::Script::Last().text.startsWith("現在のﾍﾟｰｼﾞは \"" + fixture::storedTitle(1003) + "\"  から参照"));
        QVERIFY(!host->changed);
    }

    void refreshAfterRemoval()
    {
        road->LoadPage("1002", "", 0, false);
        host->selKey.clear();
        road->RefreshPage();
        QCOMPARE(Prompt::Script::Last().text, QString("現在のﾍﾟｰｼﾞは削除されています"));
        QVERIFY(host->log.contains("act 20"));
        QCOMPARE(road->nCurNo, 0);
    }

    void clickedTags_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("page");
        QTest::newRow("page") << "1005" << 1005;
        QTest::newRow("parent and page") << "1001_1007" << 1007;
        QTest::newRow("not a number") << "1005 Or 1=1" << 1002;
        QTest::newRow("path") << "../../etc/passwd" << 1002;
    }
    void clickedTags()
    {
        QFETCH(QString, target);
        QFETCH(int, page);
        road->LoadPage("1002", "", 0, false);
        road->ClckLink("TG", "cap", target);
        QCOMPARE(road->nCurNo, page);
    }

    void linkSafety_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("safe");
        const QString file = TestSupport::writeFile(QDir::tempPath() + "/mivory-link-test.txt", "x");
        QTest::newRow("https") << "https://example.org/a" << true;
        QTest::newRow("mailto") << "mailto:a@example.org" << true;
        QTest::newRow("file") << file << true;
        QTest::newRow("file url") << QUrl::fromLocalFile(file).toString() << true;
        QTest::newRow("program") << "/bin/sh" << false;
        QTest::newRow("missing file") << "/nonexistent/x.txt" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "x.txt" << false;
    }
    void linkSafety()
    {
        QFETCH(QString, link);
        QFETCH(bool, safe);
        QCOMPARE(PageRoad::bSafeLink(link), safe);
    }

    void unsafeLinkAsksFirst()
    {
        Prompt::Script::Answer(Prompt::No);
        road->ClckLink("LK", "cap", "/bin/sh");
        QCOMPARE(Prompt::Script::Last().text, QString("次のﾘﾝｸを開きます\n/bin/sh\nよろしいですか"));
    }

    void headData()
    {
        zSvr& s = zSvr::inst();
        QVERIFY(s.D_ExeSq("Insert Into tbHtm (noDoc, szTtl, szDsc, boNnx) Values (1002, 'T2', 'D2', 1)"));
        road->LoadPage("1004", "", 0, false);
        PageRoad::Head h = road->HeadData();
        QCOMPARE(h.sTT, QString("T2"));
        QCOMPARE(h.sDs, QString("D2"));
        QCOMPARE(h.yNn, 1);
        // A loop of placements without rows ends; the caption after "|" and the site title.
        QVERIFY(s.D_ExeSq("Delete From tbHtm"));
        QVERIFY(s.D_ExeSq("Update tbTree Set noLfP=1004 Where noLfC=1002"));
        QVERIFY(s.D_ExeSq("Update tbTree Set szDoc='Menu|Real title' Where noLfC=1004"));
        road->sSiteTtl = "Site";
        h = road->HeadData();
        QCOMPARE(h.sTT, QString("Site | Real title"));
    }

    void autoSave_data()
    {
        QTest::addColumn<int>("secs");
        QTest::addColumn<bool>("saved");
        QTest::newRow("5:30") << 330 << true;
        QTest::newRow("exactly 5:00") << 300 << false;
        QTest::newRow("1:02:00") << 3720 << true;
    }
    void autoSave()
    {
        QFETCH(int, secs);
        QFETCH(bool, saved);
        road->iAutoSave = 5;
        road->LoadPage("1002", "", 0, false);
        clock = clock.addSecs(secs);
        host->type("\n自動保存");
        road->EdtCng();
        QCOMPARE(fixture::storedText(1002).contains("自動保存"), saved);
    }

    void autoSaveSkipsNewPage()
    {
        road->iAutoSave = 1;
        road->LoadPage("1002", "", 0, false);
        road->NewPage(1);
        road->ChkAutoSave(true);
        clock = clock.addSecs(600);
        host->type("new text\n");
        road->EdtCng();
        QCOMPARE(zSvr::inst().R_Val("Select Count(*) From msDoc Where noDoc=1013", 0).toInt(), 0);
    }

    // Another program saves the page in the same second as this one wrote its
    // Word copy: the copy holds the version before, is not read, and this
    // window's next save keeps the other program's text.
    void copyOfAnEarlierVersionIsNotRead_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres") << "postgres";
    }
    void copyOfAnEarlierVersionIsNotRead()
    {
        QFETCH(QString, engine);
        if (engine == "postgres") {
            QVERIFY2(openServerCopy() || m_pg.state() == PgTestServer::Missing, qPrintable(m_pg.log()));
            if (!m_pg.up())
                QSKIP("PostgreSQL is not installed");
        }
        road->bDocCash = true;
        road->LoadPage("1002", "", 0, false);
        const QString copy = WordCopy::Path(1002);
        QVERIFY(QFile::exists(copy));
        QDateTime same = QFileInfo(copy).lastModified();
        same = same.addMSecs(-same.time().msec());
        {
            ptext::TxEngine theirs;
            theirs.setSelText("他のPCの保存");
            zSvr program;
            QVERIFY(program.D_StDcDb(zSvr::inst().sPath()));
            QVERIFY(TestSupport::plantPages(program,
                                            "Update msDoc Set txDoc=?, obDoc=?, dyUdt=?, inRev=Coalesce(inRev, 0)+1 "
                                            "Where noDoc=1002",
                                            {theirs.plainText(), theirs.save(ptext::FmtDoc), same}));
        }
        road->LoadPage("", "", 0, false);
        host->log.clear();
        road->LoadPage("1002", "", 0, false);
        QVERIFY2(!host->log.contains("file " + copy), qPrintable(host->log.join(", ")));
        QVERIFY(host->eng.plainText().contains("他のPCの保存"));
        host->type("\nこちらの行");
        Prompt::Script::Clear();
        QVERIFY(road->SavePage());
        QCOMPARE(Prompt::Script::AskedAll().size(), 0);
        QVERIFY(fixture::storedText(1002).contains("他のPCの保存"));
        QVERIFY(fixture::storedText(1002).contains("こちらの行"));
    }

    // The Word copy is read only when it belongs to this database and page and
    // is not older than the row.
    void wordCopyCache()
    {
        road->bDocCash = true;
        road->LoadPage("1002", "", 0, false);
        const QString copy = WordCopy::Path(1002);
        QVERIFY(QFile::exists(copy));
        QCOMPARE(copy, gUsrFd + "Dbs/demo_doc/1002.docx");
        QString t;
        QVERIFY(WordCopy::Usable(1002, t));
        QCOMPARE(t, QString("使い方"));
        // A row saved one second after the copy: not used.
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime when = QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set dyUdt=? Where noDoc=1002", {when}));
        QVERIFY(WordCopy::Usable(1002, t));
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set dyUdt=? Where noDoc=1002", {when.addSecs(1)}));
        QVERIFY(!WordCopy::Usable(1002, t));
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set dyUdt=? Where noDoc=1002", {when}));
        // Another database of the same name elsewhere does not read this copy.
        zSvr::inst().D_Close();
        const QString other = gUsrFd + "other/demo.txdb";
        QDir().mkpath(gUsrFd + "other");
        QVERIFY(QFile::copy(db, other));
        QVERIFY(zSvr::inst().D_StDcDb(other));
        QVERIFY(!WordCopy::Usable(1002, t));
        // Nor does another page under the same number.
        zSvr::inst().D_Close();
        QVERIFY(zSvr::inst().D_StDcDb(db));
        QVERIFY(WordCopy::Usable(1002, t));
        QVERIFY(TestSupport::plantPages(zSvr::inst(), "Update msDoc Set wkRnd=wkRnd+1 Where noDoc=1002"));
        QVERIFY(!WordCopy::Usable(1002, t));
    }
};

QTEST_MAIN(TestPageRoad)
#include "test_pageroad.moc"
