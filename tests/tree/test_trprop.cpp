// The page properties dialog: what it shows for a placement, what OK writes for
// each change of the marks, and the published file it opens.
#include "TreeHost.h"

#include "tree/TreeDb.h"
#include "tree/sbProp.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace TreeFixture;

// A placement is one tbTree row, named by its parent (noLfP) and page (noLfC); boLnk is 0 on the
// original and 1 on a link. The tests load a placement into the dialog, click its controls and
// compare the stored rows, then the tree's item.
class TestTrProp : public QObject {
    Q_OBJECT

    SmallDbCase m_db;
    std::unique_ptr<TreeHost> h;

    // Joined as numbers, not as true or false, because boHide can also be 2, the grey state. The
    // placement must exist, since the three columns are read without a check.
    static QString row(qint32 p, qint32 c)
    {
        const QVariantList r = db().R_Row("Select boLnk, boHide, boHogo From tbTree Where noLfP=? And noLfC=?", {p, c});
        return QString("%1:%2:%3").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt());
    }
    // Ordered by parent so the list compares directly: SecA starts as "1002:0", "1003:1", the
    // original under Ch1 and the link under Ch2.
    static QStringList marks(qint32 c)
    {
        QStringList l;
        for (const QVariantList& r :
             db().R_Ary("Select noLfP, boLnk From tbTree Where noLfC=? Order By noLfP", {c}).rows)
            l << QString("%1:%2").arg(r[0].toInt()).arg(r[1].toInt());
        return l;
    }
    // A zero b means the query has a single placeholder. Parent 0 can therefore only be passed as
    // a, with the page number as b.
    static QVariant dy(const QString& q, qint32 a, qint32 b = 0)
    {
        return db().R_Val(q, {}, b ? zBinds{a, b} : zBinds{a});
    }
    // The chapters are opened from the top down before the item is looked up, so that both
    // placements of a page can be found in the tree.
    void select(qint32 c, qint32 p)
    {
        h->open(Top);
        h->open(Ch1);
        h->open(Ch2);
        h->click(h->item(c, p));
    }

