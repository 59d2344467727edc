// The dated child list: its order, opening entries, the pending new entry,
// deleting entries, renames after a save and switching a page between the
// dated list and the tree.
#include "DbFixture.h"
#include "TreeHost.h"

#include <QtTest>

using namespace TreeFixture;

// Drives the dated list with simulated clicks and direct calls, then checks the list widget, the
// rows in tbTree and msDoc, and the host's log of move checks, messages and opened pages. Each
// test starts on a fresh host with page 1004 open, so its three entries are listed and the log is
// empty; Top is opened first because that makes the node of page 1004. A pending new entry has no
// placement row until UdtNd stores one. After each test the originals in the database are checked
// and the host is destroyed.
class TestTrCod : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    // Replaced for each test and reset in cleanup, so the control is gone before m_db.finish()
    // runs.
    std::unique_ptr<TreeHost> h;

    QTreeWidget* list() const { return h->tree->lsCod; }
    QStringList entries() const
    {
        QStringList l;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            l << list()->topLevelItem(i)->text(0);
        return l;
    }
    // The click goes to the viewport, because visualItemRect gives viewport coordinates. The index
    // must name an existing row.
    void clickEntry(int i)
    {
        QTreeWidgetItem* e = list()->topLevelItem(i);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(e).center());
    }
    // Counts the placements of page c under p: 0 means removed, 1 stored, and a double store would
    // show as 2.
    static int placed(qint32 p, qint32 c)
    {
        return db().R_Val("Select Count(*) From tbTree Where noLfP=? And noLfC=?", 0, {p, c}).toInt();
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    void init()
    {
        QVERIFY(m_db.fresh(h));
        h->open(Top);
        h->open(Diary);
        h->take();
    }
    void cleanup()
    {
        QCOMPARE(BadOriginals(), QList<qint32>());
        h.reset();
    }
    void cleanupTestCase() { m_db.finish(); }

    void newestSaveFirst()
    {
        QCOMPARE(entries(), QStringList({"1月2日", "1月3日", "1月1日"}));
        // Only page 1010 gets a new save date, so it goes from last to first while the other two
        // keep their order. The list is compared after leaving for Top and coming back.
        QVERIFY(TestSupport::plantPages(db(), "Update msDoc Set dyUdt=? Where noDoc=1010", {day(20)}));
        h->open(Top);
        h->open(Diary);
        QCOMPARE(entries(), QStringList({"1月1日", "1月2日", "1月3日"}));
        // A tree page outside the dated list empties it.
        h->open(Top);
        QVERIFY(!h->tree->bCodMode());
        QCOMPARE(list()->topLevelItemCount(), 0);
        QVERIFY(!list()->isVisibleTo(h->tree));
    }

    // Clearing the tree (another database is about to fill it) leaves the
    // dated-list mode and empties the list, so no entry of the old database
    // can be clicked.
    void clearingLeavesTheDatedList()
    {
        QVERIFY(h->tree->bCodMode());
        // The pending entry gives ClearItem one more state to undo besides the mode and the rows.
        // Filling the tree again must not bring the mode back.
        h->tree->cdNew();
        h->tree->ClearItem();
        QVERIFY(!h->tree->bCodMode());
        QVERIFY(!h->tree->bNewEntry());
        QCOMPARE(list()->topLevelItemCount(), 0);
        QVERIFY(!list()->isVisibleTo(h->tree));
        h->tree->SetNodes("0");
        h->tree->SetFrame(1);
        QVERIFY(!h->tree->bCodMode());
        QCOMPARE(list()->topLevelItemCount(), 0);
    }

    // A click first logs chk, the question whether the current page may be left, and doc follows
    // only if it may. With cancelMove set, the click on entry 0 logs chk alone and the highlight
    // returns to 1月3日, the page still open.
    void openingEntries()
    {
        clickEntry(1);
        QCOMPARE(h->take(), QStringList({"chk", "doc:/1012/1月3日/0/0"}));
        QCOMPARE(h->tree->curCdKy(), QString("K1012"));
        h->cancelMove = true;
        clickEntry(0);
        QCOMPARE(h->take(), QStringList({"chk"}));
        QCOMPARE(list()->currentItem()->text(0), QString("1月3日"));
        // In dated-list mode a refused move in the tree asks for the new page.
        h->open(Top);
        QCOMPARE(h->take(), QStringList({"chk", "msg:新規ﾍﾟｰｼﾞを編集して下さい"}));
        h->cancelMove = false;
        // The move is made in two steps, the selection and then ChkSlcNd, and must open the page
        // exactly once.
        h->tree->trView->setCurrentItem(h->item(Ch1));
        h->tree->ChkSlcNd();
        QCOMPARE(h->docs(), QStringList({"doc:1001/1002/第一章/0/0"}));
    }

    // Three stored entries and one pending make four, and a second cdNew leaves it at four.
    // Clicking a stored entry drops the pending one after the move check and before the page
    // opens, so three remain.
    void pendingNewEntry()
    {
        h->tree->cdNew();
        QCOMPARE(entries().last(), QString("新規ﾍﾟｰｼﾞ"));
        QVERIFY(h->tree->bNewEntry());
        QVERIFY(h->log.isEmpty());
        h->tree->cdNew();
        QCOMPARE(list()->topLevelItemCount(), 4);
        // The pending entry itself opens nothing.
        clickEntry(3);
        QVERIFY(h->log.isEmpty());
        clickEntry(0);
        QCOMPARE(h->take(), QStringList({"chk", "msg:新規ﾍﾟｰｼﾞを破棄しました", "doc:/1011/1月2日/0/0"}));
        QCOMPARE(list()->topLevelItemCount(), 3);
        QVERIFY(!h->tree->bNewEntry());
    }

    void newEntryStoredOnSave()
    {
        h->tree->cdNew();
        QVERIFY(AddPage(1045, "1月4日"));
        // UdtNd takes the title by reference and hands it back as stored, here without the blank.
        QString t = "1月 4日";
        h->tree->UdtNd(t, "", 1045);
        QCOMPARE(t, QString("1月4日"));
        QVERIFY(!h->tree->bNewEntry());
        QCOMPARE(db().R_Row("Select inSrt, szDoc, boLnk From tbTree Where noLfP=1004 And noLfC=1045"),
                 QVariantList({100, "1月4日", 0}));
        // The pending row turns into the stored entry in place: it is still row 3 and now carries
        // K and the page number as its key.
        QCOMPARE(list()->topLevelItem(3)->data(0, Qt::UserRole + 1).toString(), QString("K1045"));
        QCOMPARE(h->tree->curCdKy(), QString("K1045"));
    }

    void failedStoreKeepsTheEntryPending()
    {
        h->tree->cdNew();
        QVERIFY(AddPage(1045, "1月4日"));
        // The condition limits the failure to inserts of page 1045. The entry must stay pending so
        // that the same call can be repeated, and the final count of 1 shows that the first try
        // left no row.
        QVERIFY(InjectFailure("failCod", "Insert", "NEW.noLfC = 1045"));
        QString t = "1月4日";
        h->tree->UdtNd(t, "", 1045);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("新規ﾍﾟｰｼﾞの位置をﾂﾘｰに登録できませんでした。\nもう一度保存して下さい"));
        QVERIFY(h->tree->bNewEntry());
        QVERIFY(DropFailure("failCod"));
        h->tree->UdtNd(t, "", 1045);
        QVERIFY(!h->tree->bNewEntry());
        QCOMPARE(placed(Diary, 1045), 1);
    }

    void deletingEntries()
    {
        // The pending entry goes without a question, whichever entry is selected.
        h->tree->cdNew();
        list()->setCurrentItem(list()->topLevelItem(0));
        h->tree->cdDel();
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QCOMPARE(entries(), QStringList({"1月2日", "1月3日", "1月1日"}));
        QVERIFY(!h->tree->bNewEntry());
        // A stored entry: asked first; only the placement goes.
        list()->setCurrentItem(list()->topLevelItem(1));
        // The answer is set before the call that asks. Cancel keeps the placement; Ok removes it,
        // while the msDoc row of page 1012 stays.
        Prompt::Script::Answer(Prompt::Cancel);
        h->tree->cdDel();
        QCOMPARE(Prompt::Script::Last().text, QString("現在のﾍﾟｰｼﾞを削除して良いですか"));
        QCOMPARE(placed(Diary, D3), 1);
        Prompt::Script::Answer(Prompt::Ok);
        h->tree->cdDel();
        QCOMPARE(placed(Diary, D3), 0);
        QCOMPARE(db().R_Val("Select Count(*) From msDoc Where noDoc=1012").toInt(), 1);
        QCOMPARE(entries(), QStringList({"1月2日", "1月1日"}));
    }

    void renameAfterSaveShowsOnlyInTheList()
    {
        clickEntry(0);
        QString t = "新題";
        // The new title reaches the list but not szDoc in tbTree, so the old caption is back once
        // the page is reopened.
        h->tree->UdtNd(t, "1月2日", D2);
        QCOMPARE(entries().first(), QString("新題"));
        QCOMPARE(db().R_Val("Select szDoc From tbTree Where noLfP=1004 And noLfC=1011").toString(), QString("1月2日"));
        h->open(Top);
        h->open(Diary);
        QCOMPARE(entries().first(), QString("1月2日"));
    }

    void switchingBetweenListAndTree()
    {
        h->open(Ch1);
        QTreeWidgetItem* ch1 = h->item(Ch1);
        QCOMPARE(ch1->childCount(), 2);
        // Without an argument CngCod toggles. Going to the dated list removes the two child nodes,
        // lists those pages instead and sets boCod to 1; going back restores the nodes, expanded,
        // and sets it to 0.
        h->tree->CngCod();
        QVERIFY(h->tree->bCodMode());
        QCOMPARE(ch1->childCount(), 0);
        QCOMPARE(h->tree->imgKey(ch1), QString("ndcod"));
        QCOMPARE(entries().size(), 2);
        QCOMPARE(db().R_Val("Select boCod From msDoc Where noDoc=1002").toInt(), 1);
        h->tree->CngCod();
        QVERIFY(!h->tree->bCodMode());
        QCOMPARE(ch1->childCount(), 2);
        QVERIFY(ch1->isExpanded());
        QCOMPARE(h->tree->imgKey(ch1), QString("ndopn"));
        QCOMPARE(db().R_Val("Select boCod From msDoc Where noDoc=1002").toInt(), 0);
        h->tree->CngCod(false);
        QVERIFY(!h->tree->bCodMode());
    }

    void switchingTheRootWritesNothing()
    {
        h->tree->ClearItem(true);
        h->tree->SetNodes("0", true);
        h->tree->trView->setCurrentItem(h->tree->trView->topLevelItem(0));
        // The sum runs over all pages, so a flag set on any one of them by the switch at the root
        // would show.
        const QString before = db().R_Val("Select Sum(boCod) From msDoc").toString();
        h->tree->CngCod(true);
        QVERIFY(h->tree->bCodMode());
        QVERIFY(list()->isVisibleTo(h->tree));
        QCOMPARE(db().R_Val("Select Sum(boCod) From msDoc").toString(), before);
    }
};

QTEST_MAIN(TestTrCod)
#include "test_trcod.moc"
