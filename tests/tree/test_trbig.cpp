// The tree control on a database of 10,000 pages: a wide level and a deep
// chain load lazily, the tree opens down to a page far below the top, and two
// controls on the one database keep their own state.
#include "TestSupport.h"
#include "TreeFixture.h"
#include "TreeHost.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "tree/TreeDb.h"

#include <QtTest>

using namespace TreeFixture;

class TestTrBig : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    Big m_big;

    static int depth(const QTreeWidgetItem* it)
    {
        int d = 0;
        for (; it; it = it->parent())
            ++d;
        return d;
    }
    static int loaded(const QTreeWidget* t)
    {
        int n = 0;
        for (QTreeWidgetItemIterator i(const_cast<QTreeWidget*>(t)); *i; ++i)
            ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
        QVERIFY(Open(m_home->filePath("big.txdb")));
        m_big = BuildBig();
        QCOMPARE(m_big.pages, 10000);
        QCOMPARE(db().R_Val("Select Count(*) From tbTree").toInt(), 10000);
    }
    void cleanupTestCase() { db().D_Close(); }

    void firstLevelOnly()
    {
        TreeHost h;
        h.fill();
        // A thousand top pages: the first batch of them is made, nothing below.
        const int top = h.tree->trView->topLevelItemCount();
        QVERIFY(top > 50 && top < m_big.topPages);
        QCOMPARE(loaded(h.tree->trView), top);
        QCOMPARE(h.tree->imgKey(h.tree->trView->topLevelItem(0)), QString("ndcls"));
        QCOMPARE(h.tree->imgKey(h.tree->trView->topLevelItem(1)), QString("ndcls"));
        QCOMPARE(h.tree->imgKey(h.tree->trView->topLevelItem(2)), QString("ndlef"));
        h.open(m_big.wideTop);
        // The wide level shows its first batch of nodes; the rest waits.
        const int made = h.item(m_big.wideTop)->childCount();
        QVERIFY(made > 50 && made < m_big.wideChildren);
        QCOMPARE(h.docs(), QStringList({"doc:0/1001/T1001/0/0"}));
    }

    // Scrolling down a wide level makes the next batches; whatever walks the
    // tree (here a renamed page among the children not made yet) meets every
    // child, in its stored order.
    void wideLevelGrowsAsItScrolls()
    {
        TreeHost h;
        h.fill();
        h.open(m_big.wideTop);
        QTreeWidgetItem* wide = h.item(m_big.wideTop);
        wide->setExpanded(true);
        const int first = wide->childCount();
        h.tree->trView->scrollToBottom();
        QVERIFY(wide->childCount() > first);
        QVERIFY(wide->childCount() < m_big.wideChildren);
        const qint32 firstWide = 1001 + m_big.topPages; // the wide pages follow the top ones
        const qint32 last = firstWide + m_big.wideChildren - 1;
        QString title = QStringLiteral("renamed");
        h.tree->UdtNd(title, QStringLiteral("W%1").arg(last), last);
        QVERIFY(wide->childCount() < m_big.wideChildren); // renamed where it waits
        QString exp, act;
        h.tree->GetExPndNds(exp, act); // a walk of the open levels makes their nodes
        QCOMPARE(wide->childCount(), m_big.wideChildren);
        QCOMPARE(wide->child(m_big.wideChildren - 1)->text(0), title);
        QCOMPARE(wide->child(1)->text(0), QStringLiteral("W%1").arg(firstWide + 1));
        QCOMPARE(db().R_Val("Select szDoc From tbTree Where noLfC=?", 0, {last}).toString(), title);
    }

    // A folder read a batch at a time gives the order of the whole read, the
    // rows without an order value where the engine sorts them and ties by
    // page number, at any batch size.
    void batchesGiveTheOrderOfTheWholeRead()
    {
        QVERIFY(db().D_Tran(0));
        const qint32 p = 1003;
        const QList<QVariant> srts{5, QVariant(), 5, 1, QVariant(), 3, 1};
        for (int i = 0; i < srts.size(); ++i)
            QVERIFY(db().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo)"
                                  " Values (?, ?, ?, 'x', 0, 0, 0)",
                                  {p, 1010 + (i * 5) % 7, srts[i]}));
        QList<qint32> whole;
        for (const QVariantList& r :
             db().R_Ary("Select noLfC From tbTree Where noLfP = ? Order By inSrt, noLfC", {p}).rows)
            whole << r.value(0).toInt();
        QCOMPARE(whole.size(), srts.size());
        for (int n : {1, 2, 3, 7, 50}) {
            TreeDb::ChildReader r(p);
            QList<qint32> got;
            while (!r.done())
                for (const TreeDb::Child& c : r.next(n))
                    got << c.no;
            QCOMPARE(got, whole);
        }
        QVERIFY(db().D_Tran(2));
    }

    // Another window changes the folder between two batches: a child added
    // after the place reached comes once at its place, a child already read
    // and moved further down is not read twice, and a child renamed before it
    // is read comes with its new caption.
    void changesBetweenBatchesMeetEveryChildOnce()
    {
        QVERIFY(db().D_Tran(0));
        const qint32 firstWide = 1001 + m_big.topPages;
        TreeDb::ChildReader r(m_big.wideTop);
        QList<qint32> got;
        for (const TreeDb::Child& c : r.next(500))
            got << c.no;
        QCOMPARE(got.size(), 500);
        QVERIFY(TreeDb::Insert(m_big.wideTop, 1002, 600, "added", false));
        QVERIFY(TreeDb::SetOrder(m_big.wideTop, firstWide, 7000));
        QVERIFY(TreeDb::SetCaption(m_big.wideTop, firstWide + 900, "renamed"));
        QString caption;
        for (const TreeDb::Child& c : r.next(0)) {
            got << c.no;
            if (c.no == firstWide + 900)
                caption = c.sz;
        }
        QCOMPARE(caption, QStringLiteral("renamed"));
        QCOMPARE(got.size(), m_big.wideChildren + 1);
        QCOMPARE(QSet<qint32>(got.begin(), got.end()).size(), got.size());
        QCOMPARE(got.first(), firstWide);
        QCOMPARE(got.indexOf(1002), 600); // after the orders 0 to 599, before the other 600 (lower page)
        QVERIFY(db().D_Tran(2));
    }

    // In the control, a save that renames a child of a folder not read that
    // far renames its placement, and the folder read to its end shows it.
    void renameReachesChildrenNotReadYet()
    {
        TreeHost h;
        h.fill();
        h.open(m_big.wideTop);
        QTreeWidgetItem* wide = h.item(m_big.wideTop);
        wide->setExpanded(true);
        const qint32 firstWide = 1001 + m_big.topPages;
        const qint32 far = firstWide + m_big.wideChildren - 2;
        QVERIFY(wide->childCount() < m_big.wideChildren);
        QString title = QStringLiteral("far");
        h.tree->UdtNd(title, QStringLiteral("W%1").arg(far), far);
        QCOMPARE(TreeDb::Caption(m_big.wideTop, far), title);
        QVERIFY(wide->childCount() < m_big.wideChildren);
        QString exp, act;
        h.tree->GetExPndNds(exp, act);
        QCOMPARE(wide->childCount(), m_big.wideChildren);
        QCOMPARE(wide->child(m_big.wideChildren - 2)->text(0), title);
        QString back = QStringLiteral("W%1").arg(far);
        h.tree->UdtNd(back, title, far);
        QCOMPARE(TreeDb::Caption(m_big.wideTop, far), back);
    }

    void opensDownToADeepPage()
    {
        TreeHost h;
        h.fill();
        h.tree->SetLeaf(QString::number(m_big.deepLeaf));
        QTreeWidgetItem* s = h.tree->node(h.tree->SlctdKy());
        QVERIFY(s);
        QCOMPARE(uTrX::KyToNo(uTrX::keyOf(s)), QString::number(m_big.deepLeaf));
        QCOMPARE(depth(s), m_big.deepLevels + 1);
        // Only the levels on the path were read.
        QCOMPARE(loaded(h.tree->trView), m_big.topPages + m_big.deepLevels * 25);
        QCOMPARE(h.docs().size(), 1);
        // The leaf path finds the same placement again after a rebuild.
        const QString path = h.tree->sGetLeaf();
        QCOMPARE(path.count(','), m_big.deepLevels + 1);
        h.tree->RefreshTree();
        h.tree->ClearItem(true);
        h.tree->SetNodes("0");
        h.log.clear();
        h.tree->SetLeaf(path);
        QCOMPARE(h.tree->sGetLeaf(), path);
        QCOMPARE(h.docs().size(), 1);
    }

    void twoControlsKeepTheirOwnState()
    {
        TreeHost a, b;
        a.fill();
        b.fill();
        a.tree->SetLeaf(QString::number(m_big.deepLeaf));
        a.tree->trCopy(true);
        QCOMPARE(a.tree->clip().count(), 1);
        QCOMPARE(b.tree->clip().count(), 0);
        QVERIFY(b.tree->cutList().isEmpty());
        QVERIFY(b.tree->SlctdKy().isEmpty());
        QString exp, act;
        a.tree->GetExPndNds(exp, act);
        QCOMPARE(exp.count(','), m_big.deepLevels);
        b.tree->SetExPndNds(exp, act);
        QCOMPARE(b.tree->GetNdId(b.tree->node(b.tree->SlctdKy())), act);
        QVERIFY(b.tree->keyCounter() > 0);
        // b's new page does not touch a's tree.
        b.tree->trNew(1);
        QVERIFY(b.tree->bNewPending());
        QVERIFY(!a.tree->bNewPending());
    }
};

QTEST_MAIN(TestTrBig)
#include "test_trbig.moc"
