/*
 * Changes pictures pixel by pixel: toQ turns a Magick++ image into an ARGB32 QImage, the effects
 * and colour reductions rewrite such a QImage in place, and fromQ puts the pixels back. An effect
 * can be bounded by running it on a copy and letting compose merge that copy into the original
 * through a polygonMask. The line casts to QRgb need a 32-bit format. Loops that ask rowStop break
 * off between rows once the flag that a RowWatch set for their thread is raised; the picture is
 * then half changed, so cancelled() must be asked before it is used.
 */
#include "platform/image/ImgOps.h"

#include <Magick++.h>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>

using MagickCore::Quantum; // QuantumRange names it unqualified

namespace ImgOps {
namespace {

// One pointer a thread, so raising one job's flag does not stop loops on a thread that watches
// another flag. Null means that nothing can cancel.
thread_local const std::atomic_bool* tCancel = nullptr;

// A static inside a function is built at first use, so it exists whatever the start order of other
// statics. All threads share this one hook.
std::function<void()>& rowHook()
{
    static std::function<void()> hook;
    return hook;
}

inline int clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(std::lround(v)); }
// The weights add up to 1000 and the 500 rounds, so a grey keeps its exact value; pure red gives
// (76245 + 500) / 1000 = 76.
inline int lum(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114 + 500) / 1000; }

