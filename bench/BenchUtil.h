#pragma once
// What the benchmarks share: a large generated picture, a timer and the
// longest pause of the event loop.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QTimer>
#include <algorithm>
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

// The longest time in milliseconds the event loop did not turn while the steps
// ran, each called from the loop in turn. A zero-interval timer notes every
// turn; the loop runs on for settleMs after the last step, so that the layout
// and painting the work left behind count too. With until, the loop also waits
// for until() to hold before it settles (work that goes on after the steps).
inline double longestPause(const QList<std::function<void()>>& steps, int settleMs = 200,
                           const std::function<bool()>& until = {})
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    qsizetype next = 0;
    QTimer stepper;
    stepper.setSingleShot(true);
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (next < steps.size()) {
            steps[next++]();
            stepper.start();
        } else if (until && !until()) {
            stepper.start();
        } else {
            QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
        }
    });
    tick.start();
    stepper.start();
    loop.exec();
    return double(longest) / 1e6;
}
} // namespace BenchUtil
