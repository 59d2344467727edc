// Times a resize, a blur and a depth conversion with dithering of a 4000 x 3000
// picture through the image engine, beside the same operations done directly
// with Magick++ in the same run, and prints the ratio of the two.
#include "platform/image/ImgEngine.h"
#include "BenchUtil.h"

#include <Magick++.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <functional>

using BenchUtil::timed;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // runs without a display, as the other benchmarks do
    QGuiApplication app(argc, argv);
    ImgEngine::Init();
    const QImage src = BenchUtil::picture(4000, 3000);
    Magick::Image base;
    base.read(size_t(src.width()), size_t(src.height()), "BGRA", Magick::CharPixel, src.constBits());
    base.matte(false);

    struct Case {
        const char* name;
        std::function<void(ImgEngine&)> engine;
        std::function<void(Magick::Image&)> direct;
    };
    const Case cases[] = {
        {"resize 2000x1500", [](ImgEngine& e) { e.Resize(2000, 1500, true); },
         [](Magick::Image& m) {
             Magick::Geometry g{2000, 1500};
             g.aspect(true);
             m.resize(g);
         }},
        {"blur level 2", [](ImgEngine& e) { e.Blur({}, 2); }, [](Magick::Image& m) { m.blur(0, 2); }},
        {"256 colours, dithered", [](ImgEngine& e) { e.ChangeDepth(8, false, true, 128); },
         [](Magick::Image& m) {
             m.quantizeColors(256);
             m.quantizeDither(true);
             m.quantize();
         }},
    };
    std::printf("%-24s %12s %12s %8s\n", "operation", "engine ms", "Magick++ ms", "ratio");
    for (const Case& c : cases) {
        ImgEngine e;
        e.Import(src);
        e.Mode = 1;
        const double te = timed([&] { c.engine(e); });
        Magick::Image m = base;
        m.modifyImage();
        const double tm = timed([&] { c.direct(m); });
        std::printf("%-24s %12.1f %12.1f %8.2f\n", c.name, te, tm, te / tm);
    }
    return 0;
}