// Bilinear sample with the edge pixels extended.
QRgb sampleAt(const QImage& src, double x, double y)
{
    // Needs at least one pixel. At x = 9.7 in a picture 10 wide, x clamps to 9 and x0 = x1 = 9, so
    // nothing past the line is read; x = 2.25 takes three quarters of column 2 and a quarter of
    // column 3.
    const int w = src.width(), h = src.height();
    x = std::clamp(x, 0.0, double(w - 1));
    y = std::clamp(y, 0.0, double(h - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = x - x0, fy = y - y0;
    auto px = [&](int xx, int yy) { return reinterpret_cast<const QRgb*>(src.constScanLine(yy))[xx]; };
    const QRgb a = px(x0, y0), b = px(x1, y0), c = px(x0, y1), d = px(x1, y1);
    auto mix = [&](int (*ch)(QRgb)) {
        return clamp255((ch(a) * (1 - fx) + ch(b) * fx) * (1 - fy) + (ch(c) * (1 - fx) + ch(d) * fx) * fy);
    };
    return qRgba(mix(qRed), mix(qGreen), mix(qBlue), mix(qAlpha));
}

// Replaces every pixel by what a rule makes of it.
template<typename F> void mapPixels(QImage& img, F&& rule)
{
    // The stop is asked once a row, not once a pixel, to keep its cost small; rows above the stop
    // are already changed.
    for (int y = 0; y < img.height() && !rowStop(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = rule(line[x]);
    }
}

// Rebuilds every pixel from the source position that a mapping gives.
template<typename F> void remap(QImage& img, F&& sourceOf)
{
    // Sources may lie above or left of the pixel being written, so they are read from an untouched
    // copy.
    const QImage src = img.copy();
    for (int y = 0; y < img.height() && !rowStop(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            double sx = x, sy = y;
            // A mapping that returns false leaves the pixel as it is.
            if (sourceOf(x, y, sx, sy))
                line[x] = sampleAt(src, sx, sy);
        }
    }
}

// Floyd-Steinberg error diffusion towards the colours a rule picks.
template<typename Near> void diffuse(QImage& img, bool dither, Near&& nearest)
{
    const int w = img.width(), h = img.height();
    // Two rows of carried error, three channels a pixel, with one spare cell at either end. Pixel
    // x owns cell x + 1, so the shares that fall left of the first or right of the last pixel need
    // no test.
    std::vector<float> err(size_t(w + 2) * 3 * 2, 0.f);
    for (int y = 0; y < h && !rowStop(); ++y) {
        // The two rows swap roles by the parity of y: what was written as the next row becomes the
        // current one. The new next row must be cleared, as it still holds errors already used.
        float* cur = err.data() + size_t((y & 1) * (w + 2) * 3);
        float* nxt = err.data() + size_t(((y + 1) & 1) * (w + 2) * 3);
        std::fill(nxt, nxt + (w + 2) * 3, 0.f);
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float v[3] = {float(qRed(line[x])), float(qGreen(line[x])), float(qBlue(line[x]))};
            if (dither)
                for (int k = 0; k < 3; ++k)
                    v[k] += cur[(x + 1) * 3 + k];
            int o[3];
            nearest(v, o);
            line[x] = qRgba(o[0], o[1], o[2], qAlpha(line[x]));
            if (!dither)
                continue;
            // The shares add up to 16/16. A value of 100 drawn as 0 leaves an error of 100: 43.75
            // goes right, 18.75 below left, 31.25 below and 6.25 below right. The error is
            // measured from v, which includes what earlier pixels passed on.
            for (int k = 0; k < 3; ++k) {
                const float e = v[k] - float(o[k]);
                cur[(x + 2) * 3 + k] += e * 7 / 16;
                nxt[x * 3 + k] += e * 3 / 16;
                nxt[(x + 1) * 3 + k] += e * 5 / 16;
                nxt[(x + 2) * 3 + k] += e * 1 / 16;
            }
        }
    }
}

} // namespace

// Remembers the flag watched before, so watches can nest on a thread. The flag must outlive the
// watch.
RowWatch::RowWatch(const std::atomic_bool* cancel) : m_prev(tCancel) { tCancel = cancel; }

// Restores the outer watch; this must run on the thread that made it, since tCancel belongs to the
// thread.
RowWatch::~RowWatch() { tCancel = m_prev; }

// Relaxed order is enough because the flag hands over no other data; a thread without a watch is
// never cancelled.
bool cancelled() { return tCancel && tCancel->load(std::memory_order_relaxed); }

bool rowStop()
{
    // The hook runs before the flag is read, so a cancel raised by the hook on this thread already
    // counts for this row.
    if (const auto& hook = rowHook())
        hook();
    return cancelled();
}

// An empty function removes the hook. The assignment takes no lock, so set it while no row loop
// runs.
void SetRowHook(std::function<void()> hook) { rowHook() = std::move(hook); }

QImage toQ(const Magick::Image& im)
{
    const int w = int(im.columns()), h = int(im.rows());
    QImage q(w, h, QImage::Format_ARGB32);
    // An empty picture returns early, before any export of zero columns or rows.
    if (w == 0 || h == 0)
        return q;
    // BGRA bytes are the memory order of ARGB32 on little-endian machines, and 32-bit lines have
    // no padding, so the whole picture goes out in one block.
    const_cast<Magick::Image&>(im).write(0, 0, size_t(w), size_t(h), "BGRA", Magick::CharPixel, q.bits());
    // Without a matte channel the picture counts as opaque, so alpha is forced to 255 whatever the
    // export wrote.
    if (!im.matte())
        for (int y = 0; y < h; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(q.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] |= 0xff000000u;
        }
    return q;
}

bool isOpaque(const QImage& img)
{
    if (!img.hasAlphaChannel())
        return true;
    // Conversion also brings the alpha of palette entries into the pixels, so indexed pictures are
    // judged by the same loop. The loop does not ask rowStop, so a cancel cannot falsify the
    // answer.
    const QImage q = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < q.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < q.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

QImage onWhite(const QImage& img)
{
    if (isOpaque(img))
        return img.convertToFormat(QImage::Format_RGB32);
    QImage out(img.size(), QImage::Format_RGB32);
    // A new QImage starts with its own resolution, so the source's is carried over.
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    out.fill(Qt::white);
    QPainter p(&out);
    // Painted over white by alpha: opaque pixels stay, fully transparent ones become white,
    // half-transparent black becomes a middle grey.
    p.drawImage(0, 0, img);
    return out;
}

void fromQ(Magick::Image& im, const QImage& src)
{
    const QImage q = src.format() == QImage::Format_ARGB32 ? src : src.convertToFormat(QImage::Format_ARGB32);
    // Only a picture that already has a matte channel takes alpha from src; otherwise its pixels
    // are written as opaque.
    const bool matte = im.matte();
    // Detaches the pixels from other Magick++ images that share them, so those keep their content.
    // It has to come before the pixel view is opened.
    im.modifyImage();
    // Direct class makes the colours written below count, instead of indexes into a palette.
    im.classType(Magick::DirectClass);
    const int w = int(im.columns()), h = int(im.rows());
    Magick::Pixels view(im);
    // The image keeps its size: only the area common to both pictures is written.
    for (int y = 0; y < h && y < q.height(); ++y) {
        Magick::PixelPacket* p = view.get(0, y, size_t(w), 1);
        const QRgb* line = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        using Q = decltype(p[0].red);
        // Scales 0-255 to the library's quantum range so that 255 reaches the full value; with
        // 16-bit quanta 128 becomes 128 * 257 = 32896.
        auto up = [](int v) { return Q(qRound(v * (double(QuantumRange) / 255.0))); };
        for (int x = 0; x < w && x < q.width(); ++x) {
            p[x].red = up(qRed(line[x]));
            p[x].green = up(qGreen(line[x]));
            p[x].blue = up(qBlue(line[x]));
            // Opacity runs against alpha: 0 is opaque and QuantumRange is fully transparent.
            p[x].opacity = matte ? Q(QuantumRange - up(qAlpha(line[x]))) : Q(0);
        }
        // Writes the row back to the image; without it the changes to this row could be lost when
        // the view moves on.
        view.sync();
    }
}

QImage polygonMask(const QPolygon& p, const QSize& size)
{
    QImage m(size, QImage::Format_Grayscale8);
    m.fill(0);
    if (p.size() == 4) {
        const QRect b = p.boundingRect();
        // True for an upright rectangle whose first edge is horizontal. Its right and bottom edges
        // are included: corners (2,2), (5,2), (5,4), (2,4) mark 4 by 3 pixels. Filling it directly
        // gives exact edges, clipped to the picture.
        const bool rect = p[0].y() == p[1].y() && p[1].x() == p[2].x() && p[2].y() == p[3].y() && p[3].x() == p[0].x();
        if (rect) {
            for (int y = std::max(0, b.top()); y <= std::min(size.height() - 1, b.bottom()); ++y) {
                uchar* line = m.scanLine(y);
                for (int x = std::max(0, b.left()); x <= std::min(size.width() - 1, b.right()); ++x)
                    line[x] = 255;
            }
            return m;
        }
    }
    QPainter pt(&m);
    // The pen draws the outline as well as the filled inside, so pixels on the border belong to
    // the polygon.
    pt.setPen(QPen(Qt::white, 1));
    pt.setBrush(Qt::white);
    pt.drawPolygon(p);
    return m;
}

// Copies eff into orig where the mask is set (inside) or where it is clear (outside). Eff and mask
// must be at least as large as orig, whose size alone bounds the loops. There is no stop in here,
// so a merge once begun is completed.
void compose(QImage& orig, const QImage& eff, const QImage& mask, bool inside)
{
    for (int y = 0; y < orig.height(); ++y) {
        QRgb* o = reinterpret_cast<QRgb*>(orig.scanLine(y));
        const QRgb* e = reinterpret_cast<const QRgb*>(eff.constScanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < orig.width(); ++x)
            if ((m[x] != 0) == inside)
                o[x] = e[x];
    }
}

QVector<int> curveLut(const QVector<int>& xsIn, const QVector<int>& ysIn)
{
    // Points sorted by input level; equal inputs keep the last output.
    QVector<std::pair<double, double>> pts;
    for (int i = 0; i < std::min(xsIn.size(), ysIn.size()); ++i) {
        if (!pts.isEmpty() && pts.last().first == xsIn[i])
            pts.last().second = ysIn[i];
        else
            pts.append({double(xsIn[i]), double(ysIn[i])});
    }
    std::sort(pts.begin(), pts.end());
    QVector<int> lut(256);
    const int n = pts.size();
    // No points give the identity curve, a single point a constant one.
    if (n == 0) {
        for (int i = 0; i < 256; ++i)
            lut[i] = i;
        return lut;
    }
    if (n == 1) {
        lut.fill(clamp255(pts[0].second));
        return lut;
    }
    // Monotone cubic (Fritsch-Carlson) so that the curve never overshoots the points.
    QVector<double> d(n - 1), m(n);
    for (int i = 0; i < n - 1; ++i)
        d[i] = (pts[i + 1].second - pts[i].second) / std::max(1e-9, pts[i + 1].first - pts[i].first);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // Where the slopes on both sides differ in sign, or one is zero, the tangent is zero, so a
    // peak or dip of the curve lies exactly on its point.
    for (int i = 1; i < n - 1; ++i)
        m[i] = (d[i - 1] * d[i] <= 0) ? 0 : (d[i - 1] + d[i]) / 2;
    for (int i = 0; i < n - 1; ++i) {
        // A level stretch gets level tangents, which keeps it flat and avoids the division by d[i]
        // below.
        if (d[i] == 0) {
            m[i] = m[i + 1] = 0;
            continue;
        }
        const double a = m[i] / d[i], b = m[i + 1] / d[i], s = a * a + b * b;
        // Tangents too steep for the segment are scaled back until a and b lie on a circle of
        // radius 3. For points (0,0), (100,10), (150,160) the slopes are 0.1 and 3 and the middle
        // tangent 1.55; in the first segment b is 15.5, and the tangent shrinks to about 0.3.
        if (s > 9) {
            const double t = 3 / std::sqrt(s);
            m[i] = t * a * d[i];
            m[i + 1] = t * b * d[i];
        }
    }
    for (int v = 0; v < 256; ++v) {
        // Levels before the first and after the last point hold that point's output, so the curve
        // is not extrapolated.
        if (v <= pts[0].first) {
            lut[v] = clamp255(pts[0].second);
            continue;
        }
        if (v >= pts[n - 1].first) {
            lut[v] = clamp255(pts[n - 1].second);
            continue;
        }
        // Finds the segment holding v; the bound n - 2 keeps i + 1 a valid point.
        int i = 0;
        while (i < n - 2 && v > pts[i + 1].first)
            ++i;
        const double h = pts[i + 1].first - pts[i].first, t = (v - pts[i].first) / h;
        // The Hermite weights blend the two end values and, times h, the two tangents. Points
        // (0,0) and (255,255) have tangents of 1 and give back the identity.
        const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
        const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
        lut[v] = clamp255(h00 * pts[i].second + h10 * h * m[i] + h01 * pts[i + 1].second + h11 * h * m[i + 1]);
    }
    return lut;
}

void toneCurve(QImage& img, bool ycrcb, const QVector<int>& lut, bool c0, bool c1, bool c2)
{
    mapPixels(img, [&](QRgb c) {
        // The table must hold 256 entries, one for each channel value.
        if (!ycrcb)
            return qRgba(c0 ? lut[qRed(c)] : qRed(c), c1 ? lut[qGreen(c)] : qGreen(c), c2 ? lut[qBlue(c)] : qBlue(c),
                         qAlpha(c));
        const double r = qRed(c), g = qGreen(c), b = qBlue(c);
        double Y = 0.299 * r + 0.587 * g + 0.114 * b;
        double cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
        double cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
        // The values are fractional and may pass the table's end, so they are clamped for the
        // lookup: pure red has a cr of 255.5. Values whose flag is off stay unrounded. Greys have
        // cr and cb of 128, so a curve on Y alone keeps them grey.
        if (c0)
            Y = lut[clamp255(Y)];
        if (c1)
            cr = lut[clamp255(cr)];
        if (c2)
            cb = lut[clamp255(cb)];
        return qRgba(clamp255(Y + 1.402 * (cr - 128)), clamp255(Y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)),
                     clamp255(Y + 1.772 * (cb - 128)), qAlpha(c));
    });
}

void emboss(QImage& img, int mask, int edge, int brightness)
{
    static const int dirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    // The double remainder wraps any mask into 0-7, negative ones too: -1 becomes 7.
    const int dx = dirs[((mask % 8) + 8) % 8][0], dy = dirs[((mask % 8) + 8) % 8][1];
    const QImage src = img.copy();
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h && !rowStop(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb a = src.pixel(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
            const QRgb b = src.pixel(std::clamp(x - dx, 0, w - 1), std::clamp(y - dy, 0, h - 1));
            // Flat areas come out as brightness itself. With mask 3 (right), luminance 100 on the
            // left and 60 on the right, edge 2 and brightness 128 the pixel becomes 128 + 2 * 40 =
            // 208.
            const int v = clamp255(brightness + edge * (lum(b) - lum(a)));
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }
}

void mosaic(QImage& img, int cellW, int cellH, const QRect& area)
{
    // A cell size of 0 would keep the loops below from advancing.
    cellW = std::max(1, cellW);
    cellH = std::max(1, cellH);
    const QRect r = area.intersected(img.rect());
    for (int cy = r.top(); cy <= r.bottom() && !rowStop(); cy += cellH)
        for (int cx = r.left(); cx <= r.right(); cx += cellW) {
            // Cells start at the area's corner and the last ones are cut at its edge: width 20
            // with cells of 8 gives 8, 8 and 4. A cell therefore holds at least one pixel and n is
            // never 0.
            const int ex = std::min(cx + cellW - 1, r.right()), ey = std::min(cy + cellH - 1, r.bottom());
            long sr = 0, sg = 0, sb = 0, n = 0;
            for (int y = cy; y <= ey; ++y)
                for (int x = cx; x <= ex; ++x) {
                    const QRgb c = img.pixel(x, y);
                    sr += qRed(c);
                    sg += qGreen(c);
                    sb += qBlue(c);
                    ++n;
                }
            const QRgb avg = qRgb(int(sr / n), int(sg / n), int(sb / n));
            for (int y = cy; y <= ey; ++y)
                for (int x = cx; x <= ex; ++x)
                    img.setPixel(x, y, avg);
        }
}

void outline(QImage& img, int plane, int matrix, int brightness)
{
    // The plane's value: 0 luminance (drawn yellow), 1 red, 2 green, 3 blue.
    auto val = [plane](QRgb c) {
        return plane == 1 ? qRed(c) : plane == 2 ? qGreen(c) : plane == 3 ? qBlue(c) : lum(c);
    };
    static const QRgb ink[4] = {qRgb(255, 255, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const QRgb col = ink[std::clamp(plane, 0, 3)];
    const QImage src = img.copy();
    const int w = img.width(), h = img.height();
    auto v = [&](int x, int y) { return val(src.pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1))); };
    // Brightness 10 leaves the edge strength as it is, 20 doubles it. A strength of 100 at 20
    // draws the ink at 200/255, so yellow becomes (200, 200, 0); flat areas turn black.
    const double gain = std::max(1, brightness) / 10.0;
    for (int y = 0; y < h && !rowStop(); ++y)
        for (int x = 0; x < w; ++x) {
            double g;
            // Matrix 1 takes the two diagonal differences (Roberts), 2 the Sobel pair, and other
            // values the differences to the right and lower neighbours. The Sobel weights add up
            // to 4 a side, so dividing by 4 lets a full straight step count as 255.
            if (matrix == 1)
                g = std::abs(v(x, y) - v(x + 1, y + 1)) + std::abs(v(x + 1, y) - v(x, y + 1));
            else if (matrix == 2) {
                const double gx = v(x + 1, y - 1) + 2 * v(x + 1, y) + v(x + 1, y + 1) - v(x - 1, y - 1)
                    - 2 * v(x - 1, y) - v(x - 1, y + 1);
                const double gy = v(x - 1, y + 1) + 2 * v(x, y + 1) + v(x + 1, y + 1) - v(x - 1, y - 1)
                    - 2 * v(x, y - 1) - v(x + 1, y - 1);
                g = std::sqrt(gx * gx + gy * gy) / 4;
            } else
                g = std::abs(v(x, y) - v(x + 1, y)) + std::abs(v(x, y) - v(x, y + 1));
            const double k = std::clamp(g * gain / 255.0, 0.0, 1.0);
            img.setPixel(x, y,
                         qRgba(clamp255(qRed(col) * k), clamp255(qGreen(col) * k), clamp255(qBlue(col) * k),
                               qAlpha(src.pixel(x, y))));
        }
}

void wave(QImage& img, int direction, int wavelength, int amplitude, double phase)
{
    const double len = std::max(1, wavelength);
    remap(img, [&](int x, int y, double& sx, double& sy) {
        // Phase counts whole waves, so 0.25 is a quarter. With wavelength 40, amplitude 5 and
        // phase 0, column 10 takes its pixels from 5 rows further down; sources beyond the edge
        // repeat the edge pixel.
        if (direction == 0)
            sy = y + amplitude * std::sin(2 * M_PI * (x / len + phase));
        else
            sx = x + amplitude * std::sin(2 * M_PI * (y / len + phase));
        return true;
    });
}

void ripple(QImage& img, double amplitude, double wavelength, double phase, bool reflect, const QRect& area)
{
    const double len = std::max(0.1, wavelength);
    const QPointF c = QRectF(area).center();
    const int w = img.width(), h = img.height();
    remap(img, [&](int x, int y, double& sx, double& sy) {
        const double dx = x - c.x(), dy = y - c.y(), r = std::hypot(dx, dy);
        // The centre has no direction to move in and would divide by zero, so it stays.
        if (r < 1e-9)
            return false;
        // Points move only along their radius, by at most a tenth of the amplitude: 50 gives up to
        // 5 pixels.
        const double nr = r + amplitude * std::sin(2 * M_PI * (r / len + phase)) * 0.1;
        sx = c.x() + dx * nr / r;
        sy = c.y() + dy * nr / r;
        if (reflect) { // positions beyond an edge mirror back into the picture
            // In a picture 100 wide -3 becomes 3 and 102 becomes 96. One reflection is made on
            // each axis; a position still outside is clamped by sampleAt.
            if (sx < 0)
                sx = -sx;
            if (sy < 0)
                sy = -sy;
            if (sx > w - 1)
                sx = 2 * (w - 1) - sx;
            if (sy > h - 1)
                sy = 2 * (h - 1) - sy;
        }
        return true;
    });
}

void lens(QImage& img, double magnification, bool paintOutside, const QRect& area)
{
    const double mag = std::max(0.1, magnification);
    const QPointF c = QRectF(area).center();
    // The largest circle that fits the area, at least 1 so that r / radius is defined.
    const double radius = std::max(1.0, std::min(area.width(), area.height()) / 2.0);
    const QImage src = img.copy();
    for (int y = 0; y < img.height() && !rowStop(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double dx = x - c.x(), dy = y - c.y(), r = std::hypot(dx, dy);
            if (r > radius) {
                if (paintOutside)
                    img.setPixel(x, y, qRgba(255, 255, 255, qAlpha(src.pixel(x, y))));
                continue;
            }
            // The centre is enlarged by the factor, easing to 1 at the rim.
            const double t = r / radius, f = 1.0 / (mag - (mag - 1.0) * t * t);
            img.setPixel(x, y, sampleAt(src, c.x() + dx * f, c.y() + dy * f));
        }
}

void canvas(QImage& img, int direction, int depth)
{
    // A woven texture: joints every 8 pixels, shaded towards the chosen corner.
    const int sx = (direction == 0 || direction == 3) ? 1 : -1;
    const int sy = (direction == 2 || direction == 3) ? 1 : -1;
    for (int y = 0; y < img.height() && !rowStop(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The remainder is made positive because sx or sy may be -1; that reverses the shading
            // within a cell but leaves the joint at multiples of 8.
            const int u = ((x * sx) % 8 + 8) % 8, v = ((y * sy) % 8 + 8) % 8;
            const int brick = ((x / 8 + y / 8) & 1);
            // Neighbouring cells alternate between shading across and shading down, which makes
            // the weave. At depth 20 a joint darkens by 15 and the brightest step adds 10.
            double shade = (brick ? (u - 3.5) : (v - 3.5)) / 3.5;
            if (u == 0 || v == 0)
                shade = -1.5;
            const int d = int(std::lround(shade * depth / 2.0));
            const QRgb c = line[x];
            line[x] = qRgba(clamp255(qRed(c) + d), clamp255(qGreen(c) + d), clamp255(qBlue(c) + d), qAlpha(c));
        }
    }
}

void invert(QImage& img, bool r, bool g, bool b)
{
    mapPixels(img, [=](QRgb c) {
        return qRgba(r ? 255 - qRed(c) : qRed(c), g ? 255 - qGreen(c) : qGreen(c), b ? 255 - qBlue(c) : qBlue(c),
                     qAlpha(c));
    });
}

void brightness(QImage& img, int r, int g, int b)
{
    // Offsets may be negative; sums stop at 0 and 255 instead of wrapping.
    mapPixels(img, [=](QRgb c) {
        return qRgba(clamp255(qRed(c) + r), clamp255(qGreen(c) + g), clamp255(qBlue(c) + b), qAlpha(c));
    });
}

void fill(QImage& img, int r, int g, int b)
{
    // Alpha is kept, so a transparent pixel takes the colour but stays transparent.
    mapPixels(img, [=](QRgb c) { return qRgba(r, g, b, qAlpha(c)); });
}

// Median is the filtered picture, made beforehand with the same size and a 32-bit format. By
// channel, only values further than level from the median are replaced: at level 20, 100 against
// 115 stays and 100 against 130 becomes 130. Otherwise level has no effect.
void denoise(QImage& img, const QImage& median, bool perChannel, int level)
{
    for (int y = 0; y < img.height() && !rowStop(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const QRgb* med = reinterpret_cast<const QRgb*>(median.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x], m = med[x];
            if (!perChannel) {
                line[x] = m; // plain median filter
                continue;
            }
            auto pick = [level](int a, int b) { return std::abs(a - b) > level ? b : a; };
            line[x] = qRgba(pick(qRed(c), qRed(m)), pick(qGreen(c), qGreen(m)), pick(qBlue(c), qBlue(m)), qAlpha(c));
        }
    }
}

void toBlackWhite(QImage& img, bool dither, int threshold)
{
    diffuse(img, dither, [threshold](const float* v, int* o) {
        // With dither, v includes the carried error and may leave 0-255. At threshold 128 a grey
        // of 100 turns black and passes on 43.75, so an equal right neighbour reaches 143.75 and
        // turns white.
        const float l = 0.299f * v[0] + 0.587f * v[1] + 0.114f * v[2];
        o[0] = o[1] = o[2] = (l >= float(threshold)) ? 255 : 0;
    });
}

void toGreyLevels(QImage& img, int levels, bool dither)
{
    // Luminance first, then the nearest of the evenly spaced levels.
    mapPixels(img, [](QRgb c) {
        const int l = lum(c);
        return qRgba(l, l, l, qAlpha(c));
    });
    if (levels >= 256)
        return;
    // Needs at least 2 levels. 16 levels give a step of 17, so 100 goes to level 6, which is 102.
    const float step = 255.f / float(levels - 1);
    diffuse(img, dither, [step](const float* v, int* o) {
        // Reading v[0] is enough: the channels start equal and receive equal errors. The clamp
        // keeps carried error from picking a level beyond black or white.
        o[0] = o[1] = o[2] = clamp255(std::round(std::clamp(v[0], 0.f, 255.f) / step) * step);
    });
}

void to555(QImage& img, bool dither)
{
    diffuse(img, dither, [](const float* v, int* o) {
        for (int k = 0; k < 3; ++k) {
            // Bit replication, as the bitmap reader widens 5 bits: a file reads back identical.
            const int five = std::clamp(int(std::lround(std::clamp(v[k], 0.f, 255.f) * 31.0 / 255.0)), 0, 31);
            // 100 scales to 12 of 31 and widens to 96 + 3 = 99; 0 and 31 widen to exactly 0 and
            // 255.
            o[k] = (five << 3) | (five >> 2);
        }
    });
}

// Compares colour only, not alpha; an empty picture counts as grey.
bool isGrey(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return false;
    }
    return true;
}

int countColours(const QImage& img, int stopAbove)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Alpha is masked off, so one colour at two transparencies counts once.
            seen.insert(line[x] & 0xffffffu);
            // The count ends at the first colour too many, so a result above stopAbove only says
            // that there are more: with 256 it returns 257 at most.
            if (seen.size() > stopAbove)
                return int(seen.size());
        }
    }
    return int(seen.size());
}

} // namespace ImgOps
