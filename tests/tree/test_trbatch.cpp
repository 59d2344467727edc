// The batch dialog: links, copies, moves and deletes of many child placements,
// driven through its buttons on the fixture database. After every case, done or
// refused or failed, each placed page keeps one original and no page stands
// under itself.
#include "OtherWriter.h"
#include "TreeHost.h"

#include "core/UsrDb.h"
#include "tree/TreeBatch.h"
#include "tree/TreeDb.h"
#include "tree/sbTrRet.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace TreeFixture;

namespace {

// No page reaches itself through its placements.
bool NoCycle()
{
    // Placements at the root are skipped, as 0 is no page. A loop would show as a placement whose
    // child already stands above its parent, or is that parent.
    for (const QVariantList& r : db().R_Ary("Select noLfP, noLfC From tbTree Where noLfP <> 0").rows)
        if (TreeDb::IsAboveOrSelf(r[1].toInt(), r[0].toInt()))
            return false;
    return true;
}

// Gives the children of p as "page:boLnk:inSrt:boHide boHogo", the last two digits run together.
// In the fixture under(1003) gives "1005:1:0:00" and "1007:0:1:10": a link first, then an original
// placement that is hidden and not protected.
QStringList under(qint32 p)
{
    QStringList l;
    // The page number as second sort key keeps the order fixed when siblings share an order
    // number, as the three dated pages under 1004 do with 100.
    for (const QVariantList& r :
         db().R_Ary("Select noLfC, boLnk, inSrt, boHide, boHogo From tbTree Where noLfP=? Order By inSrt, noLfC", {p})
             .rows)
        l << QString("%1:%2:%3:%4%5")
                 .arg(r[0].toInt())
                 .arg(r[1].toInt())
                 .arg(r[2].toInt())
                 .arg(r[3].toInt())
                 .arg(r[4].toInt());
    return l;
}

} // namespace

