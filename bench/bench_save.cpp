// Page save: the document data of a typical page built for the Word copy and
// for the database row, the zip writer beside libzip writing the same entries
// directly, and the whole save (Word copy file, its companion and the row)
// with its CPU time and the syncs it asks of the disk, with the Word copy
// option on (the default) and off, in the journal the program chooses for a
// file on this PC's disk beside the rollback journal a file on a share keeps.
// Then F8 in Mivory's own window on a page of the demo database (the editor,
// the tree, the status line and the settings around the save, and what it
// leaves for the event loop) beside the benchmark's own save of that page in
// that database: on Qt's offscreen platform, and on the X display when there is
// one (run under scripts/with-display.sh), its keys through the X server.
#include "tests/mainwin/MainFixture.h"
#include "tests/text/TxFixture.h"
#include "BenchUtil.h"
#include "tests/support/SyncCount.h"
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/zSvrJournal.h"
#include "editor/uTxm.h"
#include "editordlg/TxCmd.h"
#include "mainwin/PageRoad.h"
#include "platform/base/Codec.h"
#include "platform/text/TxZip.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <QFile>
#include <zip.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

using namespace ptext;

static double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU milliseconds and syncs of one call of fn, over runs calls; prep runs
// untimed before each call.
struct Cost {
    double cpu, syncs;
};
struct Step {
    std::function<void()> fn, prep;
};
// The steps are taken in turn, runs times each, so that a load on the machine
// that changes meanwhile weighs on each of them alike.
static QList<Cost> costsInTurn(int runs, const QList<Step>& steps)
{
    QList<double> cpu(steps.size(), 0.0);
    QList<int> syncs(steps.size(), 0);
    for (int i = 0; i < runs; ++i)
        for (qsizetype k = 0; k < steps.size(); ++k) {
            if (steps[k].prep)
                steps[k].prep();
            const int s0 = SyncCount::n;
            const double c0 = cpuMs();
            steps[k].fn();
            cpu[k] += cpuMs() - c0;
            syncs[k] += SyncCount::n - s0;
        }
    QList<Cost> out;
    for (qsizetype k = 0; k < steps.size(); ++k)
        out.append({cpu[k] / runs, double(syncs[k]) / runs});
    return out;
}
static double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v[v.size() / 2];
}

static Cost costOf(int runs, const std::function<void()>& fn) { return costsInTurn(runs, {{fn, {}}})[0]; }

static double perRun(int runs, const std::function<void()>& fn)
{
    fn(); // warm-up
    return BenchUtil::timed([&] {
               for (int i = 0; i < runs; ++i)
                   fn();
           })
        / runs;
}

// The same entries written straight through libzip, as the writer did before.
static QByteArray libzipDirect(const QList<QPair<QString, QByteArray>>& entries)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    zip_source_keep(src);
    for (const auto& e : entries) {
        zip_source_t* s = zip_source_buffer(za, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        const zip_int64_t i = zip_file_add(za, e.first.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 6);
    }
    zip_close(za);
    QByteArray out;
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    out.resize(zip_source_tell(src));
    zip_source_seek(src, 0, SEEK_SET);
    zip_source_read(src, out.data(), zip_uint64_t(out.size()));
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

// The benchmark's own save of page n: with the Word copy, the editor's pending
// copy in folder, put in place by the saved row, its companion found unchanged;
// then the row.
static void benchSave(TxEngine& e, zSvr& db, qint32 n, const QString& folder, bool withCopy)
{
    if (withCopy) {
        const QString copy = folder + QStringLiteral("/%1.docx").arg(n), id = folder + QStringLiteral("/%1.id").arg(n);
        const QString pending = copy + QStringLiteral(".new");
        bool ok = false;
        {
            Codec::SyncBatch scratch(false);
            Codec::writeFileAtomic(pending, e.save(FmtDoc, false, &ok));
        }
        std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(copy).constData());
        if (QFile f(id); !f.open(QIODevice::ReadOnly) || f.readAll() != "db\n1")
            Codec::writeFileAtomic(id, "db\n1");
    }
    const zDocRow::Scope planted(db);
    db.D_ExeSqB(QStringLiteral("Update msDoc Set txDoc=?, obDoc=?, dyUdt=? Where noDoc=?"),
                {e.plainText(), e.save(FmtDoc), QDateTime::currentDateTime(), n});
}

