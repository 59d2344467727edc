// Times the thumbnails of a folder of 1,000 generated pictures in the folder
// browser's thumbnail pane, with an empty cache (cold) and with the cache it wrote
// (warm), beside a plain Magick++ decode-and-scale loop over the same files in the
// same run. While the pane works, a 10 ms timer measures the longest pause of the
// window's event loop.
//   bench_fotrel_thumbs [count] [width] [height]
#include "core/shared/Globals.h"
#include "imageapp/ThumbPane.h"
#include "imageapp/Usr.h"
#include "imageapp/uTrP.h"
#include "platform/image/ImgEngine.h"

#include <Magick++.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
void makePictures(const QString& dir, int count, int w, int h)
{
    for (int i = 0; i < count; ++i) {
        QImage img(w, h, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor::fromHsv(i * 37 % 360, 200, 230));
        g.setColorAt(1, QColor::fromHsv(i * 53 % 360, 160, 90));
        p.fillRect(img.rect(), g);
        p.setPen(Qt::white);
        p.drawText(img.rect(), Qt::AlignCenter, QString::number(i));
        p.end();
        img.save(QString("%1/p%2.jpg").arg(dir).arg(i, 4, 10, QChar('0')), "JPG", 85);
    }
}

double magickLoop(const QString& dir, int size)
{
    QElapsedTimer t;
    t.start();
    for (const QString& f : QDir(dir).entryList({"*.jpg"}, QDir::Files, QDir::Name)) {
        Magick::Image im;
        im.read((dir + "/" + f).toStdString());
        im.thumbnail(Magick::Geometry(size_t(size), size_t(size)));
    }
    return double(t.nsecsElapsed()) / 1e6;
}

struct Run {
    double total = 0; // ms until every thumbnail is there
    double first = 0; // ms until the pane lists the files
    double longestPause = 0;
};

Run showFolder(const QString& dir, int size)
{
    ThumbPane pane;
    pane.resize(400, 800);
    pane.PicSize = size;
    pane.Filter = uTrP::kExts;
    pane.Folder = dir;
    pane.CacheFile = uTrP::sThmbFL(dir, size);
    QEventLoop loop;
    QObject::connect(&pane, &ThumbPane::built, &loop, &QEventLoop::quit);
    QElapsedTimer clock, tick;
    Run r;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        r.longestPause = qMax(r.longestPause, double(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    clock.start();
    tick.start();
    beat.start();
    pane.Build();
    r.first = double(clock.nsecsElapsed()) / 1e6;
    r.longestPause = qMax(r.longestPause, r.first);
    if (pane.Busy())
        loop.exec();
    r.total = double(clock.nsecsElapsed()) / 1e6;
    return r;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ImgEngine::Init();
    const QStringList a = app.arguments();
    const int count = a.size() > 1 ? a[1].toInt() : 1000;
    const int w = a.size() > 2 ? a[2].toInt() : 1024;
    const int h = a.size() > 3 ? a[3].toInt() : 768;
    const int size = 100;

    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/pictures";
    QDir().mkpath(dir);
    gUsrFd = tmp.path() + "/user/";
    QDir().mkpath(gUsrFd + "Thumb");
    std::printf("making %d pictures of %dx%d ...\n", count, w, h);
    makePictures(dir, count, w, h);

    const double base = magickLoop(dir, size);
    const Run cold = showFolder(dir, size);
    const Run warm = showFolder(dir, size);

    std::printf("thumbnails of %d pictures, %d px\n", count, size);
    std::printf("  Magick++ decode-and-scale loop  %9.1f ms\n", base);
    std::printf(
        "  pane, cold cache                %9.1f ms  ratio %.2f  (files listed after %.1f ms, longest pause %.1f ms)\n",
        cold.total, cold.total / base, cold.first, cold.longestPause);
    std::printf(
        "  pane, warm cache                %9.1f ms  ratio %.2f  (files listed after %.1f ms, longest pause %.1f ms)\n",
        warm.total, warm.total / base, warm.first, warm.longestPause);
    return 0;
}
