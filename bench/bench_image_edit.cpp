// A blur and its undo on a large picture in the editor (default 12000 x 12000,
// 144 megapixels; "bench_image_edit W H" for another size), beside ImageMagick's
// convert doing the same blur on the same file in the same run. Each side runs
// in a process of its own, so that its time and peak memory are its own.
#include "imageedit/uPcE.h"
#include "platform/base/Prompt.h"
#include "platform/image/ImgEngine.h"
#include "BenchUtil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
struct Run {
    double seconds = 0;
    long peakMb = 0;
    QString out;
};

// Runs a program to its end: wall time, peak resident memory and what it printed.
Run measured(const QString& program, const QStringList& args, const QString& magickConfig)
{
    Run run;
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return run;
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 1);
        ::close(pipeFd[0]);
        if (!magickConfig.isEmpty())
            ::setenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(magickConfig).constData(), 1);
        std::vector<QByteArray> keep{QFile::encodeName(program)};
        for (const QString& a : args)
            keep.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& k : keep)
            argv.push_back(k.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    QByteArray printed;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
        printed.append(buf, n);
    ::close(pipeFd[0]);
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    run.seconds = t.elapsed() / 1000.0;
    run.peakMb = use.ru_maxrss / 1024;
    run.out = QString::fromUtf8(printed).trimmed();
    return run;
}

// In a child: opens the picture, blurs it ("補正"/"ぼかし") and undoes the blur
// through the editor, printing the milliseconds of each and the longest time
// the window's events stood still.
int editSide(const QString& path, const QString& work)
{
    uPcE ed;
    ed.cOn(nullptr, work + "/");
    QString f = path;
    ed.pcOpen(0, f, true);
    if (ed.GetObject()->Width() == 0) {
        std::printf("open failed\n");
        return 1;
    }
    // Shown, as a person sees it: each change is painted in the window too.
    ed.resize(1024, 768);
    ed.show();
    QCoreApplication::processEvents();
    double blurMs = 0, undoMs = 0;
    qint64 undoBytes = 0;
    const double pause = BenchUtil::longestPause({
        [&] {
            blurMs = BenchUtil::timed([&] { ed.pcAct("補正", "ぼかし"); });
            for (const QFileInfo& fi : QDir(ed.WorkFolder()).entryInfoList({"$$Undo*"}, QDir::Files))
                undoBytes += fi.size();
        },
        [&] { undoMs = BenchUtil::timed([&] { ed.pcAct("画像編集", "編集を一つ戻す"); }); },
    });
    std::printf("%.0f %.0f %.0f %lld\n", blurMs, undoMs, pause, undoBytes / (1024 * 1024));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "--edit")
        return editSide(args.value(2), args.value(3));
    const int w = args.size() > 2 ? args.value(1).toInt() : 12000, h = args.size() > 2 ? args.value(2).toInt() : 12000;
    QTemporaryDir tmp;
    const QString src = tmp.path() + "/large.png";
    {
        // The picture is made once and written as a PNG, as a photo would come.
        ImgEngine e;
        const int hd = e.Import(BenchUtil::picture(w, h));
        e.FileName = src;
        e.Save(ImgFmt::Png);
        ImgEngine::Free(hd);
    }
    const QString policy = QStringLiteral(MV_IMAGE_RESOURCES);
    QDir().mkpath(tmp.path() + "/Wrk");
    const Run ours = measured(app.applicationFilePath(), {"--edit", src, tmp.path() + "/Wrk"}, policy);
    const Run im = measured("/usr/bin/convert", {src, "-blur", "0x2", tmp.path() + "/blurred.png"}, policy);
    const QStringList o = ours.out.split(' ');
    std::printf("picture %d x %d (%.0f MP)\n", w, h, double(w) * h / 1e6);
    std::printf("editor: open + blur + undo %.1f s, peak %ld MB; blur %s ms, undo %s ms, longest window pause %s ms, "
                "undo copy %s MB\n",
                ours.seconds, ours.peakMb, qPrintable(o.value(0)), qPrintable(o.value(1)), qPrintable(o.value(2)),
                qPrintable(o.value(3)));
    std::printf("convert -blur 0x2 (read + blur + write): %.1f s, peak %ld MB\n", im.seconds, im.peakMb);
    std::printf("ratio time %.2fx, peak memory %.2fx\n", im.seconds > 0 ? ours.seconds / im.seconds : 0.0,
                im.peakMb > 0 ? double(ours.peakMb) / im.peakMb : 0.0);
    return 0;
}