static void printRatio(const char* what, double v, double base, const char* baseline)
{
    std::printf("%-34s %9.3f %8.2fx  (%s, %.3f)\n", what, v, v / std::max(base, 1e-9), baseline, base);
}

// Lets the event loop run until what the step before left (repaints, the
// status line, timers) is done; the same wait stands in every turn compared.
// Lets the event loop run on until what the step before left (repaints, the
// status line, timers) is done, and the machine idle a moment as between a
// person's keys; the same wait stands in every turn compared.
static void settle()
{
    QEventLoop loop;
    QTimer::singleShot(60, &loop, &QEventLoop::quit);
    loop.exec();
}

// Keys as a person presses them. On an X display they go through the X server
// (xdotool's test keyboard, one program kept running): the window reads them
// from its connection, as it reads a real keyboard. Elsewhere Qt Test hands
// them to the focused widget.
class Keys {
public:
    Keys()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        m_xdo.start(QStringLiteral("xdotool"), {QStringLiteral("-")});
        m_x = m_xdo.waitForStarted();
    }
    ~Keys()
    {
        m_xdo.closeWriteChannel();
        m_xdo.waitForFinished(5000);
    }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;
    bool throughX() const { return m_x; }
    // Presses the key, then lets the window work until done() holds.
    bool press(Qt::Key k, const std::function<bool()>& done)
    {
        if (m_x) {
            // xdotool runs a command once the next one begins: a no-op follows.
            m_xdo.write(QByteArray("key ") + (k == Qt::Key_F8 ? "F8" : "x") + "\nsleep 0\n");
            m_xdo.waitForBytesWritten(5000);
        } else {
            QTest::keyClick(QApplication::focusWidget(), k);
        }
        // The wait sleeps until an event comes; the timer only bounds it.
        QDeadlineTimer bound(20000);
        QTimer wake;
        wake.start(200);
        while (!done() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

private:
    QProcess m_xdo;
    bool m_x = false;
};

// F8 in the main window on a page of the demo database, as a person meets it:
// a letter typed into the page and shown, then F8 pressed and everything it
// leaves for the event loop, in blocks of saves as a person's work goes. Its
// cost is what such a block costs over the same block without F8 (the typing
// after a save included), beside the benchmark's own save of the same page in
// the same database taken the same way, with the Word copy on and off.
static int windowSaves()
{
    const auto home = fixture::programHome();
    const QString db = home->filePath(QStringLiteral("demo.txdb"));
    const qint32 page = 1002;
    if (!fixture::copyDemo(db) || !Usr::Main({db, QString::number(page)}) || !gFm) {
        std::printf("F8 in the window: the demo database could not open, left out\n");
        return 1;
    }
    gFm->show();
    QApplication::setActiveWindow(gFm);
    if (!QTest::qWaitForWindowActive(gFm))
        std::printf("F8 in the window: the window did not become active\n");
    uTxm* ed = gFm->editor();
    ed->view()->setFocus();
    TxEngine* e = ed->engine();
    Keys keys;
    bool keysArrive = true;
    const auto type = [&] {
        const int n = e->textLength();
        keysArrive = keys.press(Qt::Key_X, [&] { return e->textLength() > n; }) && keysArrive;
    };
    const auto f8 = [&] { keysArrive = keys.press(Qt::Key_F8, [&] { return !ed->bDcEdt(); }) && keysArrive; };
    // The benchmark writes a row of its own (a save of the window's page would
    // make the window's next save ask about a newer version).
    const qint32 own = 999999;
    const QString folder = home->filePath(QStringLiteral("copies"));
    QDir().mkpath(folder);
    {
        const zDocRow::Scope planted(zSvr::inst());
        zSvr::inst().D_ExeSqB(QStringLiteral("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc) Values (?, 'p', '', ?)"),
                              {own, e->save(FmtDoc)});
    }
    constexpr int kBlock = 10;
    const auto block = [&](const std::function<void()>& save) {
        return [&, save] {
            for (int i = 0; i < kBlock; ++i) {
                type();
                settle();
                if (save)
                    save();
                settle();
            }
        };
    };
    // Each round takes the three blocks in turn, so that a changing load weighs
    // on them alike; the median round is printed.
    const auto measure = [&](bool withCopy) {
        const auto ownSave = [&, withCopy] { benchSave(*e, zSvr::inst(), own, folder, withCopy); };
        type();
        f8(); // the first save makes the copies' folder
        ownSave();
        QList<double> f8Cpu, ownCpu, f8Syncs, ownSyncs;
        for (int r = 0; r < 7; ++r) {
            const QList<Cost> c = costsInTurn(1, {{block(f8), {}}, {block(ownSave), {}}, {block({}), {}}});
            f8Cpu << (c[0].cpu - c[2].cpu) / kBlock;
            ownCpu << (c[1].cpu - c[2].cpu) / kBlock;
            f8Syncs << (c[0].syncs - c[2].syncs) / kBlock;
            ownSyncs << (c[1].syncs - c[2].syncs) / kBlock;
        }
        return std::pair<Cost, Cost>{{median(f8Cpu), median(f8Syncs)}, {median(ownCpu), median(ownSyncs)}};
    };
    const QString where = QStringLiteral(" (%1)").arg(QGuiApplication::platformName());
    const auto [onF8, onOwn] = measure(true);
    gFm->road().bSaveDoc = false;
    ed->rtAct(TxCmd::WordCopies, false);
    const auto [offF8, offOwn] = measure(false);
    if (!keysArrive) {
        std::printf("F8 in the window%s: the keys did not reach the page, left out\n", qPrintable(where));
        fixture::closeMain();
        return 1;
    }
    const char* same = "baseline: the benchmark's save of the same page";
    printRatio(qPrintable("F8 in the window CPU" + where), onF8.cpu, onOwn.cpu, same);
    printRatio(qPrintable("F8 in the window syncs" + where), onF8.syncs, onOwn.syncs, same);
    printRatio(qPrintable("F8 in the window CPU, row" + where), offF8.cpu, offOwn.cpu,
               "Word copy option off; same baseline");
    printRatio(qPrintable("F8 in the window syncs, row" + where), offF8.syncs, offOwn.syncs,
               "Word copy option off; same baseline");
    std::printf("%-34s %s\n", "", keys.throughX() ? "keys through the X server" : "keys from Qt Test");
    std::fflush(stdout);
    fixture::closeMain();
    return 0;
}

// F8 in the window on one platform, in a program of its own (a program
// runs on one platform): bench_save window offscreen|xcb.
static void windowSavesOn(const char* platform)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("window"), QString::fromLatin1(platform)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        std::printf("F8 in the window (%s) did not run\n", platform);
}

