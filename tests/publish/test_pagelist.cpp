// Page lists of the exports over a tree with 150 extra placements in a chain
// deeper than a hundred levels, a page placed twice, hidden placements and a
// placement cycle.
#include "publish/converter/PageList.h"

#include "HtmFixture.h"
#include "TestSupport.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Prompt.h"

#include <QDir>
#include <QtTest>

class TestPageList : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        gUsrFd = m_home->path() + "/";
        const QString db = gUsrFd + "Dbs/demo.txdb";
        QDir().mkpath(gUsrFd + "Dbs");
        QString err;
        QVERIFY2(DemoDb::Build(db, QString(), err), qPrintable(err));
        zSvr& s = zSvr::inst();
        QVERIFY(s.D_StDcDb(db));
        // 1012 -> 5000 -> 5001 -> ... -> 5149, and the chain's end links back to 5000.
        const QString ins =
            "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values (?, ?, ?, 'c', ?, ?, 0)";
        QVERIFY(s.D_ExeSqB(ins, {1012, 5000, 1, 0, 0}));
        for (int i = 1; i < 150; ++i)
            QVERIFY(s.D_ExeSqB(ins, {5000 + i - 1, 5000 + i, 1, 0, i == 75 ? 1 : 0}));
        QVERIFY(s.D_ExeSqB(ins, {5149, 5000, 1, 1, 0}));
    }
    void cleanupTestCase() { zSvr::inst().D_Close(); }

    void scopes_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("par");
        QTest::addColumn<QString>("pairsStart");
        QTest::addColumn<QString>("outlStart");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastOutline");
        // Each page once, at its first placement: 1010's second placement and the
        // chain's way back to 5000 are not listed.
        QTest::newRow("whole tree") << 0 << ""
                                    << ""
                                    << "0-1001,1001-1002,1002-1003,1003-1010"
                                    << "1,1-1,1-1-1,1-1-1-1" << 12 + 150
                                    << QString("1-5-1") + QString("-1").repeated(149);
        QTest::newRow("node") << 1 << "0-1001-1002"
                              << "1001"
                              << "1001-1002,1002-1003,1002-1004,1002-1005"
                              << ",1,2,3" << 4 << "3";
        QTest::newRow("node and below") << 2 << "1001-1012-5000"
                                        << "1012"
                                        << "1012-5000,5000-5001,5001-5002"
                                        << ",1,1-1" << 150 << QString("1").repeated(1) + QString("-1").repeated(148);
        QTest::newRow("leaf node") << 1 << "1001-1004"
                                   << "1002"
                                   << "1002-1004"
                                   << "" << 1 << "";
    }
    void scopes()
    {
        QFETCH(int, scope);
        QFETCH(QString, key);
        QFETCH(QString, par);
        QFETCH(QString, pairsStart);
        QFETCH(QString, outlStart);
        QFETCH(int, count);
        QFETCH(QString, lastOutline);
        PageList::Lists l;
        l.sSet = ".";
        QVERIFY(PageList::GetNdLst(scope, key, par, l));
        const QStringList pairs = l.sPairs.split(',');
        const QStringList outl = l.sOutl.split(',');
        QVERIFY2(l.sPairs.startsWith(pairsStart), qPrintable(l.sPairs.left(200)));
        QVERIFY2(l.sOutl.left(outlStart.size()) == outlStart, qPrintable(l.sOutl.left(200)));
        QCOMPARE(pairs.size(), count);
        QCOMPARE(outl.size(), count);
        QCOMPARE(outl.last(), lastOutline);
        // Every page once in the set, the page placed twice (1010) included.
        QCOMPARE(l.sSet.count(".1010."), scope == 0 ? 1 : 0);
        QSet<QString> pages;
        for (const QString& p : pairs)
            pages.insert(p.section('-', 1));
        QCOMPARE(l.sSet.count('.') - 1, pages.size());
        QCOMPARE(pages.size(), pairs.size());
    }

    // A ladder of 18 levels of two pages, each under both pages above: the list
    // names each of the 36 pages once instead of every path to it.
    void pagesUnderTwoParents()
    {
        zSvr& s = zSvr::inst();
        const QString ins =
            "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values (?, ?, ?, 'l', ?, 0, 0)";
        QVERIFY(s.D_ExeSqB(ins, {0, 6999, 99, 0}));
        for (int k = 0; k < 18; ++k)
            for (int j = 0; j < 2; ++j)
                for (int p = 0; p < (k == 0 ? 1 : 2); ++p)
                    QVERIFY(s.D_ExeSqB(ins, {k == 0 ? 6999 : 7000 + 2 * (k - 1) + p, 7000 + 2 * k + j, j + 1, p}));
        PageList::Lists l;
        l.sSet = ".";
        QVERIFY(PageList::GetNdLst(2, "0-6999", "0", l));
        QCOMPARE(l.sPairs.split(',').size(), 1 + 36);
        QCOMPARE(l.sOutl.split(',').size(), 1 + 36);
        QCOMPARE(l.sSet.count('.'), 1 + 37);
        QVERIFY(s.D_ExeSq("Delete From tbTree Where noLfC >= 6999 And noLfC < 7036"));
    }

    void noSelectedNode()
    {
        Prompt::Script::Clear();
        PageList::Lists l;
        l.sPairs = "x";
        QVERIFY(!PageList::GetNdLst(2, QString(), QString(), l));
        QVERIFY(l.sPairs.isEmpty());
        QCOMPARE(Prompt::Script::Last().text, QString("ｱｲﾃﾑがありません"));
    }
};

QTEST_MAIN(TestPageList)
#include "test_pagelist.moc"
