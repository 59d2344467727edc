// The three publishing outputs beside Hugo on the same pages. For each of two
// sizes a database is made through the program's own code and the same pages as
// a Hugo site of Markdown files; Hugo, the site build, the static HTML export (its
// tree-menu form and its frame set) and the EPUB book then each run in a child process of their own, so that the CPU
// time and the peak memory printed are that output's alone. Every output is timed
// as Hugo is, as a whole run of a program started from a command line on the
// closed database (its start and end included); the output's own part of that
// run stands beside it. The site build runs twice, the second time over the
// site the first one left (a rebuild), which costs no more than the first.
//
//
// On a busy machine the load moves between one program's run and the next:
// MV_BENCH_ROUNDS=n adds n rounds of Hugo, the site build and its rebuild, one
// after the other, each from the database and the site as made, with each
// round's ratios to that round's Hugo and their medians.
//
//   bench_publish [pages] [pages]      (default 1000 4000)
#include "BenchSiteHost.h"
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "core/shared/SiteFd.h"
#include "editor/uTxm.h"
#include "mainwin/DbFiles.h"
#include "mainwin/DemoDb.h"
#include "mainwin/PageSource.h"
#include "platform/base/FontList.h"
#include "platform/base/LocalZone.h"
#include "platform/base/PicPlugins.h"
#include "platform/base/Prompt.h"
#include "platform/sys/Shell.h"
#include "publish/books/yEpub.h"
#include "publish/converter/yHtm.h"
#include "publish/export/HtmOut.h"
#include "publish/site/SiteBuild.h"
#include "publish/site/SiteFolders.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr int kSections = 10, kChapters = 10;

// A page of a few headings and paragraphs, with a link to its neighbour written
// as link (%1 the neighbour's number): the same text for both programs.
QString pageText(int n, int last, const char* link)
{
    QString b = QString("# 第%1章\n").arg(n);
    for (int i = 0; i < 6; ++i)
        b += QString("## 節 %1\nこのページ %2 の段落です。文章が続きます。").arg(i).arg(n)
            + QString::fromUtf8(link).arg(n < last ? n + 1 : 1000) + QString("を参照して下さい。\n");
    return b;
}

// With a tag to its neighbour.
QString pageBody(int n, int last) { return pageText(n, last, "{tag:%1|次のページ}"); }

// The same page as Markdown.
QString pageMarkdown(int n, int last)
{
    return QString("---\ntitle: \"ページ %1\"\nweight: %1\n---\n").arg(n) + pageText(n, last, "[次のページ](/p%1/)");
}

double cpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

qint64 bytesUnder(const QString& dir, const QStringList& skip = {})
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        bool skipped = false;
        for (const QString& s : skip)
            skipped = skipped || f.contains(s);
        if (!skipped)
            total += it.fileInfo().size();
    }
    return total;
}

void write(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
}

