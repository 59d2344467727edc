#pragma once
// Small fixtures of the image editor tests: a temporary user folder, an editor
// over it, generated pictures written to files.
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace ImgTestUtil {
// A fresh temporary home that is also the user folder (its path in dir);
// running says whether the program counts as started.
inline std::unique_ptr<QTemporaryDir> freshUser(QString& dir, bool running)
{
    auto home = TestSupport::freshHome();
    dir = home->path();
    gUsrFd = dir + "/";
    gRun = running;
    // Scanning sees only SANE's "test" device: no network probes, no real scanner
    // (SANE reads the folder once a process, so the first one set stays).
    if (!qEnvironmentVariableIsSet("SANE_CONFIG_DIR")) {
        static QTemporaryDir sane;
        TestSupport::writeFile(sane.path() + "/dll.conf", "test\n");
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane.path()));
    }
    // Printing goes to a PDF file here, never to a printer of the machine.
    TestSupport::writeFile(gUsrFd + "IkPrn.Ik", ("[Print]\nOutputFile=" + dir + "/print.pdf\n").toUtf8());
    return home;
}

// An editor without a window, working in the "Wrk" folder under dir.
inline std::unique_ptr<uPcE> editor(const QString& dir)
{
    auto ed = std::make_unique<uPcE>();
    ed->cOn(nullptr, dir + "/Wrk/");
    return ed;
}

// A colourful picture: gradients with a flat patch.
inline QImage picture(int w = 120, int h = 90)
{
    QImage q(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            q.setPixel(x, y, qRgb((x * 255) / (w - 1), (y * 255) / (h - 1), ((x + y) * 7) % 256));
    for (int y = 5; y < std::min(20, h); ++y)
        for (int x = 30; x < std::min(50, w); ++x)
            q.setPixel(x, y, qRgb(200, 30, 60));
    return q;
}

// Writes a picture at a depth code (24 when 0) in a format.
inline QString write(const QString& path, const QImage& img, int depth = 0, int format = ImgFmt::BmpRaw)
{
    ImgEngine e;
    const int h = e.Import(img);
    if (depth)
        e.ChangeDepth(depth, false, false, 128);
    e.FileName = path;
    e.Save(format);
    ImgEngine::Free(h);
    return path;
}
} // namespace ImgTestUtil
