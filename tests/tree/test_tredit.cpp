// Editing the tree: placing and pasting pages, cut and paste, the page
// clipboard and its menu, opening down to a page, deleting and moving nodes.
// After every operation each placed page has exactly one original, and no
// refused or failed operation loses a placement.
#include "TreeHost.h"

#include <QMenu>
#include <QtTest>

using namespace TreeFixture;

// Edits a small tree through the control's copy, paste, delete and move calls, then compares the
// nodes, the rows in tbTree and the host's log. Each test gets a fresh host with four parent pages
// opened, because children become nodes only when their page is opened. A paste follows a fixed
// path: select a node, trCopy, select a target, trIns, and the page lands beside the target under
// the target's parent. Refused and failed operations are judged by comparing Rows() before and
// after, and cleanup checks the originals after each test.
class TestTrEdit : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h;

    // Gives 0 for an original, 1 for a link and -1 when page c has no row under p, so one call
    // tells both presence and kind.
    static int lnkOf(qint32 p, qint32 c)
    {
        return db().R_Val("Select boLnk From tbTree Where noLfP=? And noLfC=?", -1, {p, c}).toInt();
    }
    // Top must come before Ch1 and Ch2, whose nodes do not exist until Top is open. The later
    // lookups with h->item rely on these nodes.
    void openAll()
    {
        h->open(Top);
        h->open(Ch1);
        h->open(Ch2);
        h->open(Appx);
    }
    // trIns takes the caption by reference and may rewrite it, so it gets a local copy. The "*"
    // makes it use the page held in the slot; tests that pass slot -1 give the page number
    // instead.
    void paste(int slot)
    {
        QString sz = h->tree->clip().caption(slot);
        h->tree->trIns(slot, sz, "*");
    }
    // The parent picks one placement of a page that has several, as SecA has under Ch1 and Ch2.
    // Selecting this way logs nothing, so a test can compare the log of the paste alone.
    void select(qint32 no, qint32 parent = -1) { h->tree->trView->setCurrentItem(h->item(no, parent)); }
    // A failed comparison here marks the running test as failed but returns only from this helper,
    // not from the test that called it.
    static void invariants() { QCOMPARE(BadOriginals(), QList<qint32>()); }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    void init()
    {
        QVERIFY(m_db.fresh(h));
        openAll();
        h->take();
    }
    void cleanup()
    {
        invariants();
        h.reset();
    }
    void cleanupTestCase() { m_db.finish(); }

    void pasteOfAPlacedPageIsALink()
    {
        select(SecB);
        h->tree->trCopy(false);
        select(Index);
        paste(0);
        // SecB keeps its original under Ch1, so the row under Appx must be a link. The node agrees
        // with the row: its key starts with L and its image is the link form of a leaf.
        QCOMPARE(lnkOf(Appx, SecB), 1);
        QCOMPARE(h->captions(h->item(Appx)), QStringList({"索引", "節B"}));
        QVERIFY(h->key(SecB, Appx).startsWith("L"));
        QCOMPARE(h->tree->imgKey(h->item(SecB, Appx)), QString("lklef"));
        QCOMPARE(h->take(), QStringList({"msg:ﾍﾟｰｼﾞを挿入しました", "doc:1008/1006/節B/0/0"}));
        QCOMPARE(db().R_Val("Select inSrt From tbTree Where noLfP=1008 And noLfC=1006").toInt(), 100);
        // The changed folder is recorded by its parent and its own number, here 0 and 1008.
        QVERIFY(h->tree->srtSet().contains("0-1008"));
    }

    void pasteOfAPageWithoutOriginalIsTheOriginal_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("onlyLinks");
        QTest::newRow("no placement") << int(Orphan) << false;
        QTest::newRow("links only") << int(SecA) << true;
    }
    void pasteOfAPageWithoutOriginalIsTheOriginal()
    {
        // A page gets its original from the paste when it has none, whether it has no row at all
        // or only links. In the second case the update turns both rows of 1005 into links, and the
        // new row with boLnk 0 is the single original that cleanup then expects.
        QFETCH(int, page);
        QFETCH(bool, onlyLinks);
        if (onlyLinks)
            QVERIFY(db().D_ExeSq("Update tbTree Set boLnk=1 Where noLfC=1005"));
        select(Index);
        // The blank and the quote are dropped, and the cleaned caption comes back through the
        // reference. The same text must be in szDoc.
        QString sz = "置 いた'頁";
        h->tree->trIns(-1, sz, QString::number(page));
        QCOMPARE(sz, QString("置いた頁"));
        QCOMPARE(lnkOf(Appx, page), 0);
        QVERIFY(h->key(page, Appx).startsWith("N"));
        QCOMPARE(db().R_Val("Select szDoc From tbTree Where noLfP=1008 And noLfC=?", {}, {page}).toString(), sz);
    }

    void cutAndPasteMovesThePlacement()
    {
        select(SecA, Ch1);
        h->tree->trCopy(true);
        QTreeWidgetItem* cut = h->item(SecA, Ch1);
        QVERIFY(uTrX::isCut(cut));
        QCOMPARE(cut->foreground(0).color(), QColor(224, 224, 224));
        select(Index);
        paste(0);
        // The original moves with the page: the row under Ch1 is gone, the one under Appx has
        // boLnk 0, and the link under Ch2 stays a link. A cut that lost this flag would leave 1005
        // with links only.
        QCOMPARE(lnkOf(Ch1, SecA), -1);
        QCOMPARE(lnkOf(Appx, SecA), 0);
        QCOMPARE(lnkOf(Ch2, SecA), 1);
        QVERIFY(h->tree->cutList().isEmpty());
        QCOMPARE(h->captions(h->item(Ch1)), QStringList({"節B"}));
        QVERIFY(h->key(SecA, Appx).startsWith("N"));
        QCOMPARE(h->tree->SlctdKy(), h->key(SecA, Appx));
    }

    // Cut and paste under the same parent is a move among the siblings.
    void cutAndPasteUnderTheSameParentMoves()
    {
        select(SecA, Ch1);
        h->tree->trCopy(true);
        // SecA is already under Ch1, yet this is not refused as a second placement because the
        // paste takes the cut one away. The order goes from A, B to B, A and the row stays the
        // original; trSort then writes that order to inSrt.
        select(SecB, Ch1);
        paste(0);
        QCOMPARE(h->captions(h->item(Ch1)), QStringList({"節B", "節A"}));
        QCOMPARE(lnkOf(Ch1, SecA), 0);
        QVERIFY(h->tree->cutList().isEmpty());
        h->tree->trSort();
        QCOMPARE(db().R_Val("Select noLfC From tbTree Where noLfP=1002 Order By inSrt", 0).toInt(), int(SecB));
        invariants();
    }

    // A tag node is a view of a link in the text: cutting it and pasting
    // elsewhere places the page and deletes no placement row.
    void cutTagNodeDeletesNoPlacement()
    {
        // A tag node of page 1005 beside its real placement under 1002.
        select(Ch1);
        h->tree->TagTree("別名", "1005");
        QTreeWidgetItem* tag = nullptr;
        // The tag and the real node share page number and parent, so the key prefix X is what
        // tells them apart.
        for (int i = 0; i < h->item(Ch1)->childCount(); ++i)
            if (uTrX::keyOf(h->item(Ch1)->child(i)).startsWith('X'))
                tag = h->item(Ch1)->child(i);
        QVERIFY(tag);
        h->tree->trView->setCurrentItem(tag);
        h->tree->trCopy(true);
        select(Index);
        paste(0);
        // The original under Ch1 is untouched, so the pasted page becomes a link. Treating the tag
        // like a placement would have deleted that original.
        QCOMPARE(lnkOf(Ch1, SecA), 0);
        QCOMPARE(lnkOf(Appx, SecA), 1);
        QVERIFY(h->key(SecA, Ch1).startsWith('N'));
        invariants();
    }

    void refusedPasteKeepsEverything_data()
    {
        QTest::addColumn<int>("copied");
        QTest::addColumn<int>("copiedUnder");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("message");
        const QString twice = "同一文書へのﾘﾝｸは登録できません";
        const QString cycle = "ﾍﾟｰｼﾞをそのﾍﾟｰｼﾞ自身やその下位のﾍﾟｰｼﾞの下に置くことはできません";
        // The paste goes under the parent of the "at" page. Beside SecB, SecA would be in Ch1
        // twice; beside SecA, Ch1 would lie under itself; beside SecB, Top would lie under its own
        // child Ch1.
        QTest::newRow("beside itself") << int(SecA) << int(Ch1) << false << int(SecB) << twice;
        QTest::newRow("under itself") << int(Ch1) << int(Top) << true << int(SecA) << cycle;
        QTest::newRow("under a descendant") << int(Top) << 0 << false << int(SecB) << cycle;
    }
    void refusedPasteKeepsEverything()
    {
        QFETCH(int, copied);
        QFETCH(int, copiedUnder);
        QFETCH(bool, cut);
        QFETCH(int, at);
        QFETCH(QString, message);
        select(copied, copiedUnder);
        h->tree->trCopy(cut);
        const QStringList rows = Rows();
        // Counts the nodes at all levels, so a node added to the view and left there shows even
        // when the rows are unchanged.
        const int nodes = int(h->tree->trView->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size());
        // SecA has two placements, and only the one under Ch1 makes the cycle this case needs.
        select(at, at == SecA ? int(Ch1) : -1);
        h->take();
        paste(0);
        QCOMPARE(Prompt::Script::Last().text, message);
        QCOMPARE(Rows(), rows);
        QCOMPARE(int(h->tree->trView->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size()), nodes);
        // A refused cut stays pending, so the page can still be pasted elsewhere.
        QCOMPARE(h->tree->cutList().size(), cut ? 1 : 0);
        QVERIFY(h->docs().isEmpty());
    }

    void emptySlotPlacesNothing()
    {
        select(SecB);
        h->tree->trCopy(false);
        // ClearItem(true) empties the clipboard too, so slot 0 holds nothing. The calls then try
        // an empty slot, page 0 and a page number that does not exist. With Top selected, a wrong
        // insert would add a third top node.
        h->tree->ClearItem(true);
        h->tree->SetNodes("0");
        select(Top);
        const QStringList rows = Rows();
        QString sz = "節B";
        h->tree->trIns(0, sz, "*");
        h->tree->trIns(-1, sz, "0");
        h->tree->trIns(-1, sz, "9999");
        QCOMPARE(Rows(), rows);
        QCOMPARE(h->tree->trView->topLevelItemCount(), 2);
    }

    void failedCutAndPasteLeavesTheDatabase_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("when");
        // A move needs both a new row and the removal of the old one. Whichever statement fails,
        // the other must leave no trace, or the page would be placed twice or lost.
        QTest::newRow("insert fails") << "Insert"
                                      << "NEW.noLfC = 1005";
        QTest::newRow("delete fails") << "Delete"
                                      << "OLD.noLfC = 1005";
    }
    void failedCutAndPasteLeavesTheDatabase()
    {
        QFETCH(QString, event);
        QFETCH(QString, when);
        select(SecA, Ch1);
        h->tree->trCopy(true);
        select(Index);
        const QStringList rows = Rows();
        QVERIFY(InjectFailure("failPaste", event, when));
        h->take();
        paste(0);
        // The failure is lifted before the comparisons, so one that fails and ends the test does
        // not leave it in force. The cut is still pending, which lets the second paste complete
        // the move.
        QVERIFY(DropFailure("failPaste"));
        QCOMPARE(Rows(), rows);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾍﾟｰｼﾞを挿入できませんでした"));
        QCOMPARE(h->captions(h->item(Appx)), QStringList({"索引"}));
        QVERIFY(h->item(SecA, Ch1));
        QCOMPARE(h->tree->cutList().size(), 1);
        QVERIFY(h->log.isEmpty());
        // The paste works once the database does.
        paste(0);
        QCOMPARE(lnkOf(Appx, SecA), 0);
        QCOMPARE(lnkOf(Ch1, SecA), -1);
    }

    void pasteOnThePendingNewPage()
    {
        select(Index);
        h->tree->trNew(1);
        // The paste takes the place of the pending node instead of going beside it, so Appx ends
        // with two children and no NewNode. Page 1030 has no other placement and becomes an
        // original.
        QString sz = "孤立";
        h->tree->trIns(-1, sz, "1030");
        QVERIFY(!h->tree->bNewPending());
        QVERIFY(!h->tree->node("NewNode"));
        QCOMPARE(h->captions(h->item(Appx)), QStringList({"索引", "孤立"}));
        QCOMPARE(lnkOf(Appx, Orphan), 0);
    }

    void clipboardAndItsMenu()
    {
        for (int i = 0; i < 3; ++i) {
            QVERIFY(AddPage(1060 + i, QString("追加%1").arg(i)));
            QVERIFY(Place(Appx, 1060 + i, 10 + i, QString("追加%1").arg(i)));
        }
        h->fill();
        openAll();
        QMenu menu;
        QAction* picker = menu.addAction("既存ﾍﾟｰｼﾞを参照(ﾘﾝｸ)");
        QAction* tail = menu.addAction("後");
        uTrXClipMenu binder(h->tree, &menu, picker);
        QVERIFY(!binder.separator()->isVisible());
        // The two actions added here and the separator, which exists from the start but stays
        // hidden while the clipboard is empty.
        QCOMPARE(menu.actions().size(), 3);
        // The pending new page cannot be copied.
        select(Index);
        h->tree->trNew(1);
        h->tree->trCopy(false);
        QCOMPARE(h->tree->clip().count(), 0);
        h->open(Top);
        // Eleven pages go into ten slots, newest first, and the second copy of each adds nothing.
        // Slot 0 is 1061, slot 1 is 1060, then Index, Hidden, SecB at 4, and so on to Appx at 9;
        // Top, copied first, drops out.
        const QList<qint32> pages{Top, Appx, Ch1, Ch2, Diary, SecA, SecB, Hidden, Index, 1060, 1061};
        for (qint32 p : pages) {
            select(p);
            h->tree->trCopy(false);
            h->tree->trCopy(false);
        }
        QCOMPARE(h->tree->clip().count(), 10);
        QCOMPARE(h->tree->clip().slot(0), 1061);
        QCOMPARE(h->tree->clip().slot(9), int(Appx));
        QVERIFY(!h->tree->clip().contains(Top));
        QVERIFY(binder.separator()->isVisible());
        QCOMPARE(binder.entries().size(), 10);
        QCOMPARE(binder.entries()[0]->text(), QString("追加1"));
        QCOMPARE(menu.actions().indexOf(binder.separator()), 1);
        QCOMPARE(menu.actions().last(), tail);
        // Copying a page already held changes nothing; the entry pastes its page.
        select(Hidden);
        h->tree->trCopy(false);
        QCOMPARE(h->tree->clip().slot(0), 1061);
        select(Index);
        // Entry 9 is Appx, and beside Index it would land under itself, so it is refused. Entry 4
        // is SecB, which goes in as a link. The selection stays on Index between the two.
        binder.entries()[9]->trigger();
        QCOMPARE(lnkOf(Appx, Appx), -1);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("ﾍﾟｰｼﾞをそのﾍﾟｰｼﾞ自身やその下位のﾍﾟｰｼﾞの下に置くことはできません"));
        binder.entries()[4]->trigger();
        QCOMPARE(lnkOf(Appx, SecB), 1);
        h->tree->ClearItem(true);
        QCOMPARE(binder.entries().size(), 0);
        QVERIFY(!binder.separator()->isVisible());
    }

    void openDownToAPage_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::newRow("page number") << "1006"
                                     << "doc:1002/1006/節B/0/0";
        // A path runs from the page up to 0. This one names the link under 1003, where the bare
        // number 1005 would lead to the original under 1002.
        QTest::newRow("path to the link") << "1005,1003,1001,0"
                                          << "doc:1003/1005/節A/0/0";
        // Page 1099 is not under 1001, so the path cannot be followed to 1005 and another child of
        // 1001 opens. The check of the leaf is therefore skipped for this case.
        QTest::newRow("broken path") << "1005,1099,1001,0"
                                     << "doc:1001/1004/日誌/0/0";
        QTest::newRow("no original") << "1005"
                                     << "";
        QTest::newRow("cycle of originals") << "1050"
                                            << "";
        QTest::newRow("zero") << "0"
                              << "";
    }
    void openDownToAPage()
    {
        QFETCH(QString, target);
        QFETCH(QString, shown);
        QVERIFY(AddPage(1050, "環A") && AddPage(1051, "環B"));
        // Each page has its original under the other, so climbing from 1050 gives 1051, then 1050
        // again, and never reaches 0. The search must end by itself and open nothing.
        QVERIFY(Place(1051, 1050, 0, "環A") && Place(1050, 1051, 0, "環B"));
        if (QString(QTest::currentDataTag()) == "no original")
            QVERIFY(db().D_ExeSq("Update tbTree Set boLnk=1 Where noLfC=1005"));
        h->fill();
        h->tree->SetLeaf(target);
        QCOMPARE(h->docs(), shown.isEmpty() ? QStringList() : QStringList({shown}));
        if (!shown.isEmpty() && !target.contains("1099"))
            QCOMPARE(h->tree->sGetLeaf().split(',').first(), target.split(',').first());
        // Tidy the cycle away so that the invariants speak of the fixture only.
        QVERIFY(db().D_ExeSq("Delete From tbTree Where noLfC In (1050, 1051)"));
        // Only the row under 1002 becomes an original again; the one under 1003 stays a link.
        // Resetting both would give 1005 two originals and fail cleanup.
        if (QString(QTest::currentDataTag()) == "no original")
            QVERIFY(db().D_ExeSq("Update tbTree Set boLnk=0 Where noLfP=1002 And noLfC=1005"));
    }

    void leafPath()
    {
        h->tree->trView->clearSelection();
        QCOMPARE(h->tree->sGetLeaf(), QString());
        select(Top);
        QCOMPARE(h->tree->sGetLeaf(), QString("1001,0"));
        select(SecA, Ch2);
        QCOMPARE(h->tree->sGetLeaf(), QString("1005,1003,1001,0"));
        h->tree->ClearItem(true);
        // With true the tree has a node for the root itself, which adds one more 0 to the path:
        // 1001,0 becomes 1001,0,0.
        h->tree->SetNodes("0", true);
        h->tree->SetLeaf("1001,0,0");
        QCOMPARE(h->tree->sGetLeaf(), QString("1001,0,0"));
    }

    void deleteAsksWithTheHostsLines()
    {
        select(Index);
        const QStringList rows = Rows();
        Prompt::Script::Answer(Prompt::Cancel);
        // An empty key means the current node and asks first, with the caller's line above the
        // question. A call that names a key deletes without asking.
        h->tree->trNdDL("", "下位ﾍﾟｰｼﾞがあります");
        QCOMPARE(Prompt::Script::Last().text, QString("下位ﾍﾟｰｼﾞがあります\n現在のﾍﾟｰｼﾞを削除して良いですか"));
        QCOMPARE(Prompt::Script::Last().style, int(Prompt::OkCancel));
        QCOMPARE(Rows(), rows);
        // The only child goes; its parent turns into a leaf and is shown.
        Prompt::Script::Answer(Prompt::Ok);
        h->tree->trNdDL("", "");
        QCOMPARE(Prompt::Script::Last().text, QString("現在のﾍﾟｰｼﾞを削除して良いですか"));
        QCOMPARE(lnkOf(Appx, Index), -1);
        QCOMPARE(db().R_Val("Select Count(*) From msDoc Where noDoc=1009").toInt(), 1);
        QCOMPARE(h->tree->imgKey(h->item(Appx)), QString("ndlef"));
        QCOMPARE(h->docs(), QStringList({"doc:0/1008/付録/0/1"}));
    }

    void deletingTheOriginalHandsItOn()
    {
        const QString k = h->key(SecA, Ch1);
        h->tree->trNdDL(k, "");
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QCOMPARE(lnkOf(Ch1, SecA), -1);
        // The remaining link under Ch2 is promoted from 1 to 0, and its node changes along with
        // the row. Without this, page 1005 would have no original left.
        QCOMPARE(lnkOf(Ch2, SecA), 0);
        QVERIFY(!uTrX::isLnk(h->item(SecA, Ch2)));
        QCOMPARE(h->tree->imgKey(h->item(SecA, Ch2)), QString("ndlef"));
        // A key that names no node does nothing.
        h->tree->trNdDL(k, "");
    }

    void deleteOfNodesWithoutRows()
    {
        const QStringList rows = Rows();
        select(SecB);
        h->tree->trNew(1);
        h->tree->trNdDL("NewNode", "");
        QVERIFY(!h->tree->bNewPending());
        select(Ch2);
        h->tree->TagTree("節B", "1006");
        // Ch2 has two real children, so the tag added to it is at index 2.
        const QString tag = uTrX::keyOf(h->item(Ch2)->child(2));
        QVERIFY(tag.startsWith("X"));
        h->tree->trNdDL(tag, "");
        QCOMPARE(Rows(), rows);
        QCOMPARE(h->item(Ch2)->childCount(), 2);
    }

    void moveAmongSiblings()
    {
        select(Ch1);
        QTreeWidgetItem* ch1 = h->item(Ch1);
        ch1->setExpanded(true);
        bool nw = true, prv = true, nxt = true, cord = true;
        h->tree->trChkDcm(nw, prv, nxt, cord);
        QVERIFY(!nw && !prv && nxt && !cord);
        // Ch1 is the first of three, so moving up changes nothing. Moving down gives 2, 1, diary,
        // then 2, diary, 1, and the last call at the end changes nothing again.
        h->tree->trMove(false);
        QCOMPARE(h->captions(h->item(Top)), QStringList({"第一章", "第二章", "日誌"}));
        h->tree->trMove(true);
        QCOMPARE(h->captions(h->item(Top)), QStringList({"第二章", "第一章", "日誌"}));
        QCOMPARE(h->tree->SlctdKy(), uTrX::keyOf(ch1));
        // A QTreeWidget node that is taken out and put back loses its expanded state unless it is
        // restored, so the state is checked along with the children.
        QVERIFY(ch1->isExpanded());
        QCOMPARE(ch1->childCount(), 2);
        h->tree->trChkDcm(nw, prv, nxt, cord);
        QVERIFY(prv && nxt);
        h->tree->trMove(true);
        h->tree->trMove(true);
        QCOMPARE(h->captions(h->item(Top)), QStringList({"第二章", "日誌", "第一章"}));
        h->tree->trChkDcm(nw, prv, nxt, cord);
        QVERIFY(prv && !nxt);
        // Nothing is written until the order is stored.
        QCOMPARE(db().R_Val("Select inSrt From tbTree Where noLfP=1001 And noLfC=1002").toInt(), 0);
        h->tree->trSort();
        // Orders count from 0, so the third place is stored as 2.
        QCOMPARE(db().R_Val("Select inSrt From tbTree Where noLfP=1001 And noLfC=1002").toInt(), 2);
        // A protected node keeps its colour when moved.
        select(Appx);
        // Appx is the second of two top pages, so this call really moves it, ahead of Top.
        h->tree->trMove(false);
        QCOMPARE(h->item(Appx)->foreground(0).color(), QColor(192, 0, 0));
        // Tag nodes are not offered for moving; no selection keeps the caller's values.
        select(Ch2);
        h->tree->TagTree("索引", "1009");
        h->tree->trView->setCurrentItem(h->item(Ch2)->child(2));
        h->tree->trChkDcm(nw, prv, nxt, cord);
        QVERIFY(!prv && !nxt);
        h->tree->trView->clearSelection();
        // Both flags are set to true first, because the tag check left them false and an untouched
        // value could not be told from a written one.
        prv = nxt = true;
        h->tree->trChkDcm(nw, prv, nxt, cord);
        QVERIFY(prv && nxt);
        QString sz = "keep";
        h->tree->GetNodeText(sz);
        QCOMPARE(sz, QString("keep"));
    }
};

QTEST_MAIN(TestTrEdit)
#include "test_tredit.moc"
