// A photo's whole edit through Fotrel's image engine beside the same chain done
// directly with Magick++: open a 24-megapixel JPEG, turn it 90 degrees, halve
// it, blur it and save it. Each chain runs in a process of its own, so that the
// peak memory (resident set) of each is its own; the engine's chain also runs
// from the event loop, one step a turn, and reports the longest pause.
#include "BenchUtil.h"
#include "platform/image/ImgEngine.h"

#include <Magick++.h>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// One chain in this process: prints "ms peak-KB pause-ms".
int runChain(const QString& which, const QString& in, const QString& out)
{
    double pause = 0;
    const double ms = BenchUtil::timed([&] {
        if (which == "magick") {
            Magick::Image im;
            im.read(in.toStdString());
            im.rotate(90);
            Magick::Geometry g(im.columns() / 2, im.rows() / 2);
            g.aspect(true);
            im.resize(g);
            im.blur(0, 2);
            im.quality(85);
            im.write(out.toStdString());
            return;
        }
        ImgEngine e;
        e.FileName = in;
        pause = BenchUtil::longestPause({
            [&] { e.Load(); },
            [&] { e.Rotate(-9000, false, false, Qt::white, false); },
            [&] { e.Resize(e.Width() / 2, e.Height() / 2, true); },
            [&] { e.Blur({}, 2); },
            [&] {
                e.FileName = out;
                e.Save(ImgFmt::Jpeg);
            },
        });
        if (e.LastError())
            std::fprintf(stderr, "engine error %d\n", e.LastError());
    });
    std::printf("%.1f %ld %.1f\n", ms, peakKb(), pause);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ImgEngine::Init();
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--chain")
        return runChain(args[2], args[3], args[4]);

    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.jpg");
    {
        Magick::Image p(Magick::Geometry(6000, 4000), Magick::Color("white"));
        p.read(6000, 4000, "BGRA", Magick::CharPixel, BenchUtil::picture(6000, 4000).constBits());
        p.matte(false);
        p.quality(90);
        p.write(photo.toStdString());
    }
    struct Result {
        double ms = 0;
        long kb = 0;
        double pause = 0;
    };
    auto run = [&](const char* which) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {"--chain", which, photo, dir.filePath(QString("out-%1.jpg").arg(which))});
        p.waitForFinished(-1);
        const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(' ');
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        Result r;
        if (f.size() == 3) {
            r.ms = f[0].toDouble();
            r.kb = f[1].toLong();
            r.pause = f[2].toDouble();
        }
        return r;
    };
    const Result engine = run("engine"), direct = run("magick");
    std::printf("6000x4000 JPEG: open, turn 90, resize 50 %%, blur, save\n");
    std::printf("%-22s %12s %12s %8s\n", "", "engine", "Magick++", "ratio");
    std::printf("%-22s %12.0f %12.0f %7.2fx\n", "time ms", engine.ms, direct.ms, engine.ms / direct.ms);
    std::printf("%-22s %12.0f %12.0f %7.2fx\n", "peak memory MB", engine.kb / 1024.0, direct.kb / 1024.0,
                double(engine.kb) / double(direct.kb));
    std::printf("%-22s %12.0f\n", "longest event-loop pause ms", engine.pause);
    return 0;
}
