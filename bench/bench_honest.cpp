// Load and save of honest documents of every shape (the text tests' generator,
// as an office program writes them, and pages this engine stored packed whole)
// at three sizes: the processor time of each load and of the page's save (its
// empty fields removed, its pictures marked, its document data written), the
// growth from one size to the next (time ratio over size ratio: 1.0 is
// linear), and what share of its budget the load spent.
// MV_BENCH_SHAPE=<name part> runs the shapes whose name holds it.
#include "tests/text/OfficeShapes.h"

#include "platform/text/TxDocx.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxLoadBudget.h"

#include <QApplication>
#include <cstdio>
#include <ctime>

using namespace ptext;

namespace {
struct Run {
    double loadMs = 0, saveMs = 0;
    double budgetShare = 0; // of the allowance, in percent
    qint64 xmlBytes = 0, packed = 0;
    bool loaded = false;
};

// Milliseconds of this thread's processor time: on a machine other work keeps
// busy, the wall clock would measure the others too.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Run measure(const QByteArray& package)
{
    Run r;
    r.packed = package.size();
    TxEngine e;
    TxLoadBudget spent;
    QString why;
    TxEngine scratch;
    r.loaded = TxDocx::read(package, scratch, &why, &spent);
    r.budgetShare = 100.0 * double(spent.used()) / double(spent.allowance());
    // the load the program makes, through the engine
    double start = cpuMs();
    r.loaded = r.loaded && e.load(package, FmtDoc);
    r.loadMs = cpuMs() - start;
    if (!r.loaded) {
        std::printf("    refused: %s\n", qPrintable(e.lastError().simplified()));
        return r;
    }
    start = cpuMs();
    office::pageSave(e);
    r.saveMs = cpuMs() - start;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString only = qEnvironmentVariable("MV_BENCH_SHAPE");
    std::printf("%-22s %8s %9s %10s %9s %9s %8s %8s %7s\n", "shape", "size", "packed", "load ms", "save ms", "budget %",
                "load gr", "save gr", "");
    for (const office::Shape& s : office::shapes()) {
        if (!only.isEmpty() && !QString::fromLatin1(s.name).contains(only))
            continue;
        Run last;
        for (int i = 0; i < 3; ++i) {
            const Run r = measure(s.make(s.sizes[i]));
            const double grow = i ? double(s.sizes[i]) / s.sizes[i - 1] : 0;
            const auto growth = [&](double now, double before) { return i && before > 0 ? now / before / grow : 0.0; };
            std::printf("%-22s %8d %9lld %10.1f %9.1f %9.1f %8.2f %8.2f %7s\n", s.name, s.sizes[i], qlonglong(r.packed),
                        r.loadMs, r.saveMs, r.budgetShare, growth(r.loadMs, last.loadMs), growth(r.saveMs, last.saveMs),
                        r.loaded ? "" : "refused");
            std::fflush(stdout);
            last = r;
        }
    }
    return 0;
}
