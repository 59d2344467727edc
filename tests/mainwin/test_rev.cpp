// The reverse lookup: the tree finds the pages whose text holds a word and
// climbs to their parents; the window shows them in an editor that never writes
// the database.
#include "DbFixture.h"
#include "tests/tree/TreeFixture.h"
#include "TestSupport.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "editor/uTxm.h"
#include "mainwin/sbRev.h"
#include "platform/text/TxEngine.h"
#include "tree/uTrg.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace TreeFixture;

namespace {

QStringList captions(const QTreeWidget* t, const QTreeWidgetItem* it = nullptr)
{
    QStringList l;
    const int n = it ? it->childCount() : t->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* c = it ? it->child(i) : t->topLevelItem(i);
        l << QString("%1/%2").arg(c->text(0)).arg(uTrg::imageOf(c));
    }
    return l;
}

QTreeWidgetItem* found(const QTreeWidget* t, qint32 no)
{
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        if (uTrg::pageOf(t->topLevelItem(i)) == no)
            return t->topLevelItem(i);
    return nullptr;
}

} // namespace

class TestRev : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_tmpl;
    int m_n = 0;

    static void search(uTrg& t, const QString& w)
    {
        t.cbFind->setCurrentText(w);
        t.cmFind->click();
    }
    static void open(uTrg& t, QTreeWidgetItem* it)
    {
        t.trView->setCurrentItem(it);
        t.OpnNd();
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
        m_tmpl = m_home->filePath("small.txdb");
        QVERIFY(MakeSmall(m_tmpl));
    }
    void init()
    {
        Prompt::Script::Clear();
        QVERIFY(OpenCopy(m_tmpl, m_home->filePath(QString("db%1.txdb").arg(++m_n))));
        for (auto [no, text] : {std::pair{qint32(SecA), "節Aの本文です"}, {qint32(Index), "索引の文書"}}) {
            ptext::TxEngine e;
            e.setText(QString::fromUtf8(text));
            QVERIFY(
                TestSupport::plantPages(db(), "Update msDoc Set obDoc=? Where noDoc=?", {e.save(ptext::FmtDoc), no}));
        }
    }
    void cleanupTestCase() { db().D_Close(); }

    void findsAndClimbs()
    {
        uTrg t;
        // "本文" stands in three page texts; the list is by title.
        search(t, "本文");
        QCOMPARE(captions(t.trView), QStringList({"付録/3", "第一章/7", "節A/7"}));
        // 1005 stands under 1002 and 1003: both parents, by number.
        QStringList shown;
        connect(&t, &uTrg::eShwDoc, [&](const QString& n, const QString& w) { shown << n + ":" + w; });
        QTreeWidgetItem* a = found(t.trView, SecA);
        open(t, a);
        QCOMPARE(captions(t.trView, a), QStringList({"第一章/7", "第二章/7"}));
        open(t, a);
        QCOMPARE(a->childCount(), 2);
        QCOMPARE(shown, QStringList({"1005:本文", "1005:本文"}));
        // Climbing on: 1002 stands under 1001, which stands only at the top.
        open(t, a->child(0));
        QCOMPARE(captions(t.trView, a->child(0)), QStringList({"総論/3"}));
        t.trView->expandItem(a);
        QCOMPARE(uTrg::imageOf(a), 6);
        t.trView->collapseItem(a);
        QCOMPARE(uTrg::imageOf(a), 7);
    }

    void searchTexts()
    {
        uTrg t;
        search(t, "it's");
        QCOMPARE(captions(t.trView), QStringList({"節A/7"}));
        search(t, "100%");
        QCOMPARE(captions(t.trView), QStringList({"節B/7"}));
        search(t, "a_b");
        QCOMPARE(captions(t.trView), QStringList({"節B/7"}));
        search(t, "");
        QCOMPARE(t.trView->topLevelItemCount(), 13);
        // Each text once in the history, whatever the order.
        search(t, "it's");
        QCOMPARE(t.cbFind->count(), 4);
        t.cOff();
        search(t, "it's");
        QCOMPARE(t.cbFind->count(), 5);
    }

    void hangsFollowedPages()
    {
        uTrg t;
        t.tgTree("索引", Index);
        QCOMPARE(captions(t.trView), QStringList({"索引/2"}));
        t.tgTree("付録", Appx);
        t.tgTree("付録", Appx);
        QCOMPARE(captions(t.trView, t.trView->topLevelItem(0)), QStringList({"付録/2"}));
        QCOMPARE(uTrg::pageOf(t.trView->currentItem()), qint32(Appx));
        t.trView->expandItem(t.trView->topLevelItem(0));
        QCOMPARE(uTrg::imageOf(t.trView->topLevelItem(0)), 1);
    }

    void windowShowsAndNeverWrites()
    {
        const QVariantList before = db().R_Row("Select obDoc, dyUdt, szDoc From msDoc Where noDoc=1005");
        int step = 0;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto& w = *qobject_cast<sbRev*>(d);
            step = 1;
            // Nothing shown yet: preview and print wait for a page.
            if (w.mnFile[1]->isEnabled() || w.mnFile[2]->isEnabled() || !w.mnFile[0]->isEnabled())
                return 0;
            // While another action runs, the menu does nothing (not even close).
            w.show();
            gBusy = true;
            w.fnMenu(sbRev::grFile, sbRev::fiClose);
            gBusy = false;
            if (w.isHidden())
                return 0;
            step = 2;
            search(*w.trg, "本文");
            open(*w.trg, found(w.trg->trView, SecA));
            if (w.shownPage() != SecA || !w.mnFile[2]->isEnabled())
                return 0;
            step = 3;
            ptext::TxEngine* e = nullptr;
            w.txm->GetObj(e);
            const bool loaded = e->plainText().contains("節Aの本文です");
            e->setText("書き換え");
            w.txm->EndObj();
            w.txm->bDcEdt(true);
            // Save and a tag to another page: neither writes, nothing is asked.
            w.txm->rtAct(TxCmd::Save);
            w.ClckLink("TG", "索引", "1003_1009");
            w.ClckLink("TG", "索引", "1009");
            if (!loaded || w.shownPage() != Index)
                return 0;
            step = 4;
            // The followed page hangs once under the selected node.
            QTreeWidgetItem* a = found(w.trg->trView, SecA);
            int tags = 0;
            for (int i = 0; i < a->childCount(); ++i)
                tags += a->child(i)->text(0) == "索引";
            step = tags == 1 ? 5 : 4;
            return 1;
        });
        sbRev::Act();
        QCOMPARE(step, 5);
        QCOMPARE(Prompt::Script::AskedAll().size(), 1); // the window only
        QCOMPARE(db().R_Row("Select obDoc, dyUdt, szDoc From msDoc Where noDoc=1005"), before);
        // Its place is kept for the next time.
        yIni::inst().GetGtx("REV_位置");
        QVERIFY(yIni::inst().vGtVal("nTrgWd", 0) > 0);
    }

    // A cleared viewer shows no page: after a page without a document (or no
    // page at all) the earlier page loads again instead of being only highlighted.
    void clearedViewerForgetsThePage_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("page without document") << QString::number(Top);
        QTest::newRow("no page") << QString("0");
    }
    void clearedViewerForgetsThePage()
    {
        QFETCH(QString, between);
        QString shown;
        qint32 remembered = -1;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto& w = *qobject_cast<sbRev*>(d);
            w.ShwPg(QString::number(SecA), QString());
            w.ShwPg(between, QString());
            remembered = w.shownPage();
            w.ShwPg(QString::number(SecA), QString("本文"));
            ptext::TxEngine* e = nullptr;
            w.txm->GetObj(e);
            shown = e->plainText();
            w.txm->EndObj();
            return 1;
        });
        sbRev::Act();
        QCOMPARE(remembered, 0);
        QVERIFY2(shown.contains("節Aの本文です"), qPrintable(shown));
    }
};

QTEST_MAIN(TestRev)
#include "test_rev.moc"
