// The tree control on a database of 10,000 pages: a wide level and a deep
// chain load lazily, the tree opens down to a page far below the top, and two
// controls on the one database keep their own state.
#include "TestSupport.h"
#include "TreeFixture.h"
#include "TreeHost.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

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
        QCOMPARE(h.tree->trView->topLevelItemCount(), m_big.topPages);
        QCOMPARE(loaded(h.tree->trView), m_big.topPages);
        QCOMPARE(h.tree->imgKey(h.tree->trView->topLevelItem(0)), QString("ndcls"));
        QCOMPARE(h.tree->imgKey(h.tree->trView->topLevelItem(1)), QString("ndcls"));
        QCOMPARE(h.tree->imgKey(h.tree->trView->topLevelItem(2)), QString("ndlef"));
        h.open(m_big.wideTop);
        QCOMPARE(h.item(m_big.wideTop)->childCount(), m_big.wideChildren);
        QCOMPARE(h.docs(), QStringList({"doc:0/1001/T1001/0/0"}));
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