// A case selects the caller's page with select(), works the dialog through run(), then compares
// placements read back from the database, by under() for one parent or Rows() for the whole tree.
// What the tree control displays is not compared.
class TestTrBatch : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h;
    sbTrRet& d = sbTrRet::inst();

    // item() finds only nodes that are already in the tree, so the pages on the way are opened
    // first, 1001 before the two that stand under it. Without a parent the first match in display
    // order is taken: 1005 would be the one under 1002.
    void select(qint32 no, qint32 parent = -1)
    {
        h->open(Top);
        h->open(Ch1);
        h->open(Ch2);
        h->click(h->item(no, parent));
    }
    // Opens the dialog in a mode; inside it opens `path` down from the top (0 the
    // root, empty nothing), leaves `untick` unticked and presses button `button`.
    void run(int mode, QList<qint32> path, int button, QList<qint32> untick = {}, bool links = false,
             std::function<void()> meanwhile = {})
    {
        // The script is handed over before the Act call below, because that call does not come
        // back until the dialog is done. It captures copies of the arguments.
        Prompt::Script::Dialog([=, this](QDialog*) {
            d.show();
            uTrX* t = d.uTrx;
            qint32 parent = 0;
            // The parent goes along with each step, since a page can have several placements:
            // {Top, Ch2, SecA} reaches 1005 under 1003, not the one under 1002. The page clicked
            // last is the one picked.
            for (qint32 p : path) {
                QTreeWidgetItem* it = t->node(p == 0 ? QString("N-0") : TreeHost::keyIn(t, p, parent));
                TreeHost::clickIn(t, it);
                it->setExpanded(true);
                parent = p;
            }
            for (int i = 0; i < d.trView->topLevelItemCount(); ++i) {
                QTreeWidgetItem* it = d.trView->topLevelItem(i);
                // The row's data is one leading character followed by the page number, so mid(1)
                // gives the number. Ticks are only taken away; the other rows stay as the dialog
                // filled them.
                if (untick.contains(it->data(0, Qt::UserRole).toString().mid(1).toInt()))
                    it->setCheckState(0, Qt::Unchecked);
            }
            // Set on every run, to off as well, because the one instance d serves all cases and
            // could carry over an earlier tick.
            d.chLnk->setChecked(links);
            // Runs after the list is filled and ticked but before the button, so the database can
            // change behind the dialog's back.
            if (meanwhile)
                meanwhile();
            // When sending or getting, button 0 makes links, 1 new pages and 2 moves; in the
            // delete mode button 0 deletes.
            d.cmRet[button]->click();
            return int(d.result());
        });
        if (mode == 0)
            d.ActS(h->tree);
        else if (mode == 1)
            d.ActG(h->tree);
        else
            d.ActD(h->tree);
        // What the callers do after the dialog.
        Usr::TrChkLnk(false);
        // Some cases select and run again in the same window, so the tree has to follow the
        // database first.
        h->tree->RefreshTree();
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    // Each data row gets its own database copy and window, and fresh() also clears the prompt
    // script, so answers and recorded questions don't leak between rows.
    void init() { QVERIFY(m_db.fresh(h)); }
    // If a check fails here the function returns before h.reset(); the next init() drops the old
    // window itself before it swaps the database.
    void cleanup()
    {
        QCOMPARE(BadOriginals(), QList<qint32>());
        QVERIFY(NoCycle());
        h.reset();
    }
    void cleanupTestCase() { m_db.finish(); }

    // Send and get, each button, to and from pages with and without children.
    void actions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint32>("current"); // the caller's selected page
        QTest::addColumn<QList<qint32>>("pick"); // the way to the page picked in the dialog
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<qint32>>("untick");
        // A is the page that receives the placements and B the one they come from, each with its
        // expected rows in the format of under().
        QTest::addColumn<qint32>("checkA");
        QTest::addColumn<QStringList>("rowsA");
        QTest::addColumn<qint32>("checkB");
        QTest::addColumn<QStringList>("rowsB");
        const QList<qint32> none;
        // 1008 holds 1009 at order number 0, so the two links get 1 and 2, while 1002 keeps its
        // originals.
        QTest::newRow("send links after the last child")
            << 0 << qint32(Ch1) << QList<qint32>{Appx} << 0 << none << qint32(Appx)
            << QStringList({"1009:0:0:00", "1005:1:1:00", "1006:1:2:00"}) << qint32(Ch1)
            << QStringList({"1005:0:0:00", "1006:0:1:00"});
        // 1005 arrives as the link it was under 1003, and 1007 keeps its hidden mark (the 1 in
        // "10").
        QTest::newRow("send move keeps marks, source emptied")
            << 0 << qint32(Ch2) << QList<qint32>{Appx} << 2 << none << qint32(Appx)
            << QStringList({"1009:0:0:00", "1005:1:1:00", "1007:0:2:10"}) << qint32(Ch2) << QStringList();
        // Order numbers are given to the ticked pages only: 1007 gets 1 here, not the 2 it has in
        // the row above.
        QTest::newRow("move of an unticked child leaves it")
            << 0 << qint32(Ch2) << QList<qint32>{Appx} << 2 << QList<qint32>{SecA} << qint32(Appx)
            << QStringList({"1009:0:0:00", "1007:0:1:10"}) << qint32(Ch2) << QStringList({"1005:1:0:00"});
        QTest::newRow("send to the root puts the pages at the top level")
            << 0 << qint32(Appx) << QList<qint32>{0} << 2 << none << qint32(0)
            << QStringList({"1001:0:0:00", "1008:0:1:01", "1009:0:2:00"}) << qint32(Appx) << QStringList();
        // The mirror image of the first row: the selected page is now the target and the picked
        // one the source, with the same result.
        QTest::newRow("get links from the picked page")
            << 1 << qint32(Appx) << QList<qint32>{Top, Ch1} << 0 << none << qint32(Appx)
            << QStringList({"1009:0:0:00", "1005:1:1:00", "1006:1:2:00"}) << qint32(Ch1)
            << QStringList({"1005:0:0:00", "1006:0:1:00"});
        // 1003 already has a link to 1005, so that page is passed over and its original stays
        // under 1002. Only 1006 moves, to 2, after 1007 at 1.
        QTest::newRow("a page already under the target is left where it was")
            << 0 << qint32(Ch1) << QList<qint32>{Top, Ch2} << 2 << none << qint32(Ch2)
            << QStringList({"1005:1:0:00", "1007:0:1:10", "1006:0:2:00"}) << qint32(Ch1)
            << QStringList({"1005:0:0:00"});
    }
    void actions()
    {
        QFETCH(int, mode);
        QFETCH(qint32, current);
        QFETCH(QList<qint32>, pick);
        QFETCH(int, button);
        QFETCH(QList<qint32>, untick);
        QFETCH(qint32, checkA);
        QFETCH(QStringList, rowsA);
        QFETCH(qint32, checkB);
        QFETCH(QStringList, rowsB);
        select(current);
        run(mode, pick, button, untick);
        QCOMPARE(under(checkA), rowsA);
        QCOMPARE(under(checkB), rowsB);
    }

    // The extra placement of 1009 is a link because its original stands under 1008; a second
    // original would fail the check in cleanup(). Its order number 4 tells a number carried over
    // from one given anew, which would not start at 4.
    void copyAsNewPages()
    {
        // Page 1002's two children become pages 1031 and 1032 (the largest was 1030).
        QVERIFY(Place(SecB, Index, 4, "索引", 1));
        select(Ch1);
        // The last argument ticks chLnk, the only run here that does.
        run(0, {Appx}, 1, {}, true);
        QCOMPARE(under(Appx), QStringList({"1009:0:0:00", "1031:0:1:00", "1032:0:2:00"}));
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc=1032").toString(), QString("節B"));
        QCOMPARE(db().R_Val("Select txDoc From msDoc Where noDoc=1031").toString(), QString("節の本文 it's quoted"));
        // The copy must get a wkRnd of its own instead of taking over the one of 1005.
        QVERIFY(db().R_Val("Select wkRnd From msDoc Where noDoc=1031").toDouble()
                != db().R_Val("Select wkRnd From msDoc Where noDoc=1005").toDouble());
        // The copy of 1006 links to the children of 1006, with their order numbers.
        QCOMPARE(under(1032), QStringList({"1009:1:4:00"}));
        // 1005 has no children, so its copy has none either.
        QCOMPARE(under(1031), QStringList());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<qint32>("current");
        QTest::addColumn<QList<qint32>>("pick");
        QTest::newRow("move under a descendant") << 2 << qint32(Top) << QList<qint32>{Top, Ch1, SecB};
        QTest::newRow("link under a descendant") << 0 << qint32(Top) << QList<qint32>{Top, Ch1, SecB};
        // 1002 is both the target and one of the ticked children of 1001. Linking it is refused as
        // a loop, whereas moving it alone counts as nothing to place (see nothingToPlace).
        QTest::newRow("link of the target under itself") << 0 << qint32(Top) << QList<qint32>{Top, Ch1};
    }
    void refusals()
    {
        QFETCH(int, button);
        QFETCH(qint32, current);
        QFETCH(QList<qint32>, pick);
        select(current);
        const QStringList before = Rows();
        run(0, pick, button);
        // One bad page refuses the whole batch: 1003 and 1004 could stand under 1006 without a
        // loop, yet they are not placed either.
        QCOMPARE(Rows(), before);
        QVERIFY(Prompt::Script::AskedAll().size() >= 1);
        QCOMPARE(Prompt::Script::AskedAll().last().text, TreeDb::kMsgCycle);
    }

    // Nothing left to place is said as such, not as a failure.
    void nothingToPlace_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("movedAway");
        QTest::newRow("move of the target page alone") << 2 << false;
        QTest::newRow("move: ticked pages moved away meanwhile") << 2 << true;
        QTest::newRow("links: ticked pages moved away meanwhile") << 0 << true;
    }
    void nothingToPlace()
    {
        QFETCH(int, button);
        QFETCH(bool, movedAway);
        select(Top);
        // With these unticked, 1002 is the only ticked child of 1001, and it is the target too.
        const QList<qint32> others = {Ch2, Diary, Ghost};
        run(0, {Top, Ch1}, button, movedAway ? QList<qint32>() : others, false, [movedAway] {
            // Moves all children of 1001 to the top level, so the ticked pages no longer stand
            // under the source when the button is pressed. A failing QVERIFY leaves only this
            // lambda, not the test function.
            if (movedAway)
                QVERIFY(db().D_ExeSqB("Update tbTree Set noLfP=0 Where noLfP=?", {qint32(Top)}));
        });
        QCOMPARE(under(Ch1), QStringList({"1005:0:0:00", "1006:0:1:00"}));
        QVERIFY(!Prompt::Script::AskedAll().isEmpty());
        QCOMPARE(Prompt::Script::AskedAll().last().text, QString("複写・移動するﾍﾟｰｼﾞがありません"));
    }

    void failureChangesNothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("when");
        // 1006 is the second child of 1002, so the failure comes when part of the batch has
        // already been written and has to be taken back.
        QTest::newRow("move: second insert") << 2 << "Insert"
                                             << "NEW.noLfC = 1006";
        QTest::newRow("move: removal from the source") << 2 << "Delete"
                                                       << "OLD.noLfC = 1006";
        QTest::newRow("links: second insert") << 0 << "Insert"
                                              << "NEW.noLfC = 1006";
        // 1032 is the number the second copy gets, as the largest in the fixture is 1030.
        QTest::newRow("new pages: second placement") << 1 << "Insert"
                                                     << "NEW.noLfC = 1032";
    }
    void failureChangesNothing()
    {
        QFETCH(int, button);
        QFETCH(QString, event);
        QFETCH(QString, when);
        select(Ch1);
        const QStringList before = Rows();
        // Rows() sees placements only; the count shows whether copied pages stay behind in msDoc
        // after a failure.
        const int pages = db().R_Val("Select Count(*) From msDoc").toInt();
        QVERIFY(InjectFailure("fail1", event, when));
        run(0, {Appx}, button);
        // The trigger lives in the database, so it has to go before the second run below.
        QVERIFY(DropFailure("fail1"));
        QCOMPARE(Rows(), before);
        QCOMPARE(db().R_Val("Select Count(*) From msDoc").toInt(), pages);
        QCOMPARE(Prompt::Script::AskedAll().last().text, QString("ﾍﾟｰｼﾞを一括で複写・移動できませんでした"));
        // Nothing is left open, and the same batch goes through next time.
        QVERIFY(!db().bInTran());
        // Clears the recorded failure message, which the search at the end would find otherwise.
        Prompt::Script::Clear();
        select(Ch1);
        run(0, {Appx}, button);
        QVERIFY(Rows() != before);
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            QVERIFY2(!a.text.contains("できませんでした"), qPrintable(a.text));
    }

    void deleteHandsOnTheOriginal()
    {
        // 1005's original stands under 1002; its link under 1003 takes over.
        select(Ch1);
        run(2, {}, 0, {SecB});
        // The remaining child keeps its order number 1; the gap at 0 is not closed.
        QCOMPARE(under(Ch1), QStringList({"1006:0:1:00"}));
        QCOMPARE(under(Ch2), QStringList({"1005:0:0:00", "1007:0:1:10"}));
        QVERIFY(TreeDb::PageExists(SecA));
    }

    void deleteFailureChangesNothing()
    {
        select(Ch2);
        const QStringList before = Rows();
        // 1007 comes second under 1003, after the link to 1005, so the deletion of that link must
        // be undone as well.
        QVERIFY(InjectFailure("fail2", "Delete", "OLD.noLfC = 1007"));
        run(2, {}, 0);
        QVERIFY(DropFailure("fail2"));
        QCOMPARE(Rows(), before);
        QCOMPARE(Prompt::Script::AskedAll().last().text, QString("ﾍﾟｰｼﾞを一括で削除できませんでした"));
        QVERIFY(!db().bInTran());
        Prompt::Script::Clear();
        select(Ch2);
        run(2, {}, 0);
        QVERIFY(Rows() != before);
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            QVERIFY2(!a.text.contains("できませんでした"), qPrintable(a.text));
    }

    void noChildrenNoDialog()
    {
        select(SecB);
        int opened = 0;
        // Counts openings instead of working the dialog, which is why ActS is called directly and
        // not through run(). The count is held by reference, so the handler must not outlive this
        // function.
        Prompt::Script::Dialog([&](QDialog*) { return ++opened; });
        d.ActS(h->tree);
        QCOMPARE(opened, 0);
        QCOMPARE(Prompt::Script::Last().text, QString("複写元には下位のﾍﾟｰｼﾞがありません"));
        Prompt::Script::Clear();
    }

    void linkTargetAsksFirst()
    {
        // The picked placement of 1005 under 1003 is a link: Cancel keeps everything.
        select(Appx);
        const QStringList before = Rows();
        // The answer is queued before the run because the question comes up inside it.
        Prompt::Script::Answer(Prompt::Cancel);
        run(0, {Top, Ch2, SecA}, 0);
        QCOMPARE(Rows(), before);
        QCOMPARE(Prompt::Script::Last().text,
                 QString("指定されたﾍﾟｰｼﾞはﾘﾝｸです　ﾘﾝｸ先も含めて変更になりますが続けますか"));
    }

    // Another program places pages under the same page meanwhile: every copy is
    // placed (waiting for the other's transaction instead of failing), and no two
    // children of the page share an order number.
    void orderNumbersStayUniqueUnderAnotherWriter()
    {
        // Taken by value into the lambda, which runs on the writer's thread and opens its own
        // connection to the same file.
        const QString file = db().sSvr;
        OtherWriter other(
            "QSQLITE",
            [file](QSqlDatabase& c) {
                c.setDatabaseName(file);
                // Lets the other connection wait up to 5000 ms for a lock instead of failing at
                // once while a batch is writing.
                c.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
                return c.open();
            },
            Appx, 5000);
        // Waits for a first foreign placement, so that the batches below do not run before the
        // writer has started.
        QTRY_VERIFY_WITH_TIMEOUT(other.done() > 0, TestSupport::kEventBoundMs);
        for (int i = 0; i < 10; ++i)
            QVERIFY(TreeBatch::Place(TreeBatch::Kind::New, Ch1, Appx, {SecA, SecB}, false).ok);
        // stop() waits for the thread to end, so the queries below see a finished set of rows.
        QVERIFY(other.stop() > 0);
        // Lists the order numbers held by more than one child; there must be none.
        QVERIFY(db().R_Ary("Select inSrt From tbTree Where noLfP = ? Group By inSrt Having Count(*) > 1", {Appx})
                    .isEmpty());
        // 10 rounds of 2 copies plus 1009 make 21; the writer's own rows carry the caption 'other'
        // and are left out.
        QCOMPARE(db().R_Val("Select Count(*) From tbTree Where noLfP = ? And szDoc <> 'other'", 0, {Appx}).toInt(), 21);
    }

    void newNumbersAreNeverShared()
    {
        // Another writer took 1031 in the meantime: the copy takes the next free one.
        QVERIFY(AddPage(1031, "他のPC"));
        QCOMPARE(TreeBatch::CopyPage(SecA), qint32(1032));
        // The title shows that the page already at 1031 was not overwritten by the copy.
        QCOMPARE(db().R_Val("Select szDoc From msDoc Where noDoc=1031").toString(), QString("他のPC"));
    }
};

QTEST_MAIN(TestTrBatch)
#include "test_trbatch.moc"
