// Opening a large picture as the editor's window does (a read on the window
// thread: the engine's worker, the wait display's signals, the display copy)
// beside the plain read in the program (the same engine called off the window
// thread, where it reads where it is called), interleaved round by round in
// one run: a 24- and a 100-megapixel JPEG, a 16-bit PNG, and an 8-megapixel
// and a small JPEG of a few megabytes and less (read beside the window whatever
// their size), made here with Magick++. Prints the median of each road and
// their ratio.
#include "platform/image/ImgEngine.h"
#include "BenchUtil.h"

#include <Magick++.h>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {
// A photograph-like picture of w x h written to path in a format (Magick++'s name).
void make(const QString& path, int w, int h, const std::string& format, size_t depth)
{
    const QImage src = BenchUtil::picture(w, h);
    Magick::Image m;
    m.read(size_t(w), size_t(h), "BGRA", Magick::CharPixel, src.constBits());
    m.matte(false);
    m.depth(depth);
    m.quality(90);
    m.write(format + ":" + path.toStdString());
}

// Milliseconds of one open of path by an engine that keeps a display copy, as
// the window's does; on the window thread, or on a thread of its own.
double opened(const QString& path, bool windowThread)
{
    double ms = 0;
    bool ok = false;
    const auto open = [&] {
        ImgEngine e;
        e.KeepDisplay = true;
        e.FileName = path;
        ms = BenchUtil::timed([&] { ok = e.Load(); });
    };
    if (windowThread)
        open();
    else
        std::thread(open).join();
    if (!ok)
        std::fprintf(stderr, "%s could not be opened\n", qPrintable(path));
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ImgEngine::Init();
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    QTemporaryDir dir;
    ImgEngine::SetTempFolder(dir.filePath("magick"));
    struct Case {
        const char* name;
        QString path;
        std::vector<double> window, inProgram;
    };
    std::vector<Case> cases = {{"JPEG 24 MP", dir.filePath("p24.jpg"), {}, {}},
                               {"JPEG 100 MP", dir.filePath("p100.jpg"), {}, {}},
                               {"PNG 16-bit 12 MP", dir.filePath("deep.png"), {}, {}},
                               {"JPEG 8 MP", dir.filePath("p8.jpg"), {}, {}},
                               {"JPEG 0.3 MP", dir.filePath("p03.jpg"), {}, {}}};
    make(cases[0].path, 6000, 4000, "JPEG", 8);
    make(cases[1].path, 10000, 10000, "JPEG", 8);
    make(cases[2].path, 4000, 3000, "PNG48", 16);
    make(cases[3].path, 3264, 2448, "JPEG", 8);
    make(cases[4].path, 640, 480, "JPEG", 8);
    for (int r = 0; r < rounds; ++r)
        for (Case& c : cases) {
            // Each round changes which road goes first, so neither always meets a warm cache.
            const bool windowFirst = r % 2 == 0;
            for (const bool window : {windowFirst, !windowFirst})
                (window ? c.window : c.inProgram).push_back(opened(c.path, window));
        }
    std::printf("%-18s %14s %16s %8s\n", "picture", "window ms", "in-program ms", "ratio");
    for (const Case& c : cases) {
        const double w = median(c.window), p = median(c.inProgram);
        std::printf("%-18s %14.1f %16.1f %8.2f\n", c.name, w, p, w / p);
    }
    return 0;
}