// The tree: a top page, ten sections, ten chapters in each and the pages under
// the chapters, as a database and as a Hugo site. Returns the number of pages.
int makePages(const QString& home, int wanted)
{
    const int perChapter = qMax(1, (wanted - 1 - kSections * (kChapters + 1)) / (kSections * kChapters));
    gUsrFd = home + "/";
    QDir().mkpath(gUsrFd + "Dbs");
    const QString db = gUsrFd + "Dbs/bench.txdb";
    // The program makes a new database's site folder with it.
    if (!zDbSchema::CreateFile(db) || !DbFiles::MakeSiteFolder(db) || !zSvr::inst().D_StDcDb(db))
        return 0;
    zSvr& d = zSvr::inst();
    const QDateTime old(QDate(2025, 1, 1), QTime(9, 0));
    const int last = 1000 + 1 + kSections * (1 + kChapters * (1 + perChapter)) - 1;
    const QString hugo = home + "/hugo/";
    d.D_Tran(0);
    int next = 1000;
    auto add = [&](int parent, int order, const QString& mdPath) {
        const int n = next++;
        const zDocRow::Scope planted(d);
        d.D_ExeSqB("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, dyUdt, boCod) Values (?, ?, ?, ?, ?, 0)",
                   {n, QString("ページ %1").arg(n), QString("ページ %1 の本文").arg(n),
                    DemoDb::PageData(pageBody(n, last)), old});
        d.D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo, dyUdt) "
                   "Values (?, ?, ?, ?, 0, 0, 0, ?)",
                   {parent, n, order, QString("ページ %1").arg(n), old});
        write(hugo + "content/" + mdPath, pageMarkdown(n, last));
        return n;
    };
    const int top = add(0, 1, "_index.md");
    for (int s = 0; s < kSections; ++s) {
        const QString sd = QString("s%1/").arg(s);
        const int sec = add(top, s + 1, sd + "_index.md");
        for (int c = 0; c < kChapters; ++c) {
            const QString cd = sd + QString("c%1/").arg(c);
            const int ch = add(sec, c + 1, cd + "_index.md");
            for (int p = 0; p < perChapter; ++p)
                add(ch, p + 1, cd + QString("p%1.md").arg(next));
        }
    }
    d.D_ExeSqB("Insert Into tbHtm (noDoc, szTtl, saTpl) Values (?, 'ベンチ', 'tpl-fx.htm')", {top});
    d.D_Tran(1);
    d.D_Close();
    // Hugo's pages carry what ours carry: the page, its section's pages as a
    // menu and the way back up.
    write(hugo + "config.toml",
          "baseURL = 'http://example.org/'\nlanguageCode = 'ja'\ntitle = 'ベンチ'\n"
          "disableKinds = ['taxonomy', 'term', 'RSS', 'sitemap']\n");
    const QString menu = "<ul>{{ range .Parent.Pages }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a></li>{{ end "
                         "}}</ul>";
    write(hugo + "layouts/_default/single.html",
          "<!DOCTYPE html><html><head><title>{{ .Title }}</title></head><body>" + menu
              + "<div>{{ .Content }}</div></body></html>\n");
    write(hugo + "layouts/_default/list.html",
          "<!DOCTYPE html><html><head><title>{{ .Title }}</title></head><body>"
          "<ul>{{ range .Pages }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a></li>{{ end }}</ul>"
          "<div>{{ .Content }}</div></body></html>\n");
    return next - 1000;
}

struct Result {
    int pages = 0;
    double wall = 0, cpu = 0; // the whole run's
    double ownWall = 0, ownCpu = 0; // the output's own part of it
    qint64 bytes = 0;
    long peakKb = 0;
};

// Runs argv as a child process and waits for it; its CPU time and peak memory.
bool runChild(const QStringList& args, Result& r)
{
    QList<QByteArray> bytes;
    for (const QString& a : args)
        bytes << a.toLocal8Bit();
    QList<char*> argv;
    for (QByteArray& b : bytes)
        argv << b.data();
    argv << nullptr;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid)
        return false;
    r.wall = t.nsecsElapsed() / 1e9;
    r.cpu = cpuSeconds(u);
    r.peakKb = u.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- the child: one output of the database under home ---------------------------

int runOutput(const QString& kind, const QString& home, const QString& out)
{
    gUsrFd = home + "/";
    gWkFd = gUsrFd + "Wrk/";
    QDir().mkpath(gWkFd);
    Prompt::Script::Enable(true);
    Shell::setOpener("true");
    if (!zSvr::inst().D_StDcDb(gUsrFd + "Dbs/bench.txdb"))
        return 1;
    Result r;
    QElapsedTimer t;
    rusage u0{}, u1{};
    bool ok = false;
    QString sOut; // what the output wrote, counted by the parent
    if (kind == "site") {
        if (!SiteFolders::SeedMoto())
            return 1;
        BenchSiteHost site;
        SiteBuild b(site.host);
        b.iSiteMd = 0;
        b.bShow = false;
        getrusage(RUSAGE_SELF, &u0);
        t.start();
        ok = b.SiteUdt(false);
        r.wall = t.nsecsElapsed() / 1e9;
        getrusage(RUSAGE_SELF, &u1);
        r.pages = int(b.aWritten.size());
        sOut = SiteFd();
    } else if (kind == "export" || kind == "frame") {
        uTxm ed;
        ed.cOn(nullptr, 2);
        // The main window's host: each page in an engine of its own.
        PageSource pages(ed);
        const HtmOut::Host h = pages.HtmOutHost([](const QString&) {});
        HtmOpts o;
        o.iRet = kind == "frame" ? 2 : 1;
        o.bOpen = false;
        HtmOut x(h);
        getrusage(RUSAGE_SELF, &u0);
        t.start();
        ok = x.Run(o);
        r.wall = t.nsecsElapsed() / 1e9;
        getrusage(RUSAGE_SELF, &u1);
        // The frame set's own two files (the frame set and its navigation) are no pages.
        r.pages = int(QDir(HtmOut::Folder()).entryList({"*.htm"}, QDir::Files).size()) - (o.iRet == 2 ? 2 : 0);
        sOut = HtmOut::Folder();
    } else if (kind == "epub") {
        uTxm ed;
        ed.cOn(nullptr, 2);
        // The main window's host: each page in an engine of its own.
        PageSource pages(ed);
        const yEpub::Host h = pages.EpubHost();
        EpubOpts o;
        o.iRet = 1;
        o.sNam = "bench";
        o.sTtl = "bench";
        o.sUid = "urn:uuid:00000000-0000-4000-8000-000000000000";
        yEpub w(h);
        getrusage(RUSAGE_SELF, &u0);
        t.start();
        ok = w.Write(o, 0);
        r.wall = t.nsecsElapsed() / 1e9;
        getrusage(RUSAGE_SELF, &u1);
        r.pages = int(w.aFiles.size());
        sOut = yEpub::BookPath(o.sNam);
    }
    r.cpu = cpuSeconds(u1) - cpuSeconds(u0);
    yHtm::release();
    zSvr::inst().D_Close();
    QFile f(out);
    if (!ok || !f.open(QIODevice::WriteOnly))
        return 2;
    f.write(QString("%1 %2 %3 %4\n").arg(r.pages).arg(r.wall, 0, 'f', 4).arg(r.cpu, 0, 'f', 4).arg(sOut).toUtf8());
    return 0;
}