private slots:
    void initTestCase() { QVERIFY(m_db.start()); }
    void init() { QVERIFY(m_db.fresh(h)); }
    void cleanup()
    {
        // Runs after every data row as well, so a case whose own comparisons pass still fails if
        // its writes leave BadOriginals something to report.
        QCOMPARE(BadOriginals(), QList<qint32>());
        h.reset();
    }
    void cleanupTestCase() { m_db.finish(); }

    void shows_data()
    {
        QTest::addColumn<qint32>("p");
        QTest::addColumn<qint32>("c");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("linkChoice");
        QTest::addColumn<bool>("nodeChoice");
        // With no second placement there is nothing to swap the original with, so the link choice
        // is off; SecA under Ch1 in the last row has it on because of its link under Ch2.
        QTest::newRow("only placement") << qint32(Appx) << qint32(Index) << "" << false << true;
        QTest::newRow("link shows the way to the original")
            << qint32(Ch2) << qint32(SecA) << "  総論 > 第一章 > 節A" << true << true;
        QTest::newRow("grandchildren: no dated list") << qint32(0) << qint32(Top) << "" << false << false;
        QTest::newRow("original with a link elsewhere") << qint32(Ch1) << qint32(SecA) << "" << true << true;
    }
    void shows()
    {
        QFETCH(qint32, p);
        QFETCH(qint32, c);
        QFETCH(QString, link);
        QFETCH(bool, linkChoice);
        QFETCH(bool, nodeChoice);
        sbProp d(h->tree);
        d.Load(QString::number(p), QString::number(c));
        QCOMPARE(d.lbLink->text(), link);
        QCOMPARE(d.opLink[0]->isEnabled(), linkChoice);
        QCOMPARE(d.opNode[1]->isEnabled(), nodeChoice);
        // The title comes from the placement's own row, not from the page's row in msDoc.
        QCOMPARE(d.lbPage->text(),
                 db().R_Val("Select szDoc From tbTree Where noLfP=? And noLfC=?", {}, {p, c}).toString());
    }

    void writes_data()
    {
        QTest::addColumn<qint32>("p");
        QTest::addColumn<qint32>("c");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("rowAfter"); // boLnk:boHide:boHogo of the placement
        QTest::addColumn<QStringList>("marksAfter"); // parent:boLnk of every placement
        QTest::addColumn<int>("codAfter");
        QTest::addColumn<bool>("treeDated"); // the placement's dyUdt is new
        QTest::addColumn<bool>("docDated"); // the page's dyUdt is new
        QTest::newRow("protect") << qint32(Ch1) << qint32(SecB) << "" << QStringList{"hogo"} << "0:0:1"
                                 << QStringList{"1002:0"} << 0 << true << false;
        QTest::newRow("hide") << qint32(Ch1) << qint32(SecB) << "" << QStringList{"hide"} << "0:1:0"
                              << QStringList{"1002:0"} << 0 << true << false;
        // This mark is kept on the page, not the placement, so only msDoc gets a new date and the
        // tbTree row keeps its old one.
        QTest::newRow("dated list only") << qint32(Top) << qint32(Ch1) << "" << QStringList{"cod"} << "0:0:0"
                                         << QStringList{"1001:0"} << 1 << false << true;
        // One click changes two rows: 1003 goes from 1 to 0 and the former original under 1002
        // from 0 to 1.
        QTest::newRow("link becomes the original") << qint32(Ch2) << qint32(SecA) << "" << QStringList{"lnk0"}
                                                   << "0:0:0" << QStringList{"1002:1", "1003:0"} << 0 << true << false;
        // The setup makes 1003 the original and adds a third placement under 1008 dated 2019. When
        // 1003 becomes a link, 1008 takes over and 1002 stays a link, so the choice follows the
        // date and not the parent number.
        QTest::newRow("original becomes a link, the oldest other takes over")
            << qint32(Ch2) << qint32(SecA)
            << "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, dyUdt) Values (1008, 1005, 5, '節A', 1, "
               "'2019-06-01 00:00:00');"
               "Update tbTree Set boLnk=0 Where noLfP=1003 And noLfC=1005;"
               "Update tbTree Set boLnk=1 Where noLfP=1002 And noLfC=1005"
            << QStringList{"lnk1"} << "1:0:0" << QStringList{"1002:1", "1003:1", "1008:0"} << 0 << true << false;
        // The grey state is 2. Changing only the protection must carry it through, giving "0:2:1"
        // and not a 2 flattened to 0 or 1.
        QTest::newRow("grey hidden mark written back as it was")
            << qint32(Ch1) << qint32(SecB) << "Update tbTree Set boHide=2 Where noLfP=1002 And noLfC=1006"
            << QStringList{"hogo"} << "0:2:1" << QStringList{"1002:0"} << 0 << true << false;
        QTest::newRow("grey hidden mark untouched: nothing written")
            << qint32(Ch1) << qint32(SecB) << "Update tbTree Set boHide=2 Where noLfP=1002 And noLfC=1006"
            << QStringList{} << "0:2:0" << QStringList{"1002:0"} << 0 << false << false;
        QTest::newRow("cancel after changing everything")
            << qint32(Ch2) << qint32(SecA) << "" << QStringList{"hogo", "hide", "lnk0", "cod", "cancel"} << "1:0:0"
            << QStringList{"1002:0", "1003:1"} << 0 << false << false;
    }
    void writes()
    {
        QFETCH(qint32, p);
        QFETCH(qint32, c);
        QFETCH(QString, setup);
        QFETCH(QStringList, changes);
        QFETCH(QString, rowAfter);
        QFETCH(QStringList, marksAfter);
        QFETCH(int, codAfter);
        QFETCH(bool, treeDated);
        QFETCH(bool, docDated);
        // One statement is run at a time, so a setup text must not hold a semicolon inside a
        // value.
        for (const QString& q : setup.split(';', Qt::SkipEmptyParts))
            QVERIFY(TestSupport::plantPages(db(), q));
        // Comes after the setup, so the tree reads the changed rows; the dates below are also
        // taken after it, so only the dialog's writes can alter them.
        select(c, p);
        const QVariant tdy = dy("Select dyUdt From tbTree Where noLfP=? And noLfC=?", p, c);
        const QVariant ddy = dy("Select dyUdt From msDoc Where noDoc=?", c);
        sbProp d(h->tree);
        d.Load(QString::number(p), QString::number(c));
        for (const QString& ch : changes) {
            // A click toggles the box from the state Load gave it. "cancel" matches no branch here
            // and only picks the button below.
            if (ch == "hogo")
                d.chHogo->click();
            else if (ch == "hide")
                d.chHide->click();
            else if (ch == "cod")
                d.opNode[1]->click();
            else if (ch == "lnk0")
                d.opLink[0]->click();
            else if (ch == "lnk1")
                d.opLink[1]->click();
        }
        // Button 0 is OK and button 1 is Cancel.
        d.cmOk[changes.contains("cancel") ? 1 : 0]->click();
        QCOMPARE(row(p, c), rowAfter);
        QCOMPARE(marks(c), marksAfter);
        QCOMPARE(db().R_Val("Select boCod From msDoc Where noDoc=?", 0, {c}).toInt(), codAfter);
        QCOMPARE(dy("Select dyUdt From tbTree Where noLfP=? And noLfC=?", p, c) != tdy, treeDated);
        QCOMPARE(dy("Select dyUdt From msDoc Where noDoc=?", c) != ddy, docDated);
        // The tree shows what is stored.
        QTreeWidgetItem* it = h->item(c, p);
        QCOMPARE(uTrX::isHogo(it), rowAfter.endsWith(":1"));
        QCOMPARE(uTrX::isLnk(it), rowAfter.startsWith("1"));
        QCOMPARE(uTrX::isCod(it), codAfter == 1);
    }

    void failedWriteChangesNothing()
    {
        select(SecA, Ch2);
        const QStringList before = Rows();
        // Making 1003 the original also has to update the row under 1002, and that is the update
        // made to fail. If the two were not written as one unit, the rows would differ from the
        // copy taken before.
        QVERIFY(InjectFailure("fail1", "Update", "NEW.noLfP = 1002"));
        sbProp d(h->tree);
        d.Load("1003", "1005");
        d.opLink[0]->click();
        d.cmOk[0]->click();
        // Removed before the comparisons, because the first one that fails leaves the test at
        // once.
        QVERIFY(DropFailure("fail1"));
        QCOMPARE(Rows(), before);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾍﾟｰｼﾞのﾌﾟﾛﾊﾟﾃｨを保存できませんでした"));
        QVERIFY(uTrX::isLnk(h->item(SecA, Ch2)));
    }

    void publishedFile()
    {
        // A link placement's file joins the parent and page numbers; the file
        // stays inside the database's site folder.
        sbProp d(h->tree);
        d.Load("1003", "1005");
        // cleanPath drops doubled slashes and resolves dot parts, so the prefix compares in plain
        // form. The slash added in the check keeps a neighbouring folder whose name merely begins
        // the same from passing.
        const QString site = QDir::cleanPath(gUsrFd + "Site/" + gDbNm);
        QVERIFY(d.PagePath().startsWith(site + "/"));
        QVERIFY(d.PagePath().endsWith(".htm"));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTrProp)
#include "test_trprop.moc"
