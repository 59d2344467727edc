// New placements before, after and under a node, the stored order of
// siblings, and the placement a node stands for.
#include "TreeHost.h"

#include <QtTest>

using namespace TreeFixture;

class TestTrOrder : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h;

    // Children of p as "page:inSrt" in stored order.
    static QStringList order(qint32 p)
    {
        QStringList l;
        for (const QVariantList& r :
             db().R_Ary("Select noLfC, inSrt From tbTree Where noLfP=? Order By inSrt, noLfC", {p}).rows)
            l << QString("%1:%2").arg(r[0].toInt()).arg(r[1].toInt());
        return l;
    }
    static QString stamp(qint32 p, qint32 c)
    {
        return db().R_Val("Select dyUdt From tbTree Where noLfP=? And noLfC=?", {}, {p, c}).toString();
    }
    void saveNew(qint32 no, const QString& title)
    {
        QVERIFY(AddPage(no, title));
        QString t = title;
        h->tree->UdtNd(t, "", no);
        QVERIFY(!h->tree->bNewPending());
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    void init() { QVERIFY(m_db.fresh(h)); }
    void cleanup() { h.reset(); }
    void cleanupTestCase() { m_db.finish(); }

    void newPlacement_data()
    {
        QTest::addColumn<int>("at"); // page of the selected node
        QTest::addColumn<int>("rel");
        QTest::addColumn<int>("parent"); // page the new placement goes under
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("before") << int(Ch2) << 0 << int(Top)
                                << QStringList({"1002:0", "1040:1", "1003:2", "1004:3", "1020:3"});
        QTest::newRow("after") << int(Ch2) << 1 << int(Top)
                               << QStringList({"1002:0", "1003:1", "1040:2", "1004:3", "1020:3"});
        QTest::newRow("under") << int(Ch2) << 2 << int(Ch2) << QStringList({"1005:0", "1007:1", "1040:2"});
        QTest::newRow("under a leaf") << int(SecB) << 2 << int(SecB) << QStringList({"1040:0"});
        QTest::newRow("first at the top") << int(Top) << 0 << 0 << QStringList({"1040:0", "1001:1", "1008:2"});
    }
    void newPlacement()
    {
        QFETCH(int, at);
        QFETCH(int, rel);
        QFETCH(int, parent);
        QFETCH(QStringList, sorted);
        h->open(Top);
        h->open(Ch1);
        h->open(Ch2);
        h->open(at);
        const QString topBefore = stamp(0, Top);
        QString sz;
        h->tree->trNew(rel, sz);
        QCOMPARE(sz, QString("新規ﾍﾟｰｼﾞ"));
        QCOMPARE(h->tree->SlctdKy(), QString("NewNode"));
        QCOMPARE(h->tree->imgKey(h->tree->node("NewNode")), QString("ndlef"));
        if (rel == 2)
            QCOMPARE(h->tree->imgKey(h->item(at)), QString("ndopn"));
        saveNew(1040, "新頁");
        // The place among its siblings is stored with the placement (a crash
        // before the next sort loses nothing).
        QCOMPARE(order(parent), sorted);
        h->tree->trSort();
        QCOMPARE(order(parent), sorted);
        QVERIFY(h->tree->srtSet().isEmpty());
        // Only the siblings of the new page were written.
        if (parent != 0)
            QCOMPARE(stamp(0, Top), topBefore);
    }

    // Rebuilding the tree keeps the pending new page at its place.
    void refreshKeepsThePendingNewPage()
    {
        h->open(Top);
        h->open(Ch2);
        h->tree->trNew(1);
        h->tree->RefreshTree();
        QVERIFY(h->tree->bNewPending());
        QCOMPARE(h->tree->SlctdKy(), QString("NewNode"));
        QCOMPARE(h->captions(h->item(Top)), QStringList({"第一章", "第二章", "新規ﾍﾟｰｼﾞ", "日誌"}));
        saveNew(1040, "新頁");
        QCOMPARE(order(Top), QStringList({"1002:0", "1003:1", "1040:2", "1004:3", "1020:3"}));
        // DropNew gives it up without a write.
        h->tree->trView->setCurrentItem(h->item(Ch1));
        h->tree->trNew(0);
        h->tree->DropNew();
        QVERIFY(!h->tree->bNewPending());
        QVERIFY(!h->tree->node("NewNode"));
    }

    void newPlacementNeedsASelection()
    {
        h->tree->trView->clearSelection();
        QString sz = "題";
        h->tree->trNew(1, sz);
        QVERIFY(!h->tree->bNewPending());
        QVERIFY(h->tree->srtSet().isEmpty());
        QVERIFY(h->log.isEmpty());
        // A second new page while one is pending adds nothing.
        h->open(Top);
        h->tree->trNew(1);
        h->tree->trNew(0);
        QCOMPARE(h->tree->trView->topLevelItemCount(), 3);
    }

    void newPlacementInEmptyTree()
    {
        h->tree->ClearItem(true);
        h->tree->trNew(2);
        QCOMPARE(h->tree->trView->topLevelItemCount(), 1);
        saveNew(1040, "最初");
        QCOMPARE(db().R_Val("Select Count(*) From tbTree Where noLfP=0 And noLfC=1040").toInt(), 1);
    }

    void tagNodesLeaveGaps()
    {
        h->open(Top);
        h->open(Ch2);
        h->tree->TagTree("索引", "1009");
        // Move the tag node between the two pages.
        h->tree->trView->setCurrentItem(h->item(Ch2)->child(2));
        h->tree->trMove(false);
        QCOMPARE(h->captions(h->item(Ch2)), QStringList({"節A", "索引", "隠し節"}));
        h->tree->trSort();
        QCOMPARE(order(Ch2), QStringList({"1005:0", "1007:2"}));
    }

    void removedParentIsNotRenumbered()
    {
        h->open(Top);
        h->open(Ch1);
        h->open(SecB, Ch1);
        h->tree->trMove(false);
        QCOMPARE(h->captions(h->item(Ch1)), QStringList({"節B", "節A"}));
        QVERIFY(h->tree->srtSet().contains("1001-1002"));
        // The parent node goes before the order is stored: its children keep
        // their stored order and no other node's children are written instead.
        h->tree->trNdDL(h->key(Ch1), "");
        const QString appx = stamp(Appx, Index);
        h->tree->trSort();
        QCOMPARE(order(Ch1), QStringList({"1005:0", "1006:1"}));
        QCOMPARE(order(Top), QStringList({"1003:0", "1004:1", "1020:3"}));
        QCOMPARE(stamp(Appx, Index), appx);
    }

    // A placement shown twice (its page sits under two open parents): a move
    // among the children of the second copy is the order that is stored.
    void moveInTheSecondCopyOfAPlacement()
    {
        QVERIFY(Place(SecA, Orphan, 0, "孤立"));
        QVERIFY(Place(SecA, Index, 1, "索引", 1));
        h->fill();
        h->open(Top);
        h->open(Ch1);
        h->open(SecA, Ch1);
        h->open(Ch2);
        h->open(SecA, Ch2);
        QCOMPARE(h->captions(h->item(SecA, Ch2)), QStringList({"孤立", "索引"}));
        h->tree->trView->setCurrentItem(h->item(SecA, Ch2)->child(1));
        h->tree->trMove(false);
        QCOMPARE(h->captions(h->item(SecA, Ch2)), QStringList({"索引", "孤立"}));
        h->tree->trSort();
        QCOMPARE(order(SecA), QStringList({"1009:0", "1030:1"}));
    }

    void failedSortChangesNothing()
    {
        h->open(Top);
        h->open(Ch2);
        h->tree->trMove(true);
        QCOMPARE(h->captions(h->item(Top)), QStringList({"第一章", "日誌", "第二章"}));
        const QStringList before = Rows();
        QVERIFY(InjectFailure("failSort", "Update", "NEW.noLfC = 1003"));
        h->tree->trSort();
        QCOMPARE(Rows(), before);
        QVERIFY(DropFailure("failSort"));
        QVERIFY(h->tree->srtSet().isEmpty());
    }

    void placementOfANode()
    {
        QString p = "x", c = "y";
        bool lnk = true;
        h->tree->trView->clearSelection();
        h->tree->GetPrCdNo(p, c, lnk);
        QCOMPARE(p + "/" + c, QString("0/0"));
        QVERIFY(lnk);
        // A key that names no node leaves the values alone.
        p = "x";
        h->tree->GetPrCdNo(p, c, lnk, "N99-1");
        QCOMPARE(p, QString("x"));
        h->tree->ClearItem(true);
        h->tree->SetNodes("0", true);
        h->tree->trView->setCurrentItem(h->tree->trView->topLevelItem(0));
        h->tree->GetPrCdNo(p, c, lnk);
        QCOMPARE(p + "/" + c, QString("0/0"));
        QVERIFY(!lnk);
        h->tree->trView->setCurrentItem(h->tree->trView->topLevelItem(0)->child(1));
        h->tree->GetPrCdNo(p, c, lnk);
        QCOMPARE(p + "/" + c, QString("0/1008"));
    }
};

QTEST_MAIN(TestTrOrder)
#include "test_trorder.moc"