// skip: the folders of the output that are no pages of its own.
bool readResult(const QString& path, Result& r, const QStringList& skip)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList v = QString::fromUtf8(f.readAll()).split(' ');
    if (v.size() < 4)
        return false;
    r.pages = v[0].toInt();
    r.ownWall = v[1].toDouble(); // the output's own time, without the child's start
    r.ownCpu = v[2].toDouble();
    // Counted here, outside the child's time, as Hugo's output is.
    const QString sOut = v.mid(3).join(' ').trimmed();
    r.bytes = QFileInfo(sOut).isFile() ? QFileInfo(sOut).size() : bytesUnder(sOut, skip);
    return true;
}

// Hugo over its site under home, written afresh; its pages are the HTML files it wrote.
bool runHugo(const QString& home, Result& hugo)
{
    QDir(home + "/hugo/public").removeRecursively();
    // As before every output, what was written before goes to the disk first.
    ::sync();
    if (!runChild({"hugo", "--quiet", "-s", home + "/hugo"}, hugo))
        return false;
    hugo.pages = 0;
    QDirIterator it(home + "/hugo/public", {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++hugo.pages;
    }
    hugo.bytes = bytesUnder(home + "/hugo/public");
    return true;
}

// One output of the database under home in a child process of its own.
bool runKind(const QString& self, const char* kind, const QString& home, Result& r)
{
    const QString out = home + "/" + kind + ".txt";
    // The outputs put what they wrote on the disk at their end: the files of
    // the database's making and of the run before are flushed first, not by them.
    ::sync();
    const QStringList skip = QString(kind) == "site" ? QStringList{"/Template/", "/cmn/"} : QStringList();
    return runChild({self, "run", kind, home, out}, r) && readResult(out, r, skip);
}

double pagesPerSecond(const Result& r) { return r.pages / qMax(r.wall, 1e-6); }

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double loadNow()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : 0;
}

// Rounds of Hugo, the site build and its rebuild, each from the database
// and the site as made (the made copy beside the database).
void runRounds(const QString& self, const QString& home, int rounds)
{
    const QString db = home + "/Dbs/bench.txdb";
    QList<double> first, again;
    std::printf("\nround   load   Hugo s  build s  build x Hugo  rebuild s  rebuild x Hugo\n");
    for (int k = 1; k <= rounds; ++k) {
        for (const char* s : {"", "-wal", "-shm", "-journal"})
            QFile::remove(db + s);
        QDir(DbFiles::SiteFolder(db)).removeRecursively();
        Result hugo, r1, r2;
        const double load = loadNow();
        if (!QFile::copy(db + ".made", db) || !DbFiles::MakeSiteFolder(db) || !runHugo(home, hugo)
            || !runKind(self, "site", home, r1) || !runKind(self, "site", home, r2)) {
            std::printf("%5d failed\n", k);
            continue;
        }
        first << pagesPerSecond(r1) / pagesPerSecond(hugo);
        again << pagesPerSecond(r2) / pagesPerSecond(hugo);
        std::printf("%5d %6.1f %8.2f %8.2f %12.2fx %10.2f %14.2fx\n", k, load, hugo.wall, r1.wall, first.last(),
                    r2.wall, again.last());
        std::fflush(stdout);
    }
    std::printf("median x Hugo over %d rounds: site build %.2fx, rebuild %.2fx\n", int(first.size()), median(first),
                median(again));
}

