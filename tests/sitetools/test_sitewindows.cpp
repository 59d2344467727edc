// The site maintenance windows' own state: where they open (stored places,
// over the main window), the recent list's column widths, and what the list
// copies put on the clipboard.
#include "sitetools/sbChkLnk.h"
#include "sitetools/sbHhd.h"
#include "sitetools/sbNoUse.h"
#include "sitetools/sbRcnt.h"

#include "SiteFixture.h"
#include "core/shared/yIni.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTableWidget>

class TestSiteWindows : public QObject {
    Q_OBJECT
    SiteFixture f;
    QWidget main;

private slots:
    void initTestCase()
    {
        QVERIFY(f.open());
        SiteFixture::clearPages();
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiPfold=1, HsPfold='Images'"));
        SiteFixture::place(0, 1001, 1);
        QVERIFY(SiteFixture::exec("Insert Into msDoc (noDoc, szDoc, obDoc) Values (1001, 'Top', ?)",
                                  {SiteFixture::doc({{"t", "TG_1009"}})}));
        for (const char* r : {"/pub/1001.htm", "/pub/old.htm", "/pub/Images/old_001.jpg"})
            TestSupport::writeFile(f.site() + r, "x");
        main.setGeometry(100, 120, 640, 480);
        gFmWnd = &main;
        SiteFiles::MarkPublished();
    }
    void init() { Prompt::Script::Clear(); }

    void recentPlaces_data()
    {
        QTest::addColumn<QString>("widths");
        QTest::addColumn<int>("first"); // width of the first column afterwards
        QTest::newRow("five") << "70,10,20,30,40" << 70;
        QTest::newRow("four") << "70,10,20,30" << 60;
        QTest::newRow("six") << "70,10,20,30,40,50" << 60;
    }
    void recentPlaces()
    {
        QFETCH(QString, widths);
        QFETCH(int, first);
        yIni& ini = yIni::inst();
        ini.GetGtx("RCNT_位置");
        ini.SetVal("Width", 0);
        ini.SetVal("Spr_Width", widths);
        ini.SetGtx();
        sbRcnt* w = sbRcnt::Act(f.site());
        QCOMPARE(w->geometry(), main.geometry());
        QCOMPARE(w->vSpr->columnWidth(0), first);
        w->vSpr->setColumnWidth(1, 123);
        w->close();
        ini.GetGtx("RCNT_位置");
        QCOMPARE(ini.vGtVal("Spr_Width", "").split(',').value(1), QString("123"));
        QVERIFY(ini.vGtVal("Width", 0) > 0);
        ini.SetVal("Width", 0);
        ini.SetGtx();
    }

    void unneededCopy()
    {
        sbNoUse w;
        QVERIFY(w.Fill());
        w.mnFile_Click(0);
        const QString t = QApplication::clipboard()->text();
        const QString line(30, QChar(0x2015)), dots(50, QChar(0xFF65));
        QVERIFY(t.startsWith(line + "\r■ " + f.site() + "\r" + line + "\r/pub/old.htm\t"));
        QVERIFY(t.contains("\r" + dots + "\r/pub/Images/old_001.jpg\t"));
        QVERIFY(!t.contains('\n'));
        QCOMPARE(SiteFixture::messages(), QStringList{"不要ﾘｽﾄをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰしました"});
    }

    void checkerCopy()
    {
        sbChkLnk w;
        QVERIFY(w.Run());
        w.mnFile_Click(0);
        QCOMPARE(QApplication::clipboard()->text(),
                 QString(" × \t1001\tTop\tt\tPage No:1009 文書がありません\r\n該当がない、内部文書\r\n1009 "
                         "()\r\n公開されていない、文書\r\n"));
        QCOMPARE(SiteFixture::messages(), QStringList{"表のﾃﾞ-ﾀ-をｸﾘｯﾌﾟﾎﾞ-ﾄﾞに貼り付けました"});
    }

    // The site settings open large enough for their page grid: all six rows
    // and every column show without scrolling.
    void settingsGridShowsEveryCell()
    {
        QString seen = "not shown";
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = static_cast<sbHhd*>(d);
            w->show();
            if (!QTest::qWaitForWindowExposed(w))
                return int(QDialog::Rejected);
            const QTableWidget* g = w->vSpr;
            const int bottom = g->rowViewportPosition(5) + g->rowHeight(5);
            const int right = g->columnViewportPosition(6) + g->columnWidth(6);
            seen =
                QString("%1/%2 %3/%4").arg(bottom).arg(g->viewport()->height()).arg(right).arg(g->viewport()->width());
            if (g->rowViewportPosition(0) == 0 && bottom <= g->viewport()->height() && g->columnViewportPosition(0) == 0
                && right <= g->viewport()->width())
                seen.clear();
            w->hide();
            return int(QDialog::Rejected);
        });
        sbHhd::Act(1001);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }
};

QTEST_MAIN(TestSiteWindows)
#include "test_sitewindows.moc"
