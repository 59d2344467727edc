// The site build of a generated 1,000-page database: a whole build (mode 0),
// then a synchronisation after one page changed (mode -1), beside the time
// that plain file writes take for the same number of files of the same size.
#include "BenchSiteHost.h"
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Prompt.h"
#include "platform/sys/Shell.h"
#include "publish/site/SiteBuild.h"
#include "publish/site/SiteFolders.h"
#include "publish/converter/yHtm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {
// A page of a few headings and paragraphs, with a tag to its neighbour.
QString pageBody(int n)
{
    QString b = QString("# 第%1章\n").arg(n);
    // Each of the six sections links to page n + 1, and pages from 1999 up link back to 1000, so
    // every tag points at a page that exists.
    for (int i = 0; i < 6; ++i)
        b += QString("## 節 %1\nこのページ %2 の段落です。文章が続きます。{tag:%3|次のページ}を参照して下さい。\n")
                 .arg(i)
                 .arg(n)
                 .arg(n < 1999 ? n + 1 : 1000);
    return b;
}

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }
} // namespace

// Exit codes tell the stages apart: 1 for the setup, 2 for the whole build, 3 for the
// synchronisation.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The trailing slash matters, as later paths are made by plain concatenation.
    gUsrFd = dir.path() + "/";
    gWkFd = gUsrFd + "Wrk/";
    QDir().mkpath(gWkFd);
    QDir().mkpath(gUsrFd + "Dbs");
    Prompt::Script::Enable(true);
    Shell::setOpener("true");
    const QString db = gUsrFd + "Dbs/bench.txdb";
    // The order counts: the file is created, then opened, then seeded, and the first failure skips
    // the rest.
    if (!zDbSchema::CreateFile(db) || !zSvr::inst().D_StDcDb(db) || !SiteFolders::SeedMoto())
        return 1;

    // 1,000 pages: one top page, 10 sections under it, 10 chapters under each
    // and 9 pages under each chapter.
    zSvr& d = zSvr::inst();
    // One fixed date for all planted rows leaves the page edited later as the only one with a
    // newer stamp.
    const QDateTime old(QDate(2025, 1, 1), QTime(9, 0));
    d.D_Tran(0);
    int next = 1000;
    // Takes the next number, writes the page and its tree row under the parent, and returns the
    // number so that children can be added below it.
    auto add = [&](int parent, int order) {
        const int n = next++;
        const zDocRow::Scope planted(d);
        d.D_ExeSqB(
            "Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, dyUdt, boCod) Values (?, ?, ?, ?, ?, 0)",
            {n, QString("ページ %1").arg(n), QString("ページ %1 の本文").arg(n), DemoDb::PageData(pageBody(n)), old});
        d.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo, dyUdt) "
                   "Values (?, ?, ?, ?, 0, 0, 0, ?)",
                   {parent, n, order, QString("ページ %1").arg(n), old});
        return n;
    };
    // Numbers run depth first: top 1000, first section 1001, its first chapter 1002, that
    // chapter's pages 1003 to 1011, next chapter 1012.
    const int top = add(0, 1);
    for (int s = 0; s < 10; ++s) {
        const int sec = add(top, s + 1);
        for (int c = 0; c < 10; ++c) {
            const int ch = add(sec, c + 1);
            for (int p = 0; p < 9; ++p)
                add(ch, p + 1);
        }
    }
    d.D_ExeSqB("Insert Into tbHtm (noDoc, szTtl, saTpl) Values (?, 'ベンチ', 'tpl-fx.htm')", {top});
    d.D_Tran(1);
    // 1 + 10 + 100 + 900 = 1011 pages, numbered 1000 to 2010.
    const int pages = next - 1000;

    BenchSiteHost site;
    const SiteBuild::Host& h = site.host;

    SiteBuild all(h);
    all.iSiteMd = 0;
    QElapsedTimer t;
    t.start();
    if (!all.SiteUdt(false))
        return 2;
    const double tAll = seconds(t);

    // One page changes a second later, as a save stamps it.
    QThread::sleep(1);
    {
        // The block ends this scope before the synchronisation starts.
        const zDocRow::Scope planted(d);
        // Page 1500 is a lowest-level page, the fourth under chapter 1496; its body gains one
        // paragraph.
        d.D_ExeSqB("Update msDoc Set obDoc = ?, dyUdt = ? Where noDoc = ?",
                   {DemoDb::PageData(pageBody(1500) + "書き換えた段落\n"), QDateTime::currentDateTime(), 1500});
    }
    QThread::sleep(1);
    SiteBuild sync(h);
    sync.iSiteMd = -1;
    t.restart();
    if (!sync.SiteUdt(false))
        return 3;
    const double tSync = seconds(t);
    QElapsedTimer tSame;
    // Nothing changed since the last run, so this measures the cost of finding no work.
    tSame.start();
    SiteBuild none(h);
    none.iSiteMd = -1;
    none.SiteUdt(false);
    const double tNone = seconds(tSame);

    // The same files written plainly.
    QList<QByteArray> bytes;
    // Contents are read into memory beforehand, keeping reads out of the plain write time; an
    // unreadable file stays in the list as an empty one.
    for (const QString& f : all.aWritten) {
        QFile in(f);
        bytes << (in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
    }
    const QString plain = gUsrFd + "plain/";
    QDir().mkpath(plain);
    t.restart();
    // Index names keep files of the same name from different folders apart. Each pass also closes
    // its file, so the time covers open, write and close.
    for (int i = 0; i < bytes.size(); ++i) {
        QFile out(plain + QString::number(i) + ".htm");
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes[i]);
    }
    const double tPlain = seconds(t);
    qint64 total = 0;
    for (const QByteArray& b : bytes)
        total += b.size();

    std::printf("pages in the database      %d\n", pages);
    std::printf("files written (mode 0)     %lld, %.1f MB\n", qlonglong(all.aWritten.size()), total / 1e6);
    // The rate counts files written, not database pages.
    std::printf("whole build (mode 0)       %.2f s, %.0f pages/s, %d conversions\n", tAll, all.aWritten.size() / tAll,
                all.nConv);
    std::printf("plain writes of the files  %.3f s (build / plain writes = %.0fx)\n", tPlain, tAll / tPlain);
    std::printf("update after one change    %.2f s, %lld files written, %d conversions\n", tSync,
                qlonglong(sync.aWritten.size()), sync.nConv);
    std::printf("update with no change      %.2f s, %lld files written\n", tNone, qlonglong(none.aWritten.size()));
    yHtm::release();
    // Closed here because the temporary folder holding the database is removed when main's locals
    // are destroyed.
    zSvr::inst().D_Close();
    return 0;
}
