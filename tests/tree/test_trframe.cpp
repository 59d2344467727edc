// The tree control's tabs: layout and tab switching, the full-text search and
// the recent pages.
#include "DbFixture.h"
#include "TestSupport.h"
#include "TreeHost.h"
#include "core/zDbSchema.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <QTabBar>
#include <QtTest>

using namespace TreeFixture;

class TestTrFrame : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h;

    QStringList found() const
    {
        QStringList l;
        for (int i = 0; i < h->tree->lsFind->count(); ++i)
            l << h->tree->lsFind->text(i);
        return l;
    }
    QStringList recent() const
    {
        QStringList l;
        for (int i = 0; i < h->tree->lsRsnt->count(); ++i)
            l << h->tree->lsRsnt->text(i);
        return l;
    }
    // Starts a search as the user does; with wait, until its last hit is in.
    void search(const QString& t, bool wait = true)
    {
        h->tree->cmbFind->setEditText(t);
        QTest::mouseClick(h->tree->cmFind, Qt::LeftButton);
        if (wait)
            QTRY_VERIFY_WITH_TIMEOUT(!h->tree->bSearching(), TestSupport::kEventBoundMs);
    }
    // The pages of the plain scan of the page texts for one word.
    // The pages whose text holds each blank-separated word, by a plain scan.
    static QList<qint32> scanned(const QString& words)
    {
        QList<qint32> l;
        QStringList likes;
        QVariantList binds;
        for (const QString& w : words.split(' ', Qt::SkipEmptyParts)) {
            likes << "txDoc Like ? Escape '\\'";
            binds << QString('%' + zSvr::T_LikeEsc(w) + '%');
        }
        const zAry a =
            TreeFixture::db().R_Ary("Select noDoc From msDoc Where " + likes.join(" And ") + " Order By szDoc", binds);
        for (const QVariantList& r : a.rows)
            l << r.value(0).toInt();
        return l;
    }
    QList<qint32> foundPages() const
    {
        QList<qint32> l;
        for (int i = 0; i < h->tree->lsFind->count(); ++i)
            l << h->tree->lsFind->pageNo(i);
        return l;
    }
    static inline const QString kWait = QStringLiteral("msg:文書を検索しています・・・");
    void clickRow(uTrXList* l, int row)
    {
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualRect(l->model()->index(row, 0)).center());
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    void init() { QVERIFY(m_db.fresh(h)); }
    void cleanup() { h.reset(); }
    void cleanupTestCase() { m_db.finish(); }

    void tabsSwitchFramesAndMessages()
    {
        uTrX* t = h->tree;
        QCOMPARE(t->SetFrame(2), 2);
        QCOMPARE(h->take(), QStringList({"msg:文書全体に検索文字を含む文書を探します"}));
        QVERIFY(t->frFind->isVisible() && !t->frTree->isVisible() && !t->frRcnt->isVisible());
        QCOMPARE(t->iTabNo(), 2);
        QCOMPARE(t->SetFrame(3), 3);
        QCOMPARE(h->take(), QStringList({"msg:最近表示したﾍﾟｰｼﾞをﾘｽﾄしました"}));
        QVERIFY(t->frRcnt->isVisible() && !t->frFind->isVisible());
        QCOMPARE(t->SetFrame(0), 3);
        QCOMPARE(h->take(), QStringList({"msg:最近表示したﾍﾟｰｼﾞをﾘｽﾄしました"}));
        // A click on a tab shows its frame.
        QTest::mouseClick(t->stTab, Qt::LeftButton, {}, t->stTab->tabRect(0).center());
        QCOMPARE(h->take(), QStringList({"msg:左のﾂﾘｰでﾍﾟｰｼﾞを指定して下さい"}));
        QVERIFY(t->frTree->isVisible());
        QCOMPARE(t->iTabNo(), 1);
        // Without the recent tab: two tabs, the tree shown; a resize keeps the mode.
        QCOMPARE(t->SetFrame(-1), 1);
        QCOMPARE(t->stTab->count(), 2);
        QVERIFY(t->bNoRcnt() && t->frTree->isVisible());
        h->resize(300, 500);
        t->resize(300, 500);
        QVERIFY(t->bNoRcnt());
        t->SetFrame(2);
        QVERIFY(!t->bNoRcnt());
        QCOMPARE(t->stTab->count(), 2);
    }

    void layoutFollowsTheTable()
    {
        uTrX* t = h->tree;
        t->resize(400, 600);
        const int ch = t->height() - t->stTab->height();
        QCOMPARE(t->frTree->geometry(), QRect(0, t->stTab->height(), 400, ch));
        QCOMPARE(t->trView->geometry(), QRect(2, 3, 396, ch - 3));
        // With the dated list, tree and list share the height.
        h->open(Top);
        h->open(Diary);
        const QRect a = t->trView->geometry(), b = t->lsCod->geometry();
        QVERIFY(qAbs(a.height() - b.height()) <= 1);
        QVERIFY(b.top() - a.bottom() <= 2 && b.top() >= a.bottom());
        QVERIFY(qAbs(b.bottom() - (ch - 1)) <= 1);
        t->SetFrame(2);
        QCOMPARE(t->cmFind->geometry().right(), 400 - 4 - 1);
        QCOMPARE(t->lsFind->geometry().top(), 23);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("one word") << "alpha" << QStringList({"孤立", "第一章", "第二章"});
        QTest::newRow("every word must occur") << "alpha  beta" << QStringList({"第一章"});
        QTest::newRow("single quote") << "it's" << QStringList({"節A"});
        QTest::newRow("underscore matches itself") << "a_b" << QStringList({"節B"});
        QTest::newRow("percent matches itself") << "%" << QStringList({"節B"});
        QTest::newRow("nothing found") << "zzz" << QStringList();
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        h->tree->SetFrame(2);
        h->take();
        search(text);
        QCOMPARE(found(), titles);
        QCOMPARE(h->take(), QStringList({kWait, "msg:" + Vb_full(titles.size()) + " 件候補がありました"}));
        QCOMPARE(h->tree->fndWd(), text);
        QCOMPARE(foundPages(), scanned(text));
    }

    // A control character in the search text is refused with a message: a NUL
    // would cut the text short on its way to the database and match every page.
    void controlCharactersAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("NUL first") << QString(QChar(0)) + "zzz";
        QTest::newRow("NUL inside a word") << "alpha" + QString(QChar(0)) + "zzz";
        QTest::newRow("escape") << "alpha\x1B";
        QTest::newRow("tab between words") << "alpha\tbeta";
        QTest::newRow("delete") << "alpha\x7F";
        QTest::newRow("C1 control") << "alpha" + QString(QChar(0x85));
    }
    void controlCharactersAreRefused()
    {
        QFETCH(QString, text);
        h->tree->SetFrame(2);
        search("alpha");
        h->take();
        Prompt::Script::Clear();
        search(text);
        QVERIFY(found().isEmpty());
        QVERIFY(h->take().isEmpty());
        QCOMPARE(Prompt::Script::Last().text, QString("検索する文字に制御文字は使えません"));
    }

    // A search started while another runs: only the second one's hits and
    // count arrive, also when the first would have ended later.
    void newSearchDropsTheRunningOne()
    {
        h->tree->SetFrame(2);
        h->take();
        search("   ", false);
        QVERIFY(h->tree->bSearching());
        search("beta");
        QCOMPARE(foundPages(), scanned("beta"));
        QCOMPARE(h->take(),
                 QStringList({kWait, kWait, "msg:" + Vb_full(scanned("beta").size()) + " 件候補がありました"}));
        // A cleared tree drops its search; a closed one leaves no thread behind.
        search("alpha", false);
        h->tree->ClearItem(true);
        QVERIFY(!h->tree->bSearching());
        QTest::qWait(50);
        QVERIFY(found().isEmpty());
        search("alpha", false);
        h.reset();
    }

    // The second connection, kept between searches, follows the window's:
    // after another database is opened a search reads the new one.
    void searchFollowsTheOpenedDatabase()
    {
        h->tree->SetFrame(2);
        search("alpha");
        QCOMPARE(found().size(), 3);
        QVERIFY(m_db.fresh(h));
        QVERIFY(TestSupport::plantPages(TreeFixture::db(), "Update msDoc Set txDoc = ? Where noDoc = 1001", {"omega"}));
        h->tree->SetFrame(2);
        search("omega");
        QCOMPARE(found(), QStringList({"総論"}));
    }

    // The second connection kept after a search closes with the window's
    // database, which then leaves the file whole by itself: out of the
    // write-ahead log, nothing beside it.
    void closingAfterASearchLeavesTheFileWhole()
    {
        const QString path = TreeFixture::db().sSvr;
        QVERIFY(TestSupport::plantPages(TreeFixture::db(), "Update msDoc Set txDoc = ? Where noDoc = 1001", {"omega"}));
        QVERIFY(TreeFixture::db().bWal());
        h->tree->SetFrame(2);
        search("omega");
        QCOMPARE(found(), QStringList({"総論"}));
        TreeFixture::db().D_Close();
        QCOMPARE(TestSupport::readFile(path).mid(18, 2), QByteArray("\x01\x01"));
        QVERIFY(!QFileInfo::exists(path + "-wal"));
    }

    // Inside a transaction of the window's connection the search sees the
    // rows written in it: it runs there, at once.
    void searchInsideTransactionSeesItsRows()
    {
        h->tree->SetFrame(2);
        h->take();
        QVERIFY(TreeFixture::db().D_Tran(0));
        QVERIFY(TestSupport::plantPages(TreeFixture::db(), "Update msDoc Set txDoc = ? Where noDoc = 1001", {"gamma"}));
        search("gamma", false);
        QVERIFY(!h->tree->bSearching());
        QCOMPARE(found(), QStringList({"総論"}));
        QCOMPARE(h->take(), QStringList({"msg:１ 件候補がありました"}));
        QVERIFY(TreeFixture::db().D_Tran(2));
    }

    // Searches one after another and between page saves: each search that
    // ends lists exactly the plain scan's hits of that moment.
    void searchesBackToBackAndBetweenSaves()
    {
        h->tree->SetFrame(2);
        for (int round = 0; round < 30; ++round) {
            search("alpha", false);
            search("beta", false); // back to back: the second drops the first
            QVERIFY(TestSupport::plantPages(TreeFixture::db(), "Update msDoc Set txDoc = ? Where noDoc = 1001",
                                            {round % 2 ? "alpha beta" : "omega"}));
            const QString word = round % 3 ? "alpha" : "beta";
            search(word);
            QCOMPARE(foundPages(), scanned(word));
            QVERIFY(!foundPages().isEmpty());
        }
    }

    // A second connection whose read fails (here the file was replaced by one
    // without the pages, while the window's connection still reads the file
    // it opened) does not end the search with an empty list: the window's own
    // connection reads the hits.
    void failedReadFallsBackToTheWindowsConnection()
    {
        h->tree->SetFrame(2);
        const QString path = TreeFixture::db().sSvr, other = path + ".other";
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "other");
            d.setDatabaseName(other);
            QVERIFY(d.open());
            QVERIFY(QSqlQuery(d).exec("Create Table x (a)"));
        }
        QSqlDatabase::removeDatabase("other");
        QVERIFY(std::rename(qPrintable(other), qPrintable(path)) == 0);
        h->take();
        search("alpha");
        QCOMPARE(foundPages(), scanned("alpha"));
        QCOMPARE(h->take(), QStringList({kWait, "msg:３ 件候補がありました"}));
    }

    // Hits read a batch at a time come exactly in the order of one ordered
    // read: titles shared by many pages across batch ends, untitled and empty
    // titles, page numbers against the title order, with the substring index
    // (long words) and without it (short words), and all pages.
    void manyHitsKeepTheOrderOfOneRead()
    {
        QVERIFY(TreeFixture::db().D_Tran(0));
        for (int i = 0; i < 600; ++i) {
            const QVariant title = i % 7 == 0 ? QVariant()
                : i % 5 == 0                  ? QVariant("")
                                              : QVariant(QString("共通%1").arg(i % 3));
            QVERIFY(TestSupport::plantPages(TreeFixture::db(),
                                            "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {9000 - i, title, i % 2 ? "多数の頁 many" : "多数 many"}));
        }
        QVERIFY(TreeFixture::db().D_Tran(1));
        h->tree->SetFrame(2);
        for (const char* w : {"many", "多数", "多数の頁", "  "}) {
            QList<qint32> whole;
            const QString word = QString::fromUtf8(w).trimmed();
            for (const QVariantList& r :
                 TreeFixture::db()
                     .R_Ary("Select noDoc From msDoc Where txDoc Like ? Order By szDoc, noDoc", {'%' + word + '%'})
                     .rows)
                whole << r.value(0).toInt();
            search(QString::fromUtf8(w));
            QCOMPARE(foundPages(), whole);
        }
    }

    // A word on more pages than a screen, none among the first titles, gives
    // the plain scan's pages in its order across the first screen's end: one
    // on untitled pages (which sort first) and on the titles that sort last,
    // one on the untitled ones alone, one on titled pages alone whose shared
    // titles cross the screen's end.
    void offeredPagesKeepTheOrderOfOneRead()
    {
        const auto drop =
            qScopeGuard([] { TestSupport::plantPages(TreeFixture::db(), "Delete From msDoc Where noDoc >= 30000"); });
        QVERIFY(TreeFixture::db().D_Tran(0));
        for (int i = 0; i < 550; ++i) {
            const QString text = i < 300 ? "前置き" : i < 400 ? "後方 無名" : "後方 末尾";
            const QVariant title = i < 400 ? QVariant() : QVariant(QString("末%1").arg(i % 7));
            QVERIFY(TestSupport::plantPages(TreeFixture::db(),
                                            "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {30000 + i, title, text}));
        }
        QVERIFY(TreeFixture::db().D_Tran(1));
        h->tree->SetFrame(2);
        for (const char* w : {"後方", "無名", "末尾"}) {
            const QString word = QString::fromUtf8(w);
            QList<qint32> whole;
            for (const QVariantList& r :
                 TreeFixture::db()
                     .R_Ary("Select noDoc From msDoc Where txDoc Like ? Order By szDoc, noDoc", {'%' + word + '%'})
                     .rows)
                whole << r.value(0).toInt();
            search(word);
            QVERIFY2(foundPages() == whole, w);
        }
    }

    // Words of one and two characters find the plain scan's pages in its
    // order: at the start, inside and at the very end of a text, a text of
    // just the word, ASCII letters in another case, full-width letters in
    // either case, a letter beyond the BMP, wildcard characters, letters the
    // index folds otherwise than to their lower case (the micro sign to the
    // Greek mu, the dotted capital I kept); a letter beyond the BMP with a
    // case is left to the scan. Then many pages: a word more pages hold than
    // are read whole (the index narrows the walk), one repeated on each of
    // them (counted by its pages), and a word more pages hold than the cap,
    // none of them among the first titles.
    void shortWordsFindThePlainScansPages()
    {
        const char* texts[] = {"梅雨",  "今年の梅雨", "梅雨入り", "Ab です", "鮭",      "鮭と米", "米と鮭",
                               "米鮭X", "ＡＢＣ",     "100%_ok",  "𠮷野家",  "雨梅",    "尾ＡＢ", "ａｂ小",
                               "1µm",   "5µM",        "μm",       "µ",       "İstanbul"};
        QVERIFY(TreeFixture::db().D_Tran(0));
        for (int i = 0; i < int(std::size(texts)); ++i)
            QVERIFY(TestSupport::plantPages(TreeFixture::db(),
                                            "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {8100 + i, QString("短%1").arg(20 - i), QString::fromUtf8(texts[i])}));
        QVERIFY(TreeFixture::db().D_Tran(1));
        const struct {
            const char* word;
            bool served; // the index narrows it
            int hits;
        } cases[] = {{"梅雨", true, 3}, {"雨", true, 4}, {"鮭", true, 4}, {"ab", true, 1},   {"AB", true, 1},
                     {"B", true, -1},   {"%_", true, 1}, {"𠮷", true, 1}, {"家", true, 1},   {"ＡＢ", true, 2},
                     {"ａｂ", true, 1}, {"Ｂ", true, 2}, {"Ａ", true, 2}, {"ｂ小", true, 1}, {"Ａｂ", true, 0},
                     {"İ", true, 1},    {"𐐀", false, 0}, {"X", true, 1},  {"米", true, 3},   {"雨梅", true, 1},
                     {"zq", true, 0},   {"µm", true, 2}, {"µ", true, 3},  {"μ", true, 1},    {"µM", true, 2}};
        h->tree->SetFrame(2);
        const auto check = [&](const QString& word, bool served, int hits) {
            QVariantList b;
            QVERIFY2(zDbSchema::ShortCondition(TreeFixture::db(), word, b).isEmpty() != served, qPrintable(word));
            search(word);
            QVERIFY2(foundPages() == scanned(word), qPrintable(word));
            if (hits >= 0)
                QVERIFY2(foundPages().size() == hits, qPrintable(word));
        };
        for (const auto& c : cases) {
            check(QString::fromUtf8(c.word), c.served, c.hits);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(TreeFixture::db().D_Tran(0));
        for (int i = 0; i < 2100; ++i)
            QVERIFY(TestSupport::plantPages(TreeFixture::db(),
                                            "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {20000 + i, QString("多%1").arg(i % 50), "梅雨 梅 梅 梅 梅 梅 梅 梅 梅"}));
        QVERIFY(TreeFixture::db().D_Tran(1));
        check(QStringLiteral("梅雨"), true, 2103);
        check(QStringLiteral("梅"), true, -1);
        // nine times on each of 2,100 pages: more trigrams than the cap, each
        // page counted once
        QCOMPARE(zDbSchema::ShortHits(TreeFixture::db(), QStringLiteral("梅"), 16384), 2104);
        check(QStringLiteral("梅 梅雨"), false, 2103);
        check(QStringLiteral("梅雨 入り"), false, 1);
        QVERIFY(TreeFixture::db().D_Tran(0));
        for (int i = 0; i < 16400; ++i)
            QVERIFY(TestSupport::plantPages(TreeFixture::db(),
                                            "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                                            {30000 + i, QString("龠%1").arg(i % 90), i % 2 ? "ゑ" : "本文ゑ本文"}));
        QVERIFY(TreeFixture::db().D_Tran(1));
        check(QStringLiteral("ゑ"), true, 16400);
        // The title order those pages are put in follows titles changed between
        // searches: by this program (a page untitled, one renamed to sort
        // first), and a page another program adds.
        QVERIFY(TestSupport::plantPages(TreeFixture::db(), "Update msDoc Set szDoc = Null Where noDoc = 46398"));
        QVERIFY(TestSupport::plantPages(TreeFixture::db(), "Update msDoc Set szDoc = '一' Where noDoc = 46399"));
        check(QStringLiteral("ゑ"), true, 16400);
        QCOMPARE(foundPages().mid(0, 2), (QList<qint32>{46398, 46399}));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
            other.setDatabaseName(TreeFixture::db().sPath());
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec("Insert Into msDoc (noDoc, szDoc, txDoc) Values (50001, '丁', 'ゑ')"));
        }
        QSqlDatabase::removeDatabase("other-program");
        check(QStringLiteral("ゑ"), true, 16401);
        QCOMPARE(foundPages().mid(0, 3), (QList<qint32>{46398, 46399, 50001}));
        check(QStringLiteral("ゑ ゑ"), false, 16401);
    }

    // Words that share their trigrams with others, as a real vocabulary's do,
    // on more pages than the index lists at once: numbers in a run, a common
    // ending, half-width kana, letters cut by a sign. Each finds the plain
    // scan's pages in its order: on every page, on pages whose first titles
    // hold them thick and then only past the texts the first screen tries,
    // and on a page in three or in fifteen.
    void wordsSharingTrigramsKeepThePlainHits()
    {
        constexpr int kMany = 22000;
        QVERIFY(TreeFixture::db().D_Tran(0));
        for (int i = 0; i < kMany; ++i)
            QVERIFY(TestSupport::plantPages(
                TreeFixture::db(), "Insert Into msDoc (noDoc, szDoc, txDoc) Values (?, ?, ?)",
                {40000 + i, QString("共%1").arg(i, 5, 10, QChar('0')), TreeFixture::SharingText(i)}));
        QVERIFY(TreeFixture::db().D_Tran(1));
        const struct {
            const char* word;
            int hits;
        } cases[] = {{"り扱い", kMany},     {"701", kMany},     {"e-klw", 17740},    {"e-klw 70199", 0},
                     {"70111", kMany / 15}, {"欀り扱い", 7334}, {"ﾃﾞｱﾀ", kMany / 2}, {"d'qnx", 7334},
                     {"e-klw d'qnx", 5914}, {"本文 701", kMany}};
        h->tree->SetFrame(2);
        for (const auto& c : cases) {
            const QString word = QString::fromUtf8(c.word);
            search(word);
            QVERIFY2(foundPages() == scanned(word), c.word);
            QVERIFY2(foundPages().size() == c.hits, qPrintable(QString("%1: %2").arg(c.word).arg(foundPages().size())));
        }
    }

    void blankSearchListsAllPagesByTitle()
    {
        h->tree->SetFrame(2);
        h->take();
        search("   ");
        QCOMPARE(found().size(), 13);
        QCOMPARE(found().mid(0, 3), QStringList({"1月1日", "1月2日", "1月3日"}));
        QCOMPARE(h->take(), QStringList({kWait, "msg:１３ 件候補がありました"}));
    }

    void historyAndOpeningResults()
    {
        uTrX* t = h->tree;
        t->SetFrame(2);
        search("alpha");
        search("alpha");
        QCOMPARE(t->cmbFind->count(), 1);
        search("beta");
        QCOMPARE(t->cmbFind->count(), 2);
        search("alpha");
        h->take();
        clickRow(t->lsFind, 1);
        QCOMPARE(h->take(), QStringList({"doc:/1002/第一章/2/0", "fnd:alpha"}));
        // The selected entry opens again when clicked again.
        clickRow(t->lsFind, 1);
        QCOMPARE(h->take(), QStringList({"doc:/1002/第一章/2/0", "fnd:alpha"}));
        // Leaving the tab clears the words; coming back runs no search.
        t->SetFrame(1);
        QCOMPARE(t->fndWd(), QString());
        h->take();
        t->SetFrame(2);
        QCOMPARE(h->take(), QStringList({"msg:文書全体に検索文字を含む文書を探します"}));
        QCOMPARE(found().size(), 3);
        // ClearItem forgets the history but not the box's list.
        t->ClearItem(true);
        QVERIFY(found().isEmpty());
        search("beta");
        QCOMPARE(t->cmbFind->count(), 3);
    }

    // Enter in the search box runs one search, for a new word and for a word
    // the box already lists (which the box itself also answers); sent to the
    // line edit itself and where a real key goes (the box, its focus proxy).
    void enterSearchesOnce_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("real");
        QTest::newRow("first word") << QStringList{"alpha"} << false;
        QTest::newRow("new word") << QStringList{"alpha", "beta"} << false;
        QTest::newRow("listed word") << QStringList{"alpha", "beta", "alpha"} << false;
        QTest::newRow("same word again") << QStringList{"alpha", "alpha"} << false;
        QTest::newRow("word in other case") << QStringList{"alpha", "ALPHA"} << false;
        QTest::newRow("first word, real key") << QStringList{"alpha"} << true;
        QTest::newRow("new word, real key") << QStringList{"alpha", "beta"} << true;
        QTest::newRow("listed word, real key") << QStringList{"alpha", "beta", "alpha"} << true;
    }
    void enterSearchesOnce()
    {
        QFETCH(QStringList, words);
        QFETCH(bool, real);
        uTrX* t = h->tree;
        t->SetFrame(2);
        QLineEdit* edit = t->cmbFind->lineEdit();
        for (const QString& w : words) {
            h->take();
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            t->cmbFind->setEditText(w);
            QTest::keyClick(real ? QApplication::focusWidget() : edit, Qt::Key_Return);
            QTRY_VERIFY(!t->bSearching());
            // The user then clicks into the hits: leaving the field searches no more.
            t->lsFind->setFocus();
            QTRY_VERIFY(!edit->hasFocus());
            QTRY_VERIFY(!t->bSearching());
            QCOMPARE(h->take().count(kWait), 1);
        }
    }

    void recentPages()
    {
        uTrX* t = h->tree;
        t->SetRcnt("1001", "総論");
        t->SetRcnt("1002", "第一章");
        t->SetRcnt("1001", "総論");
        QCOMPARE(recent(), QStringList({"第一章", "総論"}));
        h->take();
        t->SetFrame(3);
        QCOMPARE(t->lsRsnt->currentRow(), 1);
        QCOMPARE(h->take(), QStringList({"msg:最近表示したﾍﾟｰｼﾞをﾘｽﾄしました"}));
        clickRow(t->lsRsnt, 0);
        QCOMPARE(h->take(), QStringList({"doc:/1002/第一章/2/0"}));
        QTest::mouseClick(t->cmClrRsnt, Qt::LeftButton);
        QVERIFY(recent().isEmpty());
        QVERIFY(h->log.isEmpty());
    }

    void recentTabAsHostList()
    {
        uTrX* t = h->tree;
        t->SetRcnt("1009", "索引");
        t->SetRcntLst("更新順", "最近更新したﾍﾟｰｼﾞ",
                      "Select szDoc, noDoc From msDoc Where noDoc < 1003 Order By noDoc");
        QCOMPARE(t->stTab->tabText(2), QString("更新順"));
        QCOMPARE(t->stTab->tabToolTip(2), QString("最近更新したﾍﾟｰｼﾞ"));
        QVERIFY(t->cmClrRsnt->isHidden());
        QCOMPARE(recent(), QStringList({"総論", "第一章"}));
        QCOMPARE(t->lsRsnt->pageNo(1), 1002);
    }

    // A long result reaches the view in batches: the first screen is laid out
    // from one batch, the rest follows as the list scrolls or a row is chosen,
    // and every row keeps its title and page number.
    void longResultsArriveInBatches()
    {
        uTrXList* l = h->tree->lsFind;
        const int n = 2 * uTrXPageRows::kBatch + 50;
        QList<uTrXPageRows::Row> rows;
        for (int i = 0; i < n; ++i)
            rows.append({QStringLiteral("頁%1").arg(i), 5000 + i});
        l->rows()->setRows(rows);
        QCOMPARE(l->count(), n);
        QCOMPARE(l->model()->rowCount(), uTrXPageRows::kBatch);
        l->rows()->append({QStringLiteral("後"), 9});
        QCOMPARE(l->model()->rowCount(), uTrXPageRows::kBatch);
        l->rows()->removeRow(n - 1);
        l->setCurrentRow(n - 1); // the appended row, now last
        QCOMPARE(l->model()->rowCount(), n);
        QCOMPARE(l->currentIndex().data().toString(), QStringLiteral("後"));
        QCOMPARE(l->model()->index(n - 2, 0).data(Qt::UserRole + 1).toInt(), 5000 + n - 2);
        l->rows()->removeRow(0);
        QCOMPARE(l->text(0), QStringLiteral("頁1"));
        QCOMPARE(l->model()->rowCount(), n - 1);
        l->clear();
        QCOMPARE(l->model()->rowCount(), 0);
    }

private:
    static QString Vb_full(qsizetype n)
    {
        QString s = QString::number(n);
        for (QChar& c : s)
            c = QChar(c.unicode() - '0' + 0xFF10);
        return s;
    }
};

QTEST_MAIN(TestTrFrame)
#include "test_trframe.moc"
