// One page through the engine's HTML export and the page converter, many times:
// the CPU time per page of each step, on the thread that runs it. Pages: the
// publishing benchmark's page, the demo pages and a long page (paragraphs with
// links and tooltips, and a table), so a step that grows faster than the page
// shows in the long page's figures.
//
//   bench_convert [rounds] [folder] [bench|demo|long]      (default 200 rounds, all pages)
// "HTM page" and "frame page" are the static export's pages (the tree-menu form's
// style and body, the frame set's whole page), the engine's export included.
// "page load" reads the page's document data into a new engine, as each
// conversion of a publishing run starts.
// With a folder, each page's converted head and body and standalone page are
// written there, so that the output of two builds can be compared.
#include "core/UserTextFormat.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Codec.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxHtml.h"
#include "publish/converter/yHtm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Microseconds of CPU per call of f: the least of five runs of n calls, as other
// work on the machine only ever adds to a run.
double perCall(int n, const std::function<void()>& f)
{
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        const double t0 = threadCpuUs();
        for (int i = 0; i < n; ++i)
            f();
        const double us = (threadCpuUs() - t0) / n;
        best = run == 0 ? us : qMin(best, us);
    }
    return best;
}

QString benchPage()
{
    QString b = "# 第1050章\n";
    for (int i = 0; i < 6; ++i)
        b += QString("## 節 %1\nこのページ 1050 の段落です。文章が続きます。{tag:1051|次のページ}を参照して下さい。\n")
                 .arg(i);
    return b;
}

QString longPage()
{
    QString b = "# 長いページ\n";
    for (int i = 0; i < 200; ++i) {
        if (i % 20 == 0)
            b += QString("## 節 %1\n").arg(i / 20);
        b += QString("段落 %1 の文章です。{tag:%2|別のページ}と{tip:説明 %1|用語}と{link:http://example.org/%1|外}。\n")
                 .arg(i)
                 .arg(1001 + i % 12);
    }
    for (int r = 0; r < 30; ++r)
        b += QString("| 行 %1 | 値 %2 | 備考 |\n").arg(r).arg(r * 7);
    return b;
}

QString demoBody(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString t = QString::fromUtf8(f.readAll());
    const int s = int(t.indexOf("\n---\n"));
    return s < 0 ? QString() : t.mid(s + 5);
}

struct Figures {
    double exportMem = 0, exportFile = 0, convert = 0, whole = 0;
    double cssBd = 0, frame = 0; // the static export's two page forms, export included
    double load = 0; // the page's document data into a new engine, as a conversion starts
};

void dump(const QString& file, const QString& text)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
}

Figures measure(const QString& name, const QString& body, const QString& picDir, const QString& work, int rounds,
                const QString& out)
{
    ptext::TxEngine eng;
    DemoDb::FillPage(eng, body, picDir);
    yHtm h;
    h.cOn(0, &eng, work);
    const QString page = work + "site/pub/1050.htm";
    QDir().mkpath(work + "site/pub");
    Figures f;
    const QByteArray data = eng.save(ptext::FmtDoc);
    f.load = perCall(rounds, [&] {
        ptext::TxEngine e;
        e.load(data, ptext::FmtDoc);
    });
    f.exportMem = perCall(rounds, [&] { ptext::TxHtml::exportHtml(eng, work + "temp.htm"); });
    f.exportFile = perCall(rounds, [&] { ptext::TxHtml::exportFile(eng, work + "temp.htm"); });
    const QString exp = ptext::TxHtml::exportHtml(eng, work + "temp.htm");
    QString hd, bd;
    bool ok = false;
    f.convert = perCall(rounds, [&] { h.CnvExp(exp, page, hd, bd, QString(), ok); });
    f.whole = perCall(rounds, [&] { h.CnvHtml(page, hd, bd, QString(), ok); });
    if (!ok)
        std::printf("conversion failed\n");
    QString css, frame;
    f.cssBd = perCall(rounds, [&] { h.cGetHtm(&eng, page, QString(), css, bd, ok); });
    f.frame = perCall(rounds, [&] { h.cMakeHtm(&eng, false, page, QString(), name, 1, frame, ok); });
    if (!out.isEmpty()) {
        dump(out + "/" + name + ".site.htm", hd + bd);
        h.cGetHtm(&eng, work + "site/" + name + ".htm", QString(), css, bd, ok);
        dump(out + "/" + name + ".export.htm", css + bd);
        dump(out + "/" + name + ".frame.htm", frame);
        h.cSaveHtm(&eng, false, out + "/" + name + ".xhtml", QString(), name, 2, ok);
    }
    return f;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 200;
    const QString out = argc > 2 ? QString(argv[2]) : QString();
    if (!out.isEmpty())
        QDir().mkpath(out);
    const QString only = argc > 3 ? QString(argv[3]) : QString();
    auto wanted = [&only](const char* page) { return only.isEmpty() || only == page; };
    for (int i = 0; i < 8; ++i)
        gUsFmt[size_t(i)] = Frmt::DefFmt(i);
    gUsLsp = 1.2f;
    // As in the outputs, which flush their files once at the end of a run.
    Codec::SyncBatch batch(false);
    QTemporaryDir tmp;
    const QString work = tmp.path() + "/Wrk/";
    QDir().mkpath(work);

    std::printf("CPU microseconds per page (this thread), least of 5 runs of %d rounds\n", rounds);
    std::printf("%-14s %12s %12s %12s %14s %12s %12s %12s\n", "page", "export text", "export file", "converter",
                "CnvHtml whole", "HTM page", "frame page", "page load");
    auto row = [](const char* name, const Figures& f) {
        std::printf("%-14s %12.0f %12.0f %12.0f %14.0f %12.0f %12.0f %12.0f\n", name, f.exportMem, f.exportFile,
                    f.convert, f.whole, f.cssBd, f.frame, f.load);
    };
    if (wanted("bench"))
        row("bench page", measure("bench", benchPage(), QString(), work, rounds, out));
    if (wanted("demo")) {
        Figures demo;
        const QString dir = DemoDb::SourceDir() + "/pages";
        const QStringList files = QDir(dir).entryList({"*.txt"}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            const Figures f = measure(file.left(4), demoBody(dir + "/" + file), dir, work, rounds, out);
            demo.exportMem += f.exportMem / files.size();
            demo.exportFile += f.exportFile / files.size();
            demo.convert += f.convert / files.size();
            demo.whole += f.whole / files.size();
            demo.cssBd += f.cssBd / files.size();
            demo.frame += f.frame / files.size();
            demo.load += f.load / files.size();
        }
        row("demo pages", demo);
    }
    if (wanted("long"))
        row("long page", measure("long", longPage(), QString(), work, qMax(1, rounds / 10), out));
    return 0;
}
