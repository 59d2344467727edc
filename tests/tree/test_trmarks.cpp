// Placement marks on the nodes: the original, protection and hiding, and the
// renewal of nodes after their pages were written.
#include "TreeHost.h"

#include <QtTest>

using namespace TreeFixture;

// Changes the marks of placements and checks that the rows in tbTree, the look of the nodes and
// the answers given to the host agree. The original placement of a page has boLnk 0 and its links
// have 1. SecA is placed under Ch1, Ch2 and Appx, so a new original has to show on all three
// nodes. The marking calls work on the current node, which is why tests select one first.
class TestTrMarks : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h;

    // boLnk of every placement of a page as "parent:boLnk".
    static QStringList marks(qint32 c)
    {
        QStringList l;
        for (const QVariantList& r :
             db().R_Ary("Select noLfP, boLnk From tbTree Where noLfC=? Order By noLfP", {c}).rows)
            l << QString("%1:%2").arg(r[0].toInt()).arg(r[1].toInt());
        return l;
    }
    // Sets the current node without a click, so no page is opened and nothing is logged. The
    // parent picks one node of a page that is placed several times.
    void select(qint32 no, qint32 parent = -1) { h->tree->trView->setCurrentItem(h->item(no, parent)); }
    void reload()
    {
        h->fill();
        h->open(Top);
        h->open(Ch1);
        h->open(Ch2);
        h->open(Appx);
        h->take();
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    // The third placement of SecA has to be in the table before reload() fills the tree, as nodes
    // already read would not show it.
    void init()
    {
        QVERIFY(m_db.fresh(h, false));
        QVERIFY(Place(Appx, SecA, 5, "節A", 1));
        reload();
    }
    // BadOriginals() must be empty after every test, so a test that upsets the original marks
    // fails here even when its own checks passed.
    void cleanup()
    {
        QCOMPARE(BadOriginals(), QList<qint32>());
        h.reset();
    }
    void cleanupTestCase() { m_db.finish(); }

    void linkBecomesTheOriginal()
    {
        const QString k1 = h->key(SecA, Ch1), k2 = h->key(SecA, Ch2), k3 = h->key(SecA, Appx);
        select(SecA, Ch2);
        h->tree->StOrgn(true);
        QCOMPARE(marks(SecA), QStringList({"1002:1", "1003:0", "1008:1"}));
        QCOMPARE(h->tree->imgKey(h->item(SecA, Ch2)), QString("ndlef"));
        QCOMPARE(h->tree->imgKey(h->item(SecA, Ch1)), QString("lklef"));
        QCOMPARE(h->tree->imgKey(h->item(SecA, Appx)), QString("lklef"));
        // The nodes keep their keys when the original changes. The letter N or L in a key thus
        // tells how the node was loaded; whether it is a link now must be asked through isLnk or
        // GetPrCdNo.
        QCOMPARE(QStringList({h->key(SecA, Ch1), h->key(SecA, Ch2), h->key(SecA, Appx)}), QStringList({k1, k2, k3}));
        QString p, c;
        bool lnk = true;
        h->tree->GetPrCdNo(p, c, lnk);
        QVERIFY(!lnk);
    }

    // StOrgn(false) makes the selected original a link and hands the mark to the placement with
    // the lowest other parent: of 1003 and 1008 it is 1003. The top counts as parent 0. Without
    // another placement the node stays the original, and a boLnk of 1 already in its row is set
    // back to 0.
    void originalHandedOn_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("lowest other parent") << "" << QStringList({"1002:1", "1003:0", "1008:1"});
        QTest::newRow("other parent is the top")
            << "Delete From tbTree Where noLfC=1005 And noLfP<>1002; Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, "
               "boLnk) Values (0, 1005, 9, '節A', 1)"
            << QStringList({"0:0", "1002:1"});
        QTest::newRow("no other placement")
            << "Delete From tbTree Where noLfC=1005 And noLfP<>1002" << QStringList({"1002:0"});
        QTest::newRow("after the dialog wrote the link mark")
            << "Delete From tbTree Where noLfC=1005 And noLfP<>1002; Update tbTree Set boLnk=1 Where noLfC=1005"
            << QStringList({"1002:0"});
    }
    void originalHandedOn()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, after);
        for (const QString& sq : setup.split("; ", Qt::SkipEmptyParts))
            QVERIFY(db().D_ExeSq(sq));
        reload();
        select(SecA, Ch1);
        h->tree->StOrgn(false);
        QCOMPARE(marks(SecA), after);
        QCOMPARE(uTrX::isLnk(h->item(SecA, Ch1)), after.contains("1002:1"));
    }

    void failedOriginalChangeLeavesTheMarks()
    {
        select(SecA, Ch2);
        // This stops the write that turns the former original into a link. A change left half done
        // could give the page two originals or none, so the rows and the nodes must both keep
        // their earlier state.
        QVERIFY(InjectFailure("failOrg", "Update", "NEW.boLnk = 1"));
        h->tree->StOrgn(true);
        QVERIFY(DropFailure("failOrg"));
        QCOMPARE(marks(SecA), QStringList({"1002:0", "1003:1", "1008:1"}));
        QVERIFY(uTrX::isLnk(h->item(SecA, Ch2)));
        QVERIFY(!uTrX::isLnk(h->item(SecA, Ch1)));
    }

    void tagNodeIsNeverMadeTheOriginal()
    {
        select(Ch2);
        h->tree->TagTree("索引", "1009");
        h->tree->trView->setCurrentItem(h->item(Ch2)->child(2));
        h->tree->StOrgn(true);
        QCOMPARE(marks(Index), QStringList({"1008:0"}));
    }

    // A node counts as hidden when it or any node above it is hidden, so 1041 is hidden two levels
    // below Hidden. A boHide of 2 counts as well. With nothing selected the answer is false, which
    // shows only because hide starts as true.
    void hiddenPath()
    {
        QVERIFY(AddPage(1040, "孫") && AddPage(1041, "曾孫"));
        QVERIFY(Place(Hidden, 1040, 0, "孫") && Place(1040, 1041, 0, "曾孫"));
        QVERIFY(db().D_ExeSq("Update tbTree Set boHide=2 Where noLfP=1002 And noLfC=1006"));
        reload();
        bool hide = true;
        h->tree->trView->clearSelection();
        h->tree->ChkHideNode(hide);
        QVERIFY(!hide);
        h->open(Hidden);
        h->open(1040);
        select(1041);
        h->tree->ChkHideNode(hide);
        QVERIFY(hide);
        select(SecB);
        h->tree->ChkHideNode(hide);
        QVERIFY(hide);
        select(SecA, Ch1);
        h->tree->ChkHideNode(hide);
        QVERIFY(!hide);
    }

    void protectionAndHidingLooks()
    {
        select(SecB);
        h->tree->HogoNode(true);
        h->tree->HideNode(true);
        QTreeWidgetItem* it = h->item(SecB);
        QCOMPARE(it->foreground(0).color(), QColor(192, 0, 0));
        QCOMPARE(it->background(0).color(), QColor(240, 240, 220));
        h->open(Ch1);
        h->take();
        h->open(SecB);
        QCOMPARE(h->docs(), QStringList({"doc:1002/1006/節B/0/1"}));
        // The cut colour does not hide the protection from the host.
        h->tree->trCopy(true);
        QCOMPARE(it->foreground(0).color(), QColor(224, 224, 224));
        h->take();
        h->open(Ch1);
        h->open(SecB);
        QCOMPARE(h->docs().last(), QString("doc:1002/1006/節B/0/1"));
        h->tree->HogoNode(false);
        h->tree->HideNode(false);
        QVERIFY(!uTrX::isHogo(it) && !uTrX::isHide(it));
        QVERIFY(!it->data(0, Qt::BackgroundRole).isValid());
    }

    void activeImage()
    {
        select(SecB);
        h->tree->SetActImg("L", "1006", false);
        QCOMPARE(h->tree->imgKey(h->item(SecB)), QString("lklef"));
        QString p, c;
        bool lnk = false;
        h->tree->GetPrCdNo(p, c, lnk);
        QVERIFY(lnk);
        h->tree->SetActImg("N", "1006", true);
        QCOMPARE(h->tree->imgKey(h->item(SecB)), QString("ndcod"));
        QVERIFY(h->tree->bCodMode());
    }

    void refreshOfTheNewPage()
    {
        select(Index);
        h->tree->trNew(1);
        QVERIFY(AddPage(1040, "新しい") && Place(Appx, 1040, 100, "新しい"));
        h->take();
        h->tree->RefreshNd("新しい", "1040");
        QVERIFY(!h->tree->bNewPending());
        const QString k = h->tree->SlctdKy();
        QVERIFY(k.startsWith("N") && k.endsWith("-1040"));
        QCOMPARE(h->tree->curKy(), k);
        QCOMPARE(h->docs(), QStringList({"doc:1008/1040/新しい/0/0"}));
        QCOMPARE(h->tree->imgKey(h->tree->node(k)), QString("ndlef"));
        // The row was stored with inSrt 100, which is not its place among the siblings. The
        // parent's placement is therefore noted in srtSet, for trSort to number its children
        // later.
        QVERIFY(h->tree->srtSet().contains("0-1008"));
    }

    void refreshOfAPagePlacedTwice()
    {
        QVERIFY(AddPage(1040, "下") && Place(SecA, 1040, 0, "下"));
        h->take();
        h->tree->RefreshDcNd("1005");
        // Page 1005 has three nodes and each is read again and reported in turn. The selection
        // ends on the last of them, the one under Appx.
        QCOMPARE(h->docs(), QStringList({"doc:1002/1005/節A/0/0", "doc:1003/1005/節A/0/0", "doc:1008/1005/節A/0/0"}));
        QCOMPARE(h->tree->SlctdKy(), h->key(SecA, Appx));
        for (qint32 p : {Ch1, Ch2, Appx}) {
            QTreeWidgetItem* it = h->item(SecA, p);
            QCOMPARE(h->captions(it), QStringList({"下"}));
            QVERIFY(it->isExpanded());
        }
        QCOMPARE(h->tree->imgKey(h->item(SecA, Ch2)), QString("lkopn"));
    }
};

QTEST_MAIN(TestTrMarks)
#include "test_trmarks.moc"