void printRow(const char* name, const Result& r, const Result& hugo)
{
    const double pps = r.pages / r.wall, ppc = r.pages / qMax(r.cpu, 1e-6);
    const double hps = hugo.pages / hugo.wall, hpc = hugo.pages / qMax(hugo.cpu, 1e-6);
    std::printf("%-15s %6d %8.2f %9.0f %8.2f %10.0f %8.2fx %8.2fx %11.0f %8.1f %8.2f %8.2f\n", name, r.pages, r.wall,
                pps, r.cpu, ppc, pps / hps, ppc / hpc, double(r.bytes) / qMax(1, r.pages), r.peakKb / 1024.0, r.ownWall,
                r.ownCpu);
}
} // namespace

int main(int argc, char** argv)
{
    LocalZone::Pin(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PicPlugins::WarmUp(); // as the program does
    FontList::WarmUp();
    if (argc == 5 && QString(argv[1]) == "run")
        return runOutput(argv[2], argv[3], argv[4]);

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 4000};
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    // MV_BENCH_KEEP=1 keeps the databases, for a profiler run of one output:
    // bench_publish run site|export|frame|epub <folder>/n<pages> <result file>
    // Each database is also kept as made, before any output ran ("bench.txdb.made"):
    // a run on a copy of it starts from the state the benchmark's own run starts from.
    const bool bKeep = qEnvironmentVariableIsSet("MV_BENCH_KEEP");
    const int rounds = qEnvironmentVariableIntValue("MV_BENCH_ROUNDS");
    if (bKeep) {
        dir.setAutoRemove(false);
        std::printf("kept in %s\n", qPrintable(dir.path()));
    }
    std::printf(
        "pages/s: pages over the whole run's wall time (each output, like Hugo, a program started on the\n"
        "closed database, its start and end included); pages/CPU s: over its CPU time (Hugo uses every\n"
        "core); x Hugo: our pages per second over Hugo's in this run; peak: the child's largest resident size;\n"
        "own s, own CPU s: the output's own part of the run; site rebuild: the site build again over the\n"
        "site the first one left\n");
    for (int wanted : sizes) {
        const QString home = dir.path() + QString("/n%1").arg(wanted);
        const int pages = makePages(home, wanted);
        if (pages == 0)
            return 1;
        if (bKeep || rounds > 0)
            QFile::copy(home + "/Dbs/bench.txdb", home + "/Dbs/bench.txdb.made");
        Result hugo;
        if (!runHugo(home, hugo)) {
            std::printf("hugo could not run (install the package hugo)\n");
            return 1;
        }
        std::printf("\n%d pages in the database\n", pages);
        std::printf("%-15s %6s %8s %9s %8s %10s %9s %9s %11s %8s %8s %8s\n", "output", "pages", "wall s", "pages/s",
                    "CPU s", "pages/CPU s", "x Hugo", "x Hugo CPU", "bytes/page", "peak MB", "own s", "own CPU s");
        printRow("Hugo", hugo, hugo);
        Result first;
        for (const char* kind : {"site", "site", "export", "frame", "epub"}) {
            Result r;
            if (!runKind(self, kind, home, r)) {
                std::printf("%-15s failed\n", kind);
                continue;
            }
            const bool again = QString(kind) == "site" && first.pages > 0;
            printRow(again                           ? "site rebuild"
                         : QString(kind) == "site"   ? "site build"
                         : QString(kind) == "export" ? "static export"
                         : QString(kind) == "frame"  ? "export frames"
                                                     : "EPUB",
                     r, hugo);
            if (QString(kind) == "site" && !again)
                first = r;
            else if (again)
                std::printf("%-15s CPU %.2f x the first build's, wall %.2f x\n", "", r.cpu / qMax(first.cpu, 1e-6),
                            r.wall / qMax(first.wall, 1e-6));
        }
        std::fflush(stdout);
        if (rounds > 0)
            runRounds(self, home, rounds);
    }
    return 0;
}