int main(int argc, char** argv)
{
    const bool window = argc == 3 && std::strcmp(argv[1], "window") == 0;
    if (window)
        qputenv("QT_QPA_PLATFORM", argv[2]);
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (window)
        return windowSaves();
    QTemporaryDir dir;
    TxEngine e;
    txfixture::buildFeatures(e, dir.path());
    for (int i = 0; i < 20; ++i)
        e.setSelText(QString::fromUtf8("\n本文の段落 %1 です。A paragraph of the page with some words in it.").arg(i));

    // The editor's Word copy and the page road's row each ask for the data.
    const int runs = 200;
    const double twice = perRun(runs, [&] {
        e.setSelText(QStringLiteral("x")); // an edit between saves, as in use
        e.save(FmtDoc);
        e.save(FmtDoc);
    });
    const double once = perRun(runs, [&] {
        e.setSelText(QStringLiteral("x"));
        e.save(FmtDoc);
    });
    std::printf("%-34s %9s %9s\n", "", "ms", "ratio");
    std::printf("%-34s %9.3f %8.2fx  (baseline: one build, %.3f ms)\n", "data for Word copy and row", twice,
                twice / once, once);

    // The zip writer beside libzip on the entries of the same package.
    const QByteArray pkg = e.save(FmtDoc);
    TxZipReader rd(pkg);
    QList<QPair<QString, QByteArray>> entries;
    for (const QString& n : rd.names()) {
        QByteArray b;
        rd.read(n, b);
        entries.append({n, b});
    }
    const double ours = perRun(runs, [&] {
        TxZipWriter w;
        for (const auto& en : entries)
            w.add(en.first, en.second);
        w.finish();
    });
    const double lib = perRun(runs, [&] { libzipDirect(entries); });
    std::printf("%-34s %9.3f %8.2fx  (%lld entries; baseline: libzip directly, %.3f ms)\n", "zip writer", ours,
                ours / lib, static_cast<long long>(entries.size()), lib);

    // The whole save: the Word copy file and its companion, then the row; the
    // same row in a file the program takes for one on a share.
    const QString db = dir.filePath(QStringLiteral("b.txdb")), shared = dir.filePath(QStringLiteral("share.txdb"));
    zSvrJournal::remoteFor = [&](const QString& f) { return f == shared; };
    zSvr sv, onShare;
    if (!zDbSchema::CreateFile(db) || !sv.D_StDcDb(db) || !zDbSchema::CreateFile(shared) || !onShare.D_StDcDb(shared))
        return 1;
    for (zSvr* s : {&sv, &onShare}) {
        const zDocRow::Scope planted(*s);
        s->D_ExeSqB(QStringLiteral("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc) Values (1, 'p', '', ?)"), {pkg});
    }
    const auto save = [&] {
        e.setSelText(QStringLiteral("x"));
        benchSave(e, sv, 1, dir.path(), true);
    };
    const auto rowSave = [&] {
        e.setSelText(QStringLiteral("x"));
        benchSave(e, sv, 1, dir.path(), false);
    };
    const auto updateOf = [&](zSvr& s) {
        return [&] {
            const zDocRow::Scope planted(s);
            s.D_ExeSqB(QStringLiteral("Update msDoc Set txDoc=?, obDoc=?, dyUdt=? Where noDoc=1"),
                       {e.plainText(), pkg, QDateTime::currentDateTime()});
        };
    };
    const auto rowUpdate = updateOf(sv), rowUpdateShare = updateOf(onShare);
    const double full = perRun(50, save);
    const double rowOnly = perRun(50, rowUpdate);
    const Cost saveCost = costOf(50, save), rowCost = costOf(50, rowUpdate);
    const Cost rowSaveCost = costOf(50, rowSave), shareCost = costOf(50, rowUpdateShare);
    std::printf("%-34s %9.3f %8.2fx  (baseline: the row update alone, %.3f ms; goal under 5 ms)\n",
                "page save (copy + row)", full, full / rowOnly, rowOnly);
    std::printf("%-34s %9.3f ms     (the save runs in one event-loop turn)\n", "longest event-loop pause", full);
    std::printf("%-34s %9.3f %8.2fx  (baseline: the row update alone, %.3f ms CPU; goal under 5 ms)\n", "page save CPU",
                saveCost.cpu, saveCost.cpu / rowCost.cpu, rowCost.cpu);
    std::printf("%-34s %9.1f %8.2fx  (baseline: the row update alone, %.1f; goal one)\n", "page save syncs",
                saveCost.syncs, saveCost.syncs / std::max(rowCost.syncs, 1.0), rowCost.syncs);
    std::printf(
        "%-34s %9.1f %8.2fx  (Word copy option off; baseline: the row in the rollback journal, %.1f; goal one)\n",
        "page save syncs, row alone", rowSaveCost.syncs, rowSaveCost.syncs / std::max(shareCost.syncs, 1.0),
        shareCost.syncs);
    std::printf("%-34s %9.3f %8.2fx  (Word copy option off; baseline: the row update alone, %.3f ms CPU)\n",
                "page save CPU, row alone", rowSaveCost.cpu, rowSaveCost.cpu / rowCost.cpu, rowCost.cpu);
    std::printf("%-34s %9.3f %8.2fx  (baseline: the row update in the rollback journal, %.3f ms CPU)\n",
                "row update CPU", rowCost.cpu, rowCost.cpu / shareCost.cpu, shareCost.cpu);
    // One by one, past the length at which the engine would fold the log
    // (1000 pages): no save syncs more, or less, than once.
    int fewest = 1 << 30, most = 0;
    for (int i = 0; i < 300; ++i) {
        const int before = SyncCount::n;
        save();
        fewest = std::min(fewest, SyncCount::n - before);
        most = std::max(most, SyncCount::n - before);
    }
    std::printf("%-34s %6d..%d    (300 saves one by one, the log past its fold mark; goal 1..1)\n",
                "page save syncs, fewest..most", fewest, most);
    std::printf("%-34s %s (a file on a share: %s)\n", "journal of a file on this disk",
                sv.bWal() ? "write-ahead log" : "rollback journal",
                onShare.bWal() ? "write-ahead log" : "rollback journal");
    std::fflush(stdout);
    windowSavesOn("offscreen");
    // On an X display as a person's desktop shows the window (run under
    // scripts/with-display.sh for a private one).
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::printf("F8 in the window (xcb): no X display, left out (run under scripts/with-display.sh)\n");
    else
        windowSavesOn("xcb");
    return 0;
}
