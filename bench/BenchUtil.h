#pragma once
// What the image benchmarks share: a large generated picture and a timer.
#include <QElapsedTimer>
#include <QImage>
#include <functional>

namespace BenchUtil {
// Gradients in red and green over a busy blue pattern.
inline QImage picture(int w, int h)
{
    QImage q(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < q.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < q.width(); ++x)
            line[x] = qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x ^ y) & 255);
    }
    return q;
}

// Milliseconds that f takes.
inline double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}
}
