// Load time of each hostile shape of a small document data package (the text
// tests' generator), beside a real-like document as large as the largest real
// ones and the 50-page fixture document, in the same run: every shape is to be
// loaded or refused well within the time of the large honest document.
#include "tests/text/HostileShapes.h"
#include "tests/text/TxFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace ptext;

namespace {
struct Timed {
    double ms;
    bool loaded;
};

// The fastest of three loads into a fresh engine, as the program loads a page.
Timed load(const QByteArray& data, int format)
{
    Timed best{1e18, false};
    for (int i = 0; i < 3; ++i) {
        TxEngine e;
        QElapsedTimer t;
        t.start();
        best.loaded = e.load(data, format);
        best.ms = std::min(best.ms, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TxEngine fixture;
    txfixture::buildLong(fixture, dir.path(), 50, true);
    const QByteArray pages = fixture.save(FmtDoc);
    const Timed fifty = load(pages, FmtDoc);
    const hostile::Shape* real = hostile::shapeNamed("a real-like document of 12.6 MB");
    const QByteArray realData = real->make();
    const Timed large = load(realData, FmtDoc);
    std::printf("%-50s %10s %9s %9s  %s\n", "shape", "package", "load ms", "x large", "outcome");
    const auto line = [&](const char* name, qsizetype bytes, const Timed& t) {
        std::printf("%-50s %10lld %9.1f %9.3f  %s\n", name, qlonglong(bytes), t.ms, t.ms / large.ms,
                    t.loaded ? "loaded" : "refused");
    };
    line("50-page fixture document", pages.size(), fifty);
    line(real->name, realData.size(), large);
    for (const hostile::Shape& s : hostile::shapes()) {
        if (&s == real)
            continue;
        const QByteArray data = s.make();
        line(s.name, data.size(), load(data, s.html ? FmtHtml : FmtDoc));
    }
    return 0;
}
