#pragma once
// Pixel operations of the raster engine that Magick++ has no ready call for, and
// the conversions between Magick++ images and 8-bit QImages they work on.
#include <QImage>
#include <QPolygon>
#include <QVector>
#include <atomic>
#include <functional>

namespace Magick {
class Image;
}

namespace ImgOps {
// Our pixel loops look before each row whether their work was cancelled. The
// job that runs them names its cancel flag for the thread it runs on.
class RowWatch {
public:
    explicit RowWatch(const std::atomic_bool* cancel);
    ~RowWatch();
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;

private:
    const std::atomic_bool* m_prev;
};
// The running work was cancelled: its result will be thrown away.
bool cancelled();
// Asked before each row: true stops the loop (the work was cancelled).
bool rowStop();
// Tests: called before each row a pixel loop works, on the thread that works it.
void SetRowHook(std::function<void()> hook);

// Magick++ image <-> ARGB32 QImage (8 bits a channel; alpha 255 without a matte).
QImage toQ(const Magick::Image& im);
void fromQ(Magick::Image& im, const QImage& q); // same size; keeps density and comment

// A mask of the polygon (255 on and inside its edges). An axis-aligned rectangle
// covers its corner pixels inclusively.
QImage polygonMask(const QPolygon& p, const QSize& size);
// Takes eff's pixels where the mask says (inside or outside), keeps orig's elsewhere.
void compose(QImage& orig, const QImage& eff, const QImage& mask, bool inside);

// Tone curve: a look-up table through the points (monotone cubic, clamped 0-255).
QVector<int> curveLut(const QVector<int>& xs, const QVector<int>& ys);
void toneCurve(QImage& img, bool ycrcb, const QVector<int>& lut, bool c0, bool c1, bool c2);

void emboss(QImage& img, int mask, int edge, int brightness);
void mosaic(QImage& img, int cellW, int cellH, const QRect& area);
void outline(QImage& img, int plane, int matrix, int brightness);
void wave(QImage& img, int direction, int wavelength, int amplitude, double phase);
void ripple(QImage& img, double amplitude, double wavelength, double phase, bool reflect, const QRect& area);
void lens(QImage& img, double magnification, bool paintOutside, const QRect& area);
void canvas(QImage& img, int direction, int depth);
void invert(QImage& img, bool r, bool g, bool b);
void brightness(QImage& img, int r, int g, int b);
void fill(QImage& img, int r, int g, int b);
// Keeps a channel's median value where it differs from the pixel by more than level.
void denoise(QImage& img, const QImage& median, bool perChannel, int level);

// Depth reductions on 8-bit pixels.
void toBlackWhite(QImage& img, bool dither, int threshold);
void toGreyLevels(QImage& img, int levels, bool dither);
void to555(QImage& img, bool dither);
bool isGrey(const QImage& img);
// Every pixel fully opaque.
bool isOpaque(const QImage& img);
// The picture laid onto white: what a target without transparency (paper, an
// opaque format) shows. Opaque pictures come back as they are.
QImage onWhite(const QImage& img);
int countColours(const QImage& img, int stopAbove); // distinct RGB values, up to stopAbove + 1
} // namespace ImgOps
