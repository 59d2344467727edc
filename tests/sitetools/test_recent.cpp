// The recently updated pages: the list sorts by the published file's time
// (pages without a file last, by number) and a click opens the page's file.
#include "sitetools/sbRcnt.h"

#include "SiteFixture.h"
#include "platform/sys/Shell.h"

#include <QDir>
#include <QTableWidget>

// Builds pages whose published files carry chosen modification times, then checks the order of the
// list, its columns and what a click opens. The page rows and files are made once in
// initTestCase(), and sortsAndOpens() needs them. emptyDatabase() deletes the pages, so it has to
// come last.
class TestRecent : public QObject {
    Q_OBJECT
    SiteFixture f;

    // The content is written first and the time set afterwards, because writing would move the
    // time to now. The file has to be open for setFileTime().
    void file(const QString& rel, const QDateTime& t)
    {
        const QString p = f.site() + rel;
        TestSupport::writeFile(p, "x");
        QFile h(p);
        QVERIFY(h.open(QIODevice::ReadWrite));
        QVERIFY(h.setFileTime(t, QFileDevice::FileModificationTime));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.open());
        for (const char* t : {"tbTree", "msDoc", "tbHtm"})
            QVERIFY(SiteFixture::exec(QString("Delete From ") + t));
        const QDateTime d0(QDate(2024, 5, 1), QTime(10, 0));
        // The pages go in out of order and share one update date, so neither can produce the
        // expected order by chance.
        for (qint64 p : {1003, 1001, 1002, 1000, 1004, 7})
            QVERIFY(SiteFixture::exec("Insert Into msDoc (noDoc, szDoc, dyUdt) Values (?, ?, ?)",
                                      {p, "P" + QString::number(p), d0}));
        QVERIFY(SiteFixture::exec("Insert Into tbHtm (noDoc, saFnm, boRoot) Values (1004, 'top.html', 1)"));
        file("/pub/1001.htm", QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
        file("/pub/1002.htm", QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        file("/top.html", QDateTime(QDate(2024, 2, 1), QTime(9, 0)));
        // Page 7 publishes as 007.htm: the number is padded to three digits.
        file("/pub/007.htm", QDateTime(QDate(2023, 2, 1), QTime(9, 0)));
        file("/pub/1004.htm", QDateTime(QDate(2025, 2, 1), QTime(9, 0))); // not the page's file
    }

    void sortsAndOpens()
    {
        const QString log = f.home->filePath("opened.txt");
        const QString script = f.home->filePath("open.sh");
        TestSupport::writeFile(script, ("#!/bin/sh\necho \"$1\" >> " + log + "\n").toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script stands in for the desktop's opener and logs the path it is given.
        Shell::setOpener(script);

        sbRcnt w;
        w.sSite = f.site();
        w.FillLst();
        QStringList got;
        for (int r = 0; r < w.vSpr->rowCount(); ++r)
            got << w.vSpr->item(r, 0)->text() + " " + w.vSpr->item(r, 4)->text();
        // March, February and January 2024, then 2023. Pages 1000 and 1003 have no file, so their
        // time is empty and they follow by number.
        QCOMPARE(got,
                 (QStringList{"1002 2024/03/01 09:00:00", "1004 2024/02/01 09:00:00", "1001 2024/01/01 09:00:00",
                              "7 2023/02/01 09:00:00", "1000 ", "1003 "}));
        QCOMPARE(w.vSpr->item(1, 3)->text(), f.site() + "/top.html");
        QCOMPARE(w.vSpr->item(0, 2)->text(), QString("2024/05/01 10:00:00"));
        // Row 4 is page 1000, which has no file to open.
        QVERIFY(!w.RowClick(4));
        QVERIFY(w.RowClick(1));
        // The opener is a separate process, so its log is polled for a bounded time.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(TestSupport::readFile(log)).trimmed(), f.site() + "/top.html",
                                  TestSupport::kEventBoundMs);
    }

    void emptyDatabase()
    {
        QVERIFY(SiteFixture::exec("Delete From msDoc"));
        sbRcnt w;
        w.sSite = f.site();
        w.FillLst();
        QCOMPARE(w.vSpr->rowCount(), 0);
    }
};

QTEST_MAIN(TestRecent)
#include "test_recent.moc"
