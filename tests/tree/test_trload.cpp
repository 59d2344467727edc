// The tree control over the placements: lazy loading, opening nodes, captions,
// renames after a save, the pending new page, tag nodes, rebuilds and the
// expanded state passed between two controls.
#include "TreeHost.h"

#include <QLineEdit>
#include <QtTest>

using namespace TreeFixture;

// Runs a tree control in a test host against a small database and compares the nodes, the tables
// and what the host was told with fixed expectations. Before each test the data and the host are
// set up anew; the test then opens, clicks or renames nodes. Questions, messages and page openings
// from the control land in one log. take() returns and empties it, so a test calls take() before
// the step whose entries it wants to see alone, while docs() picks out the page openings.
class TestTrLoad : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h;

    // Reads the caption from the table, so a stored change can be told from one made to the node's
    // text only. A page may sit under several parents, hence both numbers.
    static QString caption(qint32 p, qint32 c)
    {
        return db().R_Val("Select szDoc From tbTree Where noLfP=? And noLfC=?", {}, {p, c}).toString();
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    void init() { QVERIFY(m_db.fresh(h)); }
    void cleanup() { h.reset(); }
    void cleanupTestCase() { m_db.finish(); }

    // Filling makes only the top nodes. A key is a letter, a running number and the page number,
    // so the two nodes are N0-1001 and N1-1008 and the counter stands at 2; a higher count would
    // mean that children were made too early.
    void topLevelLoadsLazily()
    {
        uTrX* t = h->tree;
        QCOMPARE(h->captions(nullptr), QStringList({"総論", "付録"}));
        QTreeWidgetItem* top = t->trView->topLevelItem(0);
        QCOMPARE(uTrX::keyOf(top), QString("N0-1001"));
        QCOMPARE(uTrX::keyOf(t->trView->topLevelItem(1)), QString("N1-1008"));
        QCOMPARE(t->keyCounter(), 2);
        QCOMPARE(top->childCount(), 0);
        QCOMPARE(t->imgKey(top), QString("ndcls"));
        // Qt draws no button for an item without children by default, so the indicator is forced;
        // otherwise a folder not yet read could not be opened by its button.
        QCOMPARE(top->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QTreeWidgetItem* appx = t->trView->topLevelItem(1);
        QVERIFY(uTrX::isHogo(appx));
        QCOMPARE(appx->foreground(0).color(), QColor(192, 0, 0));
        QVERIFY(h->log.isEmpty());
        // Opening the folder by its button reads the children without opening the page.
        top->setExpanded(true);
        QCOMPARE(h->captions(top), QStringList({"第一章", "第二章", "日誌"}));
        QCOMPARE(t->imgKey(top), QString("ndopn"));
        QVERIFY(h->docs().isEmpty());
    }

    void openingReadsChildrenOnce()
    {
        h->open(Top);
        // chk is the question whether the page shown may be left. The doc entry holds the parent,
        // the page, the caption, a 1 for a tag node and a 1 for a protected node.
        QCOMPARE(h->take(), QStringList({"chk", "doc:0/1001/総論/0/0"}));
        QTreeWidgetItem* top = h->item(Top);
        // The placement of a page missing from msDoc is not shown.
        QCOMPARE(h->captions(top), QStringList({"第一章", "第二章", "日誌"}));
        // This row is written after the children of Top were read. Top is opened again below and
        // still has three children, so a node that was read once does not go back to the table.
        QVERIFY(Place(Top, Orphan, 9, "孤立"));
        h->open(Ch1);
        h->open(Top);
        QCOMPARE(top->childCount(), 3);

        h->open(Ch2);
        QVERIFY(h->key(SecA, Ch1).startsWith("N"));
        QVERIFY(h->key(SecA, Ch2).startsWith("L"));
        QCOMPARE(h->tree->imgKey(h->item(SecA, Ch2)), QString("lklef"));
        QTreeWidgetItem* hid = h->item(Hidden);
        QVERIFY(uTrX::isHide(hid));
        QCOMPARE(hid->background(0).color(), QColor(240, 240, 220));
        QString p, c;
        bool lnk = false;
        h->tree->GetPrCdNo(p, c, lnk, h->key(SecA, Ch2));
        QCOMPARE(p + "/" + c, QString("1003/1005"));
        QVERIFY(lnk);
    }

    // The children of a dated page go into the list lsCod instead of the tree. They are ordered by
    // date, latest first, from 20/01/12 down to 20/01/10, and not by caption.
    void datedPageShowsNoChildrenInTree()
    {
        h->open(Top);
        h->take();
        h->open(Diary);
        QTreeWidgetItem* d = h->item(Diary);
        QCOMPARE(h->tree->imgKey(d), QString("ndcod"));
        QCOMPARE(d->childCount(), 0);
        QVERIFY(h->tree->bCodMode());
        QVERIFY(h->tree->lsCod->isVisibleTo(h->tree));
        QStringList rows;
        for (int i = 0; i < h->tree->lsCod->topLevelItemCount(); ++i)
            rows << h->tree->lsCod->topLevelItem(i)->text(0) + " " + h->tree->lsCod->topLevelItem(i)->text(1);
        QCOMPARE(rows,
                 QStringList({"1月2日 20/01/12 12:00:00", "1月3日 20/01/11 12:00:00", "1月1日 20/01/10 12:00:00"}));
        QCOMPARE(h->docs(), QStringList({"doc:1001/1004/日誌/0/0"}));
    }

    void keysAndButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QStringList>("log");
        const QStringList opened{"chk", "doc:0/1001/総論/0/0"};
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << opened;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << opened;
        QTest::newRow("shift enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << QStringList();
        QTest::newRow("ctrl enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << QStringList();
        QTest::newRow("alt enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << QStringList();
        QTest::newRow("arrow") << int(Qt::Key_Down) << 0 << QStringList();
        // -1 is no key but marks the row that clicks the right button. The click lands on Appx
        // while Top is current, so only the rc entry may be logged, with no chk or doc.
        QTest::newRow("right button") << -1 << 0 << QStringList({"rc:1"});
    }
    void keysAndButtons()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QStringList, log);
        h->tree->trView->setCurrentItem(h->item(Top));
        h->tree->trView->setFocus();
        if (key < 0) {
            // The right button leaves the selection on the page shown.
            h->click(h->item(Appx), Qt::RightButton);
            QCOMPARE(h->tree->SlctdKy(), h->key(Top));
        } else
            QTest::keyClick(h->tree->trView, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(h->take(), log);
    }

    // With cancelMove set the host refuses to leave the page: the click logs chk but no doc, and
    // the selection goes back to the node it came from.
    void cancelledMoveKeepsSelection()
    {
        h->open(Top);
        h->tree->SetTmpKy();
        h->take();
        h->cancelMove = true;
        h->open(Ch1);
        QCOMPARE(h->take(), QStringList({"chk"}));
        QCOMPARE(h->tree->SlctdKy(), h->key(Top));
        // With a new page pending the selection returns to it.
        h->tree->trNew(2);
        h->open(Ch2);
        QCOMPARE(h->tree->SlctdKy(), QString("NewNode"));
        QCOMPARE(h->take(), QStringList({"msg:左のﾂﾘｰでﾍﾟｰｼﾞを指定して下さい", "chk"}));
    }

    void pendingNewPageIsDiscarded()
    {
        h->open(Appx);
        h->open(Index);
        QTreeWidgetItem* idx = h->item(Index);
        QCOMPARE(h->tree->imgKey(idx), QString("ndlef"));
        h->tree->trNew(2);
        QCOMPARE(h->tree->imgKey(idx), QString("ndopn"));
        QCOMPARE(idx->child(0)->text(0), QString("新規ﾍﾟｰｼﾞ"));
        QVERIFY(h->tree->bNewPending());
        h->take();
        h->open(Top);
        // The host is asked first, so that a refused move can still keep the new page. Only then
        // is the pending node dropped, and the page clicked is reported last.
        QCOMPARE(h->take(), QStringList({"chk", "msg:新規ﾍﾟｰｼﾞを破棄しました", "doc:0/1001/総論/0/0"}));
        QVERIFY(!h->tree->bNewPending());
        QVERIFY(!h->tree->node("NewNode"));
        QCOMPARE(idx->childCount(), 0);
        QCOMPARE(h->tree->imgKey(idx), QString("ndlef"));
        // Clicking the pending node itself keeps it.
        h->tree->trNew(1);
        h->take();
        h->click(h->tree->node("NewNode"));
        QVERIFY(h->tree->bNewPending());
        QCOMPARE(h->take(), QStringList({"chk"}));
    }

    // Blanks, quotes, ampersands and angle brackets are taken out anywhere in the text, not just
    // at its ends. When nothing is left, as in the last two rows, the old caption 第一章 stays
    // instead of an empty one.
    void captionEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("cleaned") << "  新 しい&題 "
                                 << "新しい題";
        QTest::newRow("quote inside") << "it's 題"
                                      << "its題";
        QTest::newRow("blanks only") << "   "
                                     << "第一章";
        QTest::newRow("removed characters only") << "\"'&<> "
                                                 << "第一章";
    }
    void captionEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        h->open(Top);
        h->open(Ch1);
        h->tree->StratEdt();
        auto* le = h->tree->trView->findChild<QLineEdit*>();
        QVERIFY(le);
        le->setText(typed);
        QTest::keyClick(le, Qt::Key_Return);
        // Qt's item delegates commit an edit ended by Enter through a queued call, so the new
        // caption arrives only once the pending events have run.
        QCoreApplication::processEvents();
        QCOMPARE(caption(Top, Ch1), stored);
        QCOMPARE(h->item(Ch1)->text(0), stored);
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc=?", {}, {int(Ch1)}).toString(), QString("第一章"));
        const QDateTime dy =
            zSvr::vDate(db().R_Val("Select dyUdt From tbTree Where noLfP=? And noLfC=?", {}, {int(Top), int(Ch1)}));
        // The row starts with the stamp day(1). An accepted caption must move it and a rejected
        // one must not write at all, so both sides are true for 新しい題 and both false for 第一章.
        QCOMPARE(dy != day(1), stored != "第一章");
    }

    // UdtNd takes the new title, the old title and the page. It cleans the title in the caller's
    // variable, so 節 A'改 comes back as 節A改, and renames the placements whose caption still equals
    // the old title, both in the table and on the nodes.
    void saveRenamesPlacementsWithTheOldTitle()
    {
        h->open(Top);
        h->open(Ch1);
        h->open(Ch2);
        QString t = "節 A'改";
        h->tree->UdtNd(t, "節A", SecA);
        QCOMPARE(t, QString("節A改"));
        QCOMPARE(h->item(SecA, Ch1)->text(0), t);
        QCOMPARE(h->item(SecA, Ch2)->text(0), t);
        QCOMPARE(caption(Ch1, SecA), t);
        QCOMPARE(caption(Ch2, SecA), t);
        // A placement with a caption of its own keeps it.
        QVERIFY(db().D_ExeSqB("Update tbTree Set szDoc='別名' Where noLfP=? And noLfC=?", {int(Ch2), int(SecA)}));
        h->fill();
        h->open(Top);
        h->open(Ch1);
        h->open(Ch2);
        QString t2 = "節A新";
        // The old title is now 節A改. It matches the caption under Ch1, which becomes 節A新, but not
        // 別名 under Ch2, which therefore stays.
        h->tree->UdtNd(t2, t, SecA);
        QCOMPARE(caption(Ch1, SecA), t2);
        QCOMPARE(caption(Ch2, SecA), QString("別名"));
        QCOMPARE(h->item(SecA, Ch2)->text(0), QString("別名"));
    }

    void newPageStoredAfterSave()
    {
        h->open(Top);
        h->open(Ch2);
        h->tree->trNew(1);
        QVERIFY(AddPage(1040, "新しい頁"));
        QString t = "新しい頁";
        h->tree->UdtNd(t, "", 1040);
        QVERIFY(!h->tree->bNewPending());
        const QString k = h->key(1040);
        QVERIFY(k.startsWith("N"));
        QCOMPARE(h->tree->curKy(), k);
        // inSrt is 2 because the new node follows 第一章 at 0 and 第二章 at 1. The zeros say that it is
        // an original placement, neither hidden nor protected.
        QCOMPARE(db().R_Row("Select inSrt, szDoc, boLnk, boHide, boHogo From tbTree Where noLfP=? And noLfC=?",
                            {int(Top), 1040}),
                 QVariantList({2, "新しい頁", 0, 0, 0})); // its place is stored at once
        QCOMPARE(h->captions(h->item(Top)), QStringList({"第一章", "第二章", "新しい頁", "日誌"}));
    }

    // The injected failure stops the insert of the placement. The node takes the new title but
    // keeps the key NewNode, so the same UdtNd call can be repeated and then succeeds.
    void failedStoreKeepsNewPagePending()
    {
        h->open(Top);
        h->open(Ch2);
        h->tree->trNew(1);
        QVERIFY(InjectFailure("failNew", "Insert", "NEW.noLfC = 1041"));
        QVERIFY(AddPage(1041, "題"));
        QString t = "題";
        h->tree->UdtNd(t, "", 1041);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("新規ﾍﾟｰｼﾞの位置をﾂﾘｰに登録できませんでした。\nもう一度保存して下さい"));
        QVERIFY(h->tree->bNewPending());
        QCOMPARE(h->tree->node("NewNode")->text(0), t);
        QVERIFY(DropFailure("failNew"));
        h->tree->UdtNd(t, "", 1041);
        QVERIFY(!h->tree->bNewPending());
        // Stored at its place among the siblings.
        QCOMPARE(db().R_Val("Select inSrt From tbTree Where noLfC=1041").toInt(), 2);
    }

    // TagTree first looks among the children of the selected node. Page 1007 is there already, so
    // its node is selected and the count stays at 2. Page 1009 is not, so a node with an X key is
    // added and the selection stays on the parent.
    void tagNodes()
    {
        h->open(Top);
        h->open(Ch2);
        h->take();
        QTreeWidgetItem* ch2 = h->item(Ch2);
        h->tree->TagTree("隠し節", "1007");
        QCOMPARE(h->tree->SlctdKy(), h->key(Hidden));
        QCOMPARE(ch2->childCount(), 2);
        h->tree->trView->setCurrentItem(ch2);
        h->tree->TagTree("索引", "1009");
        QCOMPARE(ch2->childCount(), 3);
        QTreeWidgetItem* tag = ch2->child(2);
        QVERIFY(uTrX::keyOf(tag).startsWith("X"));
        QCOMPARE(h->tree->imgKey(tag), QString("tgcls"));
        QCOMPARE(h->tree->SlctdKy(), uTrX::keyOf(ch2));
        QCOMPARE(h->take(), QStringList({"msg:ﾀｸﾞ(文書ﾃﾞｰﾀｰﾍﾞｰｽ内のﾘﾝｸ)を挿入しました"}));
        QString p, c;
        bool lnk = true;
        h->tree->GetPrCdNo(p, c, lnk, uTrX::keyOf(tag));
        QCOMPARE(p + "/" + c, QString("1003/1009"));
        QVERIFY(!lnk);
        // Opening it reports a tag page; it is gone after a rebuild.
        h->click(tag);
        QCOMPARE(h->docs(), QStringList({"doc:1003/1009/索引/1/0"}));
        // A tag node has no row in tbTree, so a rebuild from the table brings back just the two
        // stored children.
        h->tree->RefreshTree();
        QVERIFY(h->tree->node(uTrX::keyOf(h->item(Ch2))));
        QCOMPARE(h->captions(h->item(Ch2)), QStringList({"節A", "隠し節"}));
    }

    // Ch2 is opened and expanded, Ch1 only opened. The rebuild must therefore restore the expanded
    // state itself and not expand every node whose children had been read.
    void refreshTreeKeepsWhatIsSeen()
    {
        h->open(Top);
        h->item(Top)->setExpanded(true);
        h->open(Ch1);
        h->open(Ch2);
        h->item(Ch2)->setExpanded(true);
        h->open(SecA, Ch2);
        const QString before = h->key(SecA, Ch2);
        h->take();
        h->tree->RefreshTree();
        QVERIFY(h->log.isEmpty());
        QCOMPARE(uTrX::keyOf(h->tree->trView->topLevelItem(0)), QString("N0-1001"));
        QVERIFY(h->item(Top)->isExpanded());
        QVERIFY(h->item(Ch2)->isExpanded());
        QVERIFY(!h->item(Ch1)->isExpanded());
        // Keys are numbered afresh by a rebuild, so the old key no longer fits. Parent and page,
        // 1003-1005, still name the same node.
        QCOMPARE(h->tree->GetNdId(h->tree->node(h->tree->SlctdKy())), QString("1003-1005"));
        QVERIFY(h->tree->SlctdKy() != before);
    }

    void treeUnderRoot()
    {
        h->tree->ClearItem(true);
        h->tree->SetNodes("0", true);
        QTreeWidgetItem* root = h->tree->trView->topLevelItem(0);
        QCOMPARE(root->text(0), QString("Root"));
        QCOMPARE(uTrX::keyOf(root), QString("N-0"));
        QVERIFY(root->isExpanded());
        QCOMPARE(h->captions(root), QStringList({"総論", "付録"}));
        QCOMPARE(uTrX::keyOf(root->child(0)), QString("N0-1001"));
        h->take();
        h->click(root);
        QCOMPARE(h->docs(), QStringList({"doc:0/0/Root/0/0"}));
    }

    // Expanded nodes are passed as parent-page, each followed by a comma, and the selected node in
    // the same form without one. Keys would not do, since each control numbers its own.
    void expandedStateMovesBetweenControls()
    {
        h->open(Top);
        h->item(Top)->setExpanded(true);
        h->open(Ch1);
        h->item(Ch1)->setExpanded(true);
        h->open(Ch2);
        h->item(Ch2)->setExpanded(true);
        h->open(SecA, Ch2);
        QString exp, act;
        h->tree->GetExPndNds(exp, act);
        QCOMPARE(exp, QString("0-1001,1001-1002,1001-1003,"));
        QCOMPARE(act, QString("1003-1005"));
        // A node under a collapsed parent is not listed.
        h->item(Top)->setExpanded(false);
        QString exp2, act2;
        h->tree->GetExPndNds(exp2, act2);
        // Ch1 and Ch2 are still expanded themselves, but they cannot be seen under the collapsed
        // Top and so are left out.
        QCOMPARE(exp2, QString(""));

        TreeHost other;
        other.fill();
        other.tree->SetExPndNds(exp, act);
        QCOMPARE(other.docs(), QStringList({"doc:1003/1005/節A/0/0"}));
        QVERIFY(other.item(Ch1)->isExpanded());
        QCOMPARE(other.tree->GetNdId(other.tree->node(other.tree->SlctdKy())), QString("1003-1005"));
        // The first control keeps its own state.
        QCOMPARE(h->tree->GetNdId(h->tree->node(h->tree->SlctdKy())), QString("1003-1005"));
        QVERIFY(!h->item(Top)->isExpanded());
        // Nothing to restore changes nothing.
        QString e, a;
        other.log.clear();
        other.tree->SetExPndNds(e, a);
        QVERIFY(other.log.isEmpty());
    }

    // Given just a page number in act, SetExPndNds climbs from parent to parent and writes the
    // path back into both strings. From 1006 it meets 1002, 1001 and 0, which gives
    // 0-1001,1001-1002,1002- as the path and 1002-1006 as the node.
    void expandedStateFromPageNumber_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("exp");
        QTest::addColumn<QString>("act");
        QTest::addColumn<QStringList>("docs");
        QTest::newRow("two levels down") << "1006"
                                         << "0-1001,1001-1002,1002-"
                                         << "1002-1006" << QStringList({"doc:1002/1006/節B/0/0"});
        QTest::newRow("no placement") << "1030"
                                      << ",-"
                                      << "-1030" << QStringList();
        // 1050 and 1051 are each other's parent, so the climb never meets 0. It has to stop on
        // coming back to 1050, or it would not end, and no page is opened.
        QTest::newRow("cycle") << "1050"
                               << "1050,1050-1051,1051-"
                               << "1051-1050" << QStringList();
    }
    void expandedStateFromPageNumber()
    {
        QFETCH(QString, page);
        QFETCH(QString, exp);
        QFETCH(QString, act);
        QFETCH(QStringList, docs);
        // Two pages placed only under each other.
        QVERIFY(AddPage(1050, "環A") && AddPage(1051, "環B"));
        QVERIFY(Place(1051, 1050, 0, "環A") && Place(1050, 1051, 0, "環B", 0));
        QString e, a = page;
        h->tree->SetExPndNds(e, a);
        QCOMPARE(e, exp);
        QCOMPARE(a, act);
        QCOMPARE(h->docs(), docs);
    }
};

QTEST_MAIN(TestTrLoad)
#include "test_trload.moc"
