// The page picker and browser: what the picker returns (a page, or "parent_page"
// for a tag on a link placement), the question about hidden pages, the tree
// taken from the main window's tree, the layout by tree width, the settings,
// and the browser's copy menu.
#include "DbFixture.h"
#include "TreeHost.h"

#include "core/shared/yIni.h"
#include "editordlg/sbTxm.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"
#include "tree/sbTrX.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace TreeFixture;

// Every test works on a picker that has not run yet. The modal ones go through pick(), which
// scripts the window's run and compares the number and title that come back, while the browser
// tests call ActS or ActR on the window directly.
class TestTrPicker : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h; // stands for the main window's tree
    // Must be set before pick() runs, as the scripted steps dereference it. A test that needs a
    // second untouched picker replaces it.
    std::unique_ptr<sbTrX> w;

    // Stores the text in the engine's own document format, since a page without such data cannot
    // be shown. A failed check returns only from this helper, so the test itself goes on.
    static void giveDocument(qint32 no, const QString& text)
    {
        ptext::TxEngine e;
        e.setText(text);
        QVERIFY(TestSupport::plantPages(db(), "Update msDoc Set obDoc=? Where noDoc=?", {e.save(ptext::FmtDoc), no}));
    }

    // Runs the picker; inside, `steps` acts on the window. Gives back (no, title).
    QStringList pick(const QString& no, bool tag, const QString& sel, std::function<void(sbTrX&)> steps)
    {
        // Registered before Act, which runs the dialog. Handing back the window's own result keeps
        // the outcome with the action the steps triggered, not with the script.
        Prompt::Script::Dialog([this, steps](QDialog*) {
            steps(*w);
            return int(w->result());
        });
        // Copies, because Act writes its answer into both: the number or tag target into n, the
        // title into s.
        QString n = no, s = sel;
        w->Act(QStringLiteral("ﾀｸﾞの参照"), n, s, tag);
        return {n, s};
    }
    // The parent is needed because SecA stands under both Ch1 and Ch2, and only the pair tells the
    // original from the link. The page must be placed under that parent, as the final click has no
    // check for a missing node.
    static void select(sbTrX& x, qint32 no, qint32 parent)
    {
        uTrX* t = x.uTrx;
        x.show();
        // Top comes first and each key is looked up afresh, so an item that appears only once its
        // parent is open is still found. Pages without a node are skipped.
        for (qint32 p : {qint32(Top), qint32(Ch1), qint32(Ch2), qint32(Appx)})
            if (QTreeWidgetItem* it = t->node(TreeHost::keyIn(t, p)))
                it->setExpanded(true);
        TreeHost::clickIn(t, t->node(TreeHost::keyIn(t, no, parent)));
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    void init()
    {
        QVERIFY(m_db.fresh(h));
        // Only these three pages get a document here. SecB is left without one on purpose: the
        // tests of pages that cannot be confirmed depend on it.
        giveDocument(SecA, "節Aの文書");
        giveDocument(Hidden, "隠し節の文書");
        giveDocument(Index, "索引の文書");
        // The static pointer leads into h, which is new for each test, so it has to be set again
        // every time.
        sbTrX::MainTree = h->tree;
        w = std::make_unique<sbTrX>();
    }
    void cleanup()
    {
        // The picker goes before the tree it was given. Clearing the script afterwards keeps
        // unused answers and recorded questions from reaching the next test.
        w.reset();
        h.reset();
        Prompt::Script::Clear();
    }
    void cleanupTestCase() { m_db.finish(); }

    void returns_data()
    {
        QTest::addColumn<bool>("tag");
        QTest::addColumn<qint32>("page");
        QTest::addColumn<qint32>("parent");
        QTest::addColumn<QStringList>("result");
        // The parent number is joined on only when both conditions hold: a tag for SecA under Ch2
        // gives "1003_1005", while the same placement without a tag, or a tag on the original
        // under Ch1, gives plain "1005".
        QTest::newRow("tag on a link placement")
            << true << qint32(SecA) << qint32(Ch2) << QStringList({"1003_1005", "節A"});
        QTest::newRow("tag on the original") << true << qint32(SecA) << qint32(Ch1) << QStringList({"1005", "節A"});
        QTest::newRow("page, not a tag") << false << qint32(SecA) << qint32(Ch2) << QStringList({"1005", "節A"});
        QTest::newRow("top-level page") << false << qint32(Index) << qint32(Appx) << QStringList({"1009", "索引"});
    }
    void returns()
    {
        QFETCH(bool, tag);
        QFETCH(qint32, page);
        QFETCH(qint32, parent);
        QFETCH(QStringList, result);
        const QStringList got = pick("", tag, "", [&](sbTrX& x) {
            select(x, page, parent);
            QVERIFY(x.windowTitle().endsWith(QString(" 文書No:%1").arg(page)));
            QVERIFY(x.tx->plainText().contains("の文書"));
            // mnJb[0] confirms the shown page and mnJb[1] closes without a choice; the other tests
            // use them the same way.
            x.mnJb[0]->trigger();
        });
        QCOMPARE(got, result);
    }

    void tagTextFromTheSelection()
    {
        // "\x01" marks of the editor's selection go; the box follows the tick.
        const QStringList got = pick("1009", true, QString(" 選\x01んだ語 "), [](sbTrX& x) {
            // The number passed in decides the page shown at the start, so the box begins with the
            // title of 1009.
            QCOMPARE(x.txTag->text(), QString("索引"));
            QVERIFY(x.chTgHg->isEnabled());
            x.chTgHg->setChecked(true);
            // The outer blanks go as well as the mark: " 選\x01んだ語 " becomes "選んだ語". While the tick
            // is on the box is locked, and its text is what the picker returns as the title.
            QCOMPARE(x.txTag->text(), QString("選んだ語"));
            QVERIFY(!x.txTag->isEnabled());
            x.mnJb[0]->trigger();
        });
        QCOMPARE(got, QStringList({"1009", "選んだ語"}));
        // Without a selection the tick box stays off.
        pick("1009", true, "", [](sbTrX& x) {
            QVERIFY(!x.chTgHg->isEnabled());
            x.mnJb[1]->trigger();
        });
    }

    void hiddenPageAsks()
    {
        // Answers are used up in the order they are queued: Cancel meets the first confirmation,
        // Ok the second.
        Prompt::Script::Answer(Prompt::Cancel);
        Prompt::Script::Answer(Prompt::Ok);
        const QStringList got = pick("", true, "", [](sbTrX& x) {
            select(x, Hidden, Ch2);
            x.mnJb[0]->trigger();
            // Cancel: still open, the same page shown.
            QVERIFY(x.isVisible());
            QCOMPARE(x.shownNo(), QString("1007"));
            x.mnJb[0]->trigger();
        });
        QCOMPARE(got, QStringList({"1007", "隠し節"}));
        const auto asked = Prompt::Script::AskedAll();
        QCOMPARE(asked.size(), 3); // the picker itself, then the question twice
        QCOMPARE(asked[1].text,
                 QString("現在のページは、非公開です　HTM Epubには出力されません\nこのページへタグ挿入しますか"));
    }

    void nothingChosen()
    {
        // Close, and a page without document data, return nothing.
        QCOMPARE(pick("1005", false, "", [](sbTrX& x) { x.mnJb[1]->trigger(); }), QStringList({"", ""}));
        const QStringList got = pick("", false, "", [](sbTrX& x) {
            select(x, SecB, Ch1);
            QVERIFY(!x.mnJb[0]->isEnabled());
            // Triggering a disabled action does nothing in Qt, so the window is still open for the
            // close that follows.
            x.mnJb[0]->trigger();
            x.mnJb[1]->trigger();
        });
        QCOMPARE(got, QStringList({"", ""}));
    }

    // A page that cannot be shown (no document, or its row deleted meanwhile)
    // cannot be confirmed from any control, even after a page that could.
    void unshownPageCannotBeConfirmed_data()
    {
        QTest::addColumn<qint32>("page");
        QTest::addColumn<qint32>("parent");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("popup");
        QTest::newRow("no document, pop-up") << qint32(SecB) << qint32(Ch1) << false << true;
        QTest::newRow("no document, menu bar") << qint32(SecB) << qint32(Ch1) << false << false;
        QTest::newRow("row deleted meanwhile, pop-up") << qint32(Index) << qint32(Appx) << true << true;
    }
    void unshownPageCannotBeConfirmed()
    {
        QFETCH(qint32, page);
        QFETCH(qint32, parent);
        QFETCH(bool, deleted);
        QFETCH(bool, popup);
        bool stayed = false;
        const QStringList got = pick("", false, "", [&](sbTrX& x) {
            // A page that can be confirmed is shown first, so a picker that kept it as its choice
            // would return 1005 and fail the last comparison.
            select(x, SecA, Ch1);
            // The row goes while the tree still holds its item, so the next select can click a
            // page that no longer exists.
            if (deleted)
                QVERIFY(TestSupport::plantPages(db(), "Delete From msDoc Where noDoc=?", {page}));
            select(x, page, parent);
            (popup ? x.mnPop->actions()[0] : x.mnJb[0])->trigger();
            // Read before the close below, which would hide the window in any case.
            stayed = x.isVisible() && x.result() != QDialog::Accepted;
            x.mnJb[1]->trigger();
        });
        QVERIFY(stayed);
        QCOMPARE(got, QStringList({"", ""}));
    }

    void confirmWithoutShownPage()
    {
        // The main tree's current node comes over and is shown; the shown page is
        // returned from the tree tab and from the search tab alike.
        h->open(Appx);
        // The node opened last is the current one, hence 1009 and not the appendix.
        h->open(Index);
        QCOMPARE(pick("", false, "", [](sbTrX& x) { x.mnJb[0]->trigger(); }), QStringList({"1009", "索引"}));
        // A new window, so the second run cannot lean on the page the first one showed.
        w = std::make_unique<sbTrX>();
        QCOMPARE(pick("", false, "",
                      [](sbTrX& x) {
                          x.uTrx->SetFrame(2);
                          x.mnJb[0]->trigger();
                      }),
                 QStringList({"1009", "索引"}));
    }

    void reloadShowsNewPlacements()
    {
        pick("", false, "", [](sbTrX& x) {
            // Written straight to the database behind the open tree, which therefore has no key
            // for the page until it is read again.
            QVERIFY(Place(0, Orphan, 9, "孤立"));
            QVERIFY(TreeHost::keyIn(x.uTrx, Orphan).isEmpty());
            x.mnPop->actions()[2]->trigger(); // "再表示"
            QVERIFY(!TreeHost::keyIn(x.uTrx, Orphan).isEmpty());
            x.mnJb[1]->trigger();
        });
    }

    void layoutAndSettings()
    {
        // The settings are stored before the picker runs so that it starts from them: Tree 2 hides
        // the tree and Zoom 4 is the 60% entry.
        yIni& ini = yIni::inst();
        ini.GetGtx("TXR1_位置");
        ini.SetVal("Tree", 2);
        ini.SetVal("Zoom", 4);
        ini.SetGtx();
        pick("", false, "", [](sbTrX& x) {
            x.show();
            x.resize(700, 500);
            QVERIFY(!x.uTrx->isVisible());
            QCOMPARE(x.tTxt->x(), 2); // 30 twips
            QCOMPARE(x.cbZoom->currentText(), QString(" 60%"));
            QCOMPARE(x.tx->zoom(), 60);
            x.mnDspF_Click(1);
            QVERIFY(x.uTrx->isVisible());
            // At 15 twips a pixel, 2140 twips are 142.67 pixels, rounded to 143; the 30 twips
            // above make exactly 2.
            QCOMPARE(x.uTrx->width(), 143); // 2140 twips
            x.mnJb[1]->trigger();
        });
        // The group is read again because closing the picker stores its state: Tree has gone from
        // 2 to 1 through the menu, Zoom is unchanged.
        ini.GetGtx("TXR1_位置");
        QCOMPARE(int(ini.vGtVal("Tree", 0)), 1);
        QCOMPARE(int(ini.vGtVal("Zoom", 0)), 4);
        QVERIFY(ini.vGtVal("Width", 0) > 0);
    }

    void browserCopyMenu()
    {
        w->ActS();
        QCOMPARE(w->windowTitle(), QString("他ﾍﾟｰｼﾞを参照"));
        QVERIFY(!w->mnJb[0]->isVisible());
        select(*w, Index, Appx);
        QCOMPARE(w->shownNo(), QString("1009"));
        // Stands for the user's choice in the pop-up. It is static, so it stays set for the
        // picker's right click below and has to be taken out at the end.
        sbTxm::PopupScript = [](sbTxm& m, QMenu*) { m.iOndx = 2; };
        // Emptied first, so the text found afterwards can only come from this click.
        QApplication::clipboard()->clear();
        QTest::mouseClick(w->tTxt->viewport(), Qt::RightButton);
        QCOMPARE(QApplication::clipboard()->text(), QString("索引の文書"));
        // The picker offers no copy menu.
        QApplication::clipboard()->clear();
        pick("", false, "", [](sbTrX& x) {
            QTest::mouseClick(x.tTxt->viewport(), Qt::RightButton);
            x.mnJb[1]->trigger();
        });
        QCOMPARE(QApplication::clipboard()->text(), QString());
        sbTxm::PopupScript = nullptr;
    }

    void unplacedList()
    {
        w->ActR(Index);
        QCOMPARE(w->windowTitle().left(4), QString("文脈表示"));
        // Frames count from 1 and tabs from 0, so frame 3 is the tab with index 2.
        w->uTrx->SetFrame(3);
        QCOMPARE(w->uTrx->stTab->tabText(2), QString("参照外"));
    }
};

QTEST_MAIN(TestTrPicker)
#include "test_trpicker.moc"
