// The tree's reads on a PostgreSQL server: the search on its own thread and
// connection, and a folder read a batch at a time (rows without an order
// value come last there).
#include "DbFixture.h"
#include "tests/core/PgTestServer.h"
#include "OtherWriter.h"
#include "TestSupport.h"
#include "TreeFixture.h"

#include "core/shared/Globals.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "platform/base/Prompt.h"
#include "tree/TreeBatch.h"
#include "tree/TreeDb.h"
#include "tree/TreeSearch.h"

#include <QScopeGuard>
#include <functional>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace TreeFixture;

class TestTrServer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    PgTestServer m_pg;

    // The pages a search hands on, in the order it hands them; count is what
    // its end reports, and read whether it could read the search to its end.
    void searchHits(const QString& text, QList<qint32>& got, int& count, bool* read = nullptr)
    {
        TreeSearch s;
        connect(&s, &TreeSearch::rows, this, [&](const QList<uTrXPageRows::Row>& b) {
            for (const uTrXPageRows::Row& r : b)
                got << r.no;
        });
        QSignalSpy done(&s, &TreeSearch::finished);
        QVERIFY(s.start(text));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, TestSupport::kEventBoundMs);
        count = done.first().first().toInt();
        if (read)
            *read = done.first().value(1).toBool();
    }

    struct WordCase {
        const char* word;
        bool served; // the letter index narrows its first word
        int hits;
    };
    // Each word's search hands on the pages of the plain scan, as many as the case says.
    void keepsThePlainHits(const QList<WordCase>& cases)
    {
        for (const WordCase& c : cases) {
            const QString text = QString::fromUtf8(c.word);
            QVariantList b;
            QVERIFY2(zDbSchema::GramCondition(db(), text.split(' ').first(), b).isEmpty() != c.served, c.word);
            QList<qint32> got;
            int count = -1;
            searchHits(text, got, count);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(got == plainScan(text) && got.size() == c.hits, c.word);
        }
    }

    // The pages of one ordered case-blind Like scan on the window's connection.
    static QList<qint32> plainScan(const QString& text)
    {
        QStringList likes;
        QVariantList binds;
        for (const QString& w : text.split(' ', Qt::SkipEmptyParts)) {
            likes << "txDoc Like ? Escape '\\'";
            binds << QString('%' + zSvr::T_LikeEsc(w) + '%');
        }
        const QString sql = "Select noDoc From msDoc" + (likes.isEmpty() ? QString() : " Where " + likes.join(" And "))
            + " Order By szDoc, noDoc";
        QList<qint32> scan;
        for (const QVariantList& r : db().R_Ary(sql, zBinds(binds)).rows)
            scan << r.value(0).toInt();
        return scan;
    }

    // Plants pages 0 to count - 1 in one transaction, a hundred rows a
    // statement, row(i) giving the number, title and text of page i.
    static bool plantMany(int count, const std::function<QVariantList(int)>& row)
    {
        if (!db().D_Tran(0))
            return false;
        bool ok = true;
        for (int k = 0; ok && k < count; k += 100) {
            QStringList values;
            QVariantList binds;
            for (int i = k; i < qMin(k + 100, count); ++i) {
                values << "(?, ?, ?)";
                binds += row(i);
            }
            ok = TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values " + values.join(','),
                                         binds);
        }
        return db().D_Tran(ok ? 1 : 2) && ok;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
        m_pg.start();
        QVERIFY2(m_pg.state() != PgTestServer::Failed, qPrintable(m_pg.log()));
        if (!m_pg.up())
            QSKIP("PostgreSQL is not installed");
        QVERIFY2(m_pg.admin("CREATE DATABASE mvt"), qPrintable(m_pg.log()));
        QVERIFY2(db().D_StDcDb(m_pg.writeUdl(m_home->filePath("main.udl"), "mvt")), qPrintable(db().sErr()));
        QVERIFY(db().D_Tran(0));
        const QList<QVariant> srts{5, QVariant(), 5, 1, QVariant(), 3, 1};
        for (int i = 0; i < srts.size(); ++i) {
            const int no = 1010 + (i * 5) % 7;
            QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {no, QString("頁%1").arg(7 - i), i % 2 ? "東京の夜景" : "it's 京都 100%"}));
            QVERIFY(db().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo)"
                                  " Values (1, ?, ?, 'x', 0, 0, 0)",
                                  {no, srts[i]}));
        }
        QVERIFY(db().D_Tran(1));
    }
    void cleanupTestCase()
    {
        db().D_Close();
        m_pg.stop();
    }

    void searchOnItsOwnConnection_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* t : {"東京", "京", "it's", "100%", "夜景 東京", "zzz", " "})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void searchOnItsOwnConnection()
    {
        QFETCH(QString, text);
        QList<qint32> got;
        int count = -1;
        searchHits(text, got, count);
        if (QTest::currentTestFailed())
            return;
        const QList<qint32> scan = plainScan(text);
        QCOMPARE(got, scan);
        QCOMPARE(count, scan.size());
    }

    // The window leaves its server database: the search's kept connection to
    // it closes with the window's, and the server keeps no session of the
    // program's (the reader's idle end would come only a minute later).
    void readerClosesWithTheDatabase()
    {
        QList<qint32> got;
        int count = -1;
        searchHits("東京", got, count);
        QVERIFY(!got.isEmpty());
        const QString udl = db().sPath();
        const auto reopen = qScopeGuard([&] { db().D_StDcDb(udl); });
        db().D_Close();
        QCOMPARE(QSqlDatabase::connectionNames().filter("mivory_db_"), QStringList());
        const QStringList left = m_pg.leftBackends();
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }

    // On the server too the hits read a batch at a time keep the order of one
    // ordered read (untitled pages last there), across titles many pages share.
    void manyHitsKeepTheOrderOfOneRead()
    {
        QVERIFY(db().D_Tran(0));
        // more pages than a word few pages hold, read whole at once; a rare
        // word on some of them (titled and not), and a word none holds; words
        // on more pages than a screen, none among the first titles: one on
        // the pages whose titles sort last and the untitled ones, one on the
        // untitled ones alone
        for (int i = 0; i < 2100; ++i) {
            QString text = i % 97 ? "多数 many" : "多数 many 稀少 rare";
            if (i % 7 == 0)
                text += " 無題 後半";
            else if (i % 3 == 2)
                text += " 後半";
            QVERIFY(
                TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                        {5000 - i, i % 7 ? QVariant(QString("共通%1").arg(i % 3)) : QVariant(), text}));
        }
        QVERIFY(db().D_Tran(1));
        for (const char* w : {"many", "多数", "稀少", "rare", "存在しない語", "", "後半", "無題"}) {
            QList<qint32> got;
            int count = -1;
            searchHits(QString::fromUtf8(w), got, count);
            if (QTest::currentTestFailed())
                return;
            QList<qint32> whole;
            for (const QVariantList& r : db().R_Ary("Select noDoc From msDoc Where txDoc Like ? Order By szDoc, noDoc",
                                                    {QString("%" + QString::fromUtf8(w) + "%")})
                                             .rows)
                whole << r.value(0).toInt();
            QCOMPARE(got, whole);
        }
        QVERIFY(TestSupport::plantPages(db(), "Delete From msDoc Where noDoc > 2800 And noDoc <= 5000"));
    }

    // Words the trigram index serves on more pages than the server reads
    // whole, none of them among the first titles, keep the plain scan's pages
    // and order: in another case than typed, digits (tried as they stand),
    // and two words together.
    void trigramWordsOnManyLatePagesKeepThePlainHits()
    {
        const auto drop = qScopeGuard(
            [] { TestSupport::plantPages(db(), "Delete From msDoc Where noDoc Between 100000 And 109999"); });
        QVERIFY(plantMany(8300, [](int k) {
            return QVariantList{100000 + k, QString("龠%1").arg(k % 70), k % 3 ? "本文 ZZten 7890" : "zztEN7890"};
        }));
        keepsThePlainHits({{"zzten", false, 8300}, {"7890", false, 8300}, {"Zten 789", false, 8300}});
    }

    // Words the trigram index serves on the pages whose titles sort last,
    // among many pages whose numbers lie far apart, untitled ones among them:
    // the first screen read a stretch of titles at a time (the pages a
    // sample foretells) keeps the plain scan's pages and order, the ASCII
    // letters typed in another case than the pages hold them. Eight words on
    // 7,500 late pages (a page in eight each), and one on a short run of
    // titles, a page after it and every untitled page, laid where the sample
    // finds it: its first screen is read from three stretches, the last one
    // the untitled pages.
    void trigramWordsOnLateTitlesKeepThePlainHits()
    {
        const auto drop = qScopeGuard([] {
            TestSupport::plantPages(db(),
                                    "Delete From msDoc Where noDoc Between 1020 And 160000 And txDoc Like '%前後%'");
        });
        const auto text = [](int i) {
            if (i < 3000)
                return QString("前後");
            const QStringList forms{"QX%1", "qx%1", "Qx%1"};
            QString t = "前後 " + forms[i % 3].arg(QChar('a' + i % 8));
            if (i % 50 == 49 || (i >= 9850 && i <= 9880) || i == 10269)
                t += " QyZ";
            return t;
        };
        QVERIFY(plantMany(10500, [&](int i) {
            return QVariantList{1020 + 14 * i,
                                i % 50 == 49 ? QVariant() : QVariant(QString("題%1").arg(i, 5, 10, QChar('0'))),
                                text(i)};
        }));
        // 938 pages each of the first four words, 937 each of the others; 150
        // untitled pages and 32 titled ones
        QList<WordCase> cases{{"qYz", false, 182}};
        const char* const words[] = {"qXa", "QXb", "qxc", "Qxd", "qXe", "qxF", "QXg", "qxh"};
        for (int j = 0; j < 8; ++j)
            cases.append({words[j], false, j < 4 ? 938 : 937});
        keepsThePlainHits(cases);
    }

    // Page numbers farther apart than an integer reaches: the sample of the
    // pages spread over them does not fail the search of a word past the
    // first titles.
    void pageNumbersFarApartKeepThePlainHits()
    {
        const auto drop =
            qScopeGuard([] { TestSupport::plantPages(db(), "Delete From msDoc Where txDoc Like '%遠近%'"); });
        QVERIFY(plantMany(372, [](int i) {
            const int no = i == 0 ? -2000000000 : i == 371 ? 2000000000 : 300000 + i;
            return QVariantList{no, QString("遠%1").arg(i, 3, 10, QChar('0')), i < 300 ? "遠近" : "遠近 Zqk"};
        }));
        keepsThePlainHits({{"zqK", false, 72}});
    }

    // Where the trigram index leaves Japanese letters out (the test server's
    // LC_CTYPE is C), the letter index narrows the search for a Japanese or
    // mixed word, or one of one or two letters, and the hits stay those of the
    // plain scan: pairs from either letter, ASCII runs inside the word or cut by
    // its ends, ASCII letters in another case, letters beyond the BMP, a page
    // holding every pair of the word but not the word, a word that stands last
    // on its page, a page saved after the index was made, and words that share
    // their trigrams with others.
    void letterIndexKeepsThePlainHits()
    {
        QVERIFY(db().R_Val("Select to_regclass('ixdocgrams') Is Not Null", false).toBool());
        const QList<QVariantList> pages = {
            {7001, "b", "東京タワー と HE東京"}, {7002, "a", "東京12タワー"}, {7003, QVariant(), "東京 京都 tower12"},
            {7004, "c", "𠮷野家の夜景"},         {7005, "a", "he東京 です"},  {7006, "d", "ほか"}};
        // words that share their trigrams with others: numbers in a run, a
        // common ending, half-width kana, letters cut by a sign
        const QList<QVariantList> sharing = {{7007, "e", "70111 欀り扱い ﾃﾞｰﾀ e-klw"},
                                             {7008, "f", "701123 杣り扱い ﾃﾞｱﾀ d'qnx"}};
        const auto drop =
            qScopeGuard([] { TestSupport::plantPages(db(), "Delete From msDoc Where noDoc Between 7001 And 7008"); });
        for (const QVariantList& p : pages + sharing)
            QVERIFY(
                TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)", zBinds(p)));
        QVERIFY(TestSupport::plantPages(db(), "Update msDoc Set txDoc = ? Where noDoc = ?", {"ここに新しい語", 7006}));
        const QList<WordCase> cases = {
            {"東京タワー", true, 1}, {"京タワ", true, 1},     {"京12タワ", true, 1},    {"2タワ", true, 1},
            {"He東京", true, 2},     {"𠮷野家", true, 1},     {"東京都", true, 0},      {"存在しない語", true, 0},
            {"新しい語", true, 1},   {"夜景", true, 4},       {"タワー 東京", true, 2}, {"tower12", false, 1},
            {"京", true, 11},        {"hello東京", false, 0}, {"家", true, 1},          {"ko", true, 0},
            {"E東", true, 2},        {"%", true, 4},          {"語", true, 1},          {"ワー", true, 2},
            {"ほ", true, 0},
        };
        keepsThePlainHits(cases);
        keepsThePlainHits({{"70111", false, 1},
                           {"701", false, 2},
                           {"り扱い", true, 2},
                           {"欀り扱い", true, 1},
                           {"ﾃﾞｰﾀ", true, 1},
                           {"ﾃﾞ", true, 2},
                           {"E-KLW", false, 1},
                           {"d'qnx", false, 1}});
    }

    // A letter index whose build was cut off (the server keeps it, invalid)
    // offers no condition, and the search still gives the plain scan's hits;
    // the next opening finds it cut off, drops it and builds it again.
    void cutOffLetterIndexIsBuiltAgain()
    {
        const QString valid = "Select indisvalid From pg_index Where indexrelid = to_regclass('ixdocgrams')";
        const auto mend = qScopeGuard([] {
            db().D_ExeSq("Reindex Index ixDocGrams");
            db().forgetMemo();
        });
        QVERIFY2(m_pg.admin("Update pg_index Set indisvalid = false Where indexrelid = 'ixdocgrams'::regclass", "mvt"),
                 qPrintable(m_pg.log()));
        db().forgetMemo();
        QVariantList b;
        QVERIFY(zDbSchema::GramCondition(db(), "夜景", b).isEmpty());
        QList<qint32> got;
        int count = -1;
        searchHits("夜景", got, count);
        QVERIFY(!got.isEmpty());
        QCOMPARE(got, plainScan("夜景"));
        const QList<zDbSchema::LateIndex> late = zDbSchema::LateIndexes(db());
        QCOMPARE(late.size(), 1);
        QCOMPARE(late.first().name, QString("ixdocgrams"));
        QVERIFY(late.first().cutOff);
        QVERIFY2(zDbSchema::BuildLate(db(), late.first(), true), qPrintable(db().sErr()));
        QVERIFY(db().R_Val(valid, false).toBool());
        QVERIFY(zDbSchema::LateIndexes(db()).isEmpty());
        db().forgetMemo();
        QVERIFY(!zDbSchema::GramCondition(db(), "夜景", b).isEmpty());
    }

    // In a database whose LC_CTYPE takes every letter, the trigram index
    // serves words of three letters and the letter index shorter ones, on
    // more pages than the first titles a search tries: the hits stay those of
    // the plain scan, letters beyond ASCII in another case included.
    void utf8DatabaseKeepsThePlainHits()
    {
        QVERIFY2(m_pg.admin("CREATE DATABASE mvtutf TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'"),
                 qPrintable(m_pg.log()));
        const QString main = db().sPath();
        const auto back = qScopeGuard([&] { db().D_StDcDb(main); });
        QVERIFY2(db().D_StDcDb(m_pg.writeUdl(m_home->filePath("utf.udl"), "mvtutf")), qPrintable(db().sErr()));
        QVERIFY(db().D_Tran(0));
        for (int i = 0; i < 600; ++i)
            QVERIFY(TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {i + 1, i % 7 ? QVariant(QString("題%1").arg(i % 11)) : QVariant(),
                                             i % 150 ? "晴れ abc" : "梅雨 ÄBC 鮭"}));
        QVERIFY(db().D_Tran(1));
        const QList<WordCase> cases = {
            {"梅雨", true, 4},   {"鮭", true, 4},   {"äbc", false, 4}, {"雨 Äb", true, 4},
            {"晴れ", true, 596}, {"ab", true, 596}, {"xq", true, 0},   {"梅雨晴れ", false, 0},
        };
        keepsThePlainHits(cases);
    }

    // Words that share their trigrams with others, as a real vocabulary's do,
    // on more pages than the first screen tries by their texts: numbers in a
    // run, a common ending, half-width kana, letters cut by a sign. Each finds
    // the plain scan's pages in its order, in a database whose trigrams leave
    // Japanese letters out and in one that takes them: on every page, thick
    // among the first titles and then only past the texts the first screen
    // tries, on the first and the last few titles, a few among the first
    // titles and more after them, and on a page in three or in fifteen.
    void wordsSharingTrigramsKeepThePlainHits_data()
    {
        QTest::addColumn<QString>("ctype");
        QTest::newRow("C") << "C";
        QTest::newRow("C.UTF-8") << "C.UTF-8";
    }
    void wordsSharingTrigramsKeepThePlainHits()
    {
        QFETCH(QString, ctype);
        const QString name = ctype == "C" ? "mvtshare" : "mvtshareutf";
        QVERIFY2(
            m_pg.admin(QString("CREATE DATABASE %1 TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE '%2'").arg(name, ctype)),
            qPrintable(m_pg.log()));
        const QString main = db().sPath();
        const auto back = qScopeGuard([&] { db().D_StDcDb(main); });
        QVERIFY2(db().D_StDcDb(m_pg.writeUdl(m_home->filePath(name + ".udl"), name)), qPrintable(db().sErr()));
        constexpr int kMany = 6000;
        // numbers of the run on the first ten titles, the last twenty, and a
        // page in eighty
        const auto text = [](int i) {
            QString t = SharingText(i);
            if (i < 10)
                t += " 70188";
            if (i >= kMany - 20)
                t += " 70177";
            if (i % 80 == 5)
                t += " 70166";
            return t;
        };
        QVERIFY(plantMany(kMany, [&](int i) {
            return QVariantList{
                40000 + i, i % 500 == 7 ? QVariant() : QVariant(QString("共%1").arg(i, 5, 10, QChar('0'))), text(i)};
        }));
        QVERIFY(db().D_ExeSq("Analyze msDoc"));
        const bool utf = ctype != "C";
        keepsThePlainHits({{"り扱い", !utf, kMany},
                           {"701", false, kMany},
                           {"e-klw", false, 1740},
                           {"e-klw 70199", false, 0},
                           {"70111", false, kMany / 15},
                           {"欀り扱い", !utf, kMany / 3},
                           {"ﾃﾞｱﾀ", !utf, kMany / 2},
                           {"ﾃﾞ", true, kMany},
                           {"d'qnx", false, kMany / 3},
                           {"e-klw d'qnx", false, 580},
                           {"70188", false, 10},
                           {"70177", false, 20},
                           {"70166", false, kMany / 80},
                           {"本文 701", true, kMany}});
    }

    // The second connection reads what the window's has committed and
    // refuses to write.
    void readerReadsOnly()
    {
        const zSvr::ReaderSource src = db().readerSource();
        int pages = -1;
        bool wrote = true;
        QThread* t = QThread::create([&] {
            zSvr r;
            if (!r.D_OpenReader(src))
                return;
            pages = r.R_Val("Select Count(*) From msDoc", -1).toInt();
            wrote = TestSupport::plantPages(r, "Delete From msDoc");
        });
        t->start();
        QVERIFY(t->wait(30000));
        delete t;
        QCOMPARE(pages, 7);
        QVERIFY(!wrote);
        QCOMPARE(db().R_Val("Select Count(*) From msDoc", -1).toInt(), 7);
    }

    void batchesGiveTheOrderOfTheWholeRead()
    {
        QList<qint32> whole;
        for (const QVariantList& r : db().R_Ary("Select noLfC From tbTree Where noLfP = 1 Order By inSrt, noLfC").rows)
            whole << r.value(0).toInt();
        QCOMPARE(whole.size(), 7);
        QCOMPARE(whole.mid(5), QList<qint32>({1015, 1016})); // no order value: last on the server
        for (int n : {1, 2, 3, 50}) {
            TreeDb::ChildReader r(1);
            QList<qint32> got;
            while (!r.done())
                for (const TreeDb::Child& c : r.next(n))
                    got << c.no;
            QCOMPARE(got, whole);
        }
    }

    // Two programs place pages under one page at once: no two children of the
    // page share an order number.
    void orderNumbersStayUniqueUnderAnotherWriter()
    {
        const int port = m_pg.port();
        OtherWriter other(
            "QPSQL",
            [port](QSqlDatabase& c) {
                c.setHostName("127.0.0.1");
                c.setPort(port);
                c.setUserName("postgres");
                c.setDatabaseName("mvt");
                return c.open();
            },
            1012, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(other.done() > 0, TestSupport::kEventBoundMs);
        for (int i = 0; i < 10; ++i)
            QVERIFY(TreeBatch::Place(TreeBatch::Kind::New, 1, 1012, {1010, 1011}, false).ok);
        QVERIFY(other.stop() > 0);
        QVERIFY(db().R_Ary("Select inSrt From tbTree Where noLfP = ? Group By inSrt Having Count(*) > 1", {1012})
                    .isEmpty());
        QCOMPARE(db().R_Val("Select Count(*) From tbTree Where noLfP = ? And szDoc <> 'other'", 0, {1012}).toInt(), 20);
        QVERIFY(db().D_ExeSq("Delete From tbTree Where noLfP = 1012"));
    }

    // The server restarts under the window: the next search finds its pages
    // or tells that it could not read them, never no hits as if no page held
    // the word; the loss is told once, and the search after it finds them.
    void searchAfterTheServerRestarts()
    {
        const QList<qint32> scan = plainScan("京");
        QVERIFY(!scan.isEmpty());
        QList<qint32> got;
        int count = -1;
        searchHits("京", got, count); // the kept reader's connection is open now
        QCOMPARE(got, scan);
        QVERIFY2(m_pg.restart(), qPrintable(m_pg.log()));
        Prompt::Script::Clear();
        for (const bool first : {true, false}) {
            got.clear();
            bool read = false;
            searchHits("京", got, count, &read);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(read || first, "the search after the one that met the loss reads");
            if (read) {
                QCOMPARE(got, scan);
                QCOMPARE(count, scan.size());
            }
        }
        QVERIFY(Prompt::Script::AskedAll().size() <= 1);
        QCOMPARE(plainScan("京"), scan); // the window's own connection is made again too
        QVERIFY(!db().bLost());
    }
};

QTEST_MAIN(TestTrServer)
#include "test_trserver.moc"
