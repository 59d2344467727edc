#pragma once
// The raster engine of the image editor: numbered image handles over Magick++
// images, image information, files with format codes, the edit operations that
// honour a four-corner polygon (inside or outside, or the whole image), depth
// conversion, and the display state (view mode, zoom, selection, pointer) that a
// display widget paints. No widgets here: tests drive it without windows.
#include <QColor>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPolygon>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

class QEventLoop;

namespace Magick {
class Image;
class Blob;
} // namespace Magick

// Error codes the engine reports through LastError (the editor maps them to its
// messages): 0 none, 3 memory or size limit, 4 unsupported, 5 bad value, 6 bad
// file, 7 bad image, 16 file not found, 17 damaged file, 20 cannot open,
// 21 cannot create, 22 cannot write, 24 no image, 2 anything else.
namespace ImgErr {
enum : int {
    None = 0,
    Other = 2,
    Memory = 3,
    Unsupported = 4,
    BadValue = 5,
    BadFile = 6,
    BadImage = 7,
    NotFound = 16,
    Damaged = 17,
    CannotOpen = 20,
    CannotCreate = 21,
    CannotWrite = 22,
    NoImage = 24,
    Cancelled = 1000
};
}

// Save format codes.
namespace ImgFmt {
enum : int {
    BmpRaw = 0,
    BmpRle = 1,
    Jpeg = 2,
    JpegProgressive = 3,
    Gif = 4,
    Tiff = 5,
    TiffLzw = 11,
    Png = 12,
    Fpx = 13,
    FpxJpeg = 15,
    Pcx = 16,
    Jp2 = 21,
    J2k = 22
};
}

class ImgEngine;

// Owns one image handle: the handle is freed when the holder goes, and taken
// off the engine it was made current in, so no handle is freed by hand.
class ImgHandle {
public:
    ImgHandle() = default;
    ImgHandle(ImgEngine* engine, int h) : m_e(engine), m_h(h) { }
    ImgHandle(const ImgHandle&) = delete;
    ImgHandle& operator=(const ImgHandle&) = delete;
    ImgHandle(ImgHandle&& o) noexcept : m_e(o.m_e), m_h(o.release()) { }
    ImgHandle& operator=(ImgHandle&& o) noexcept;
    ~ImgHandle() { reset(); }
    int get() const { return m_h; }
    explicit operator bool() const { return m_h != 0; }
    int release()
    {
        const int h = m_h;
        m_h = 0;
        return h;
    }
    void reset();

private:
    ImgEngine* m_e = nullptr;
    int m_h = 0;
};

class ImgEngine : public QObject {
    Q_OBJECT
public:
    explicit ImgEngine(QObject* parent = nullptr);
    ~ImgEngine() override;

    // Starts Magick++ once per process with our resource limits; configDir holds
    // our policy.xml (empty: the built-in resources folder or the environment).
    static void Init(const QString& configDir = QString());
    // The depth a BMP, PNG, TIFF or GIF file stores, read from its header where
    // the format says it plainly; 0 when it does not.
    static int HeaderBits(const QByteArray& bytes);
    // The largest image we accept (pixels a side, total pixels).
    static constexpr int kMaxSide = 60000;
    static constexpr qint64 kMaxArea = 400'000'000;

    // ---- images by handle (0 = none); handles are shared by every engine ----
    int Image() const { return m_h; }
    void SetImage(int h); // makes handle h current (0 = none)
    int Copy(int h) const; // a new handle holding a copy; 0 on failure
    // A new handle on the same pixels (current when 0); they are copied only when
    // either image changes. 0 on failure.
    int Share(int h = 0) const;
    static int BitsOf(int h); // the depth a handle stands for (0 without image)
    // A copy of handle h (current when 0) made current in this engine, owned.
    ImgHandle WorkCopy(int h);
    static void Free(int h);
    static bool Exists(int h);
    // A picture becomes a new 24-bit image, made current; with keepAlpha a picture
    // holding transparent pixels becomes a 32-bit image that keeps them.
    int Import(const QImage& img, bool keepAlpha = false);
    QImage ToQImage(int h = 0) const; // the image as ARGB32 (current when 0)
    bool FromQImage(const QImage& img); // replaces the current image's pixels (depth kept)

    // ---- information ----
    bool InfoRefresh();
    int Width() const { return m_w; }
    int Height() const { return m_hgt; }
    int Bits() const { return m_bits; }
    bool Grey() const { return m_grey; }
    qint64 DataSize() const;
    // The picture has a transparent palette entry (kept by GIF and PNG files).
    bool Keyed() const;
    // What the file a picture was read from held beyond what the picture keeps:
    // its frames or pages (only the first is read), its bits a sample (the
    // picture keeps 8) and CMYK colours (the picture keeps RGB). A picture made
    // any other way holds one frame of 8-bit RGB.
    struct Source {
        int frames = 1;
        int sampleBits = 8;
        bool cmyk = false;
        // "EXIF", "GPS": a TIFF file's directories of them, which the library
        // reads as tags and keeps in no block.
        QStringList tiffTags;
    };
    Source SourceOf(int h = 0) const; // current when 0
    void SetSource(const Source& s, int h = 0);
    // The metadata blocks a picture carries from its file (EXIF, ICC, IPTC,
    // XMP), by name; h is the current picture when 0.
    QMap<QString, QByteArray> Profiles(int h = 0) const;
    void SetProfiles(const QMap<QString, QByteArray>& profiles, int h = 0);
    // Handle h (current when 0) has pixels that are not fully opaque: an alpha
    // channel below full, or a transparent palette entry.
    bool HasTransparency(int h = 0) const;
    // A file of this format written from handle h keeps its transparent pixels.
    bool SavesTransparency(int format, int h = 0) const;
    // The metadata blocks of handle h's file ("EXIF", "GPS" inside it, "XMP",
    // "ICC", "IPTC") that a file of this format written from it leaves out.
    QStringList DroppedBlocks(int format, int h = 0) const;
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    void SetDpi(int x, int y)
    {
        m_setDpiX = x;
        m_setDpiY = y;
    }
    bool ApplyDpi(); // writes SetDpi's values into the image
    int LastError() const { return m_err; }

    // ---- files ----
    QString FileName;
    int JpegQuality = 85;
    bool Interlace = false;
    bool Transparent = false;
    QColor TransparentColor = Qt::black;
    bool Jp2Lossless = true;
    double Jp2Rate = 1.0;
    QString Comment; // read by Load, written by Save
    bool Load(); // reads FileName into a new current handle
    // Decodes encoded picture bytes (a file's, the clipboard's) like Load, under
    // the same memory budget; extHint names formats that carry no signature.
    bool LoadData(const QByteArray& bytes, const QString& extHint = QString());
    // Stops a decoding, an edit or a save of a large picture in progress: it then
    // fails with no error code and the picture stays as it was.
    void CancelLoad();
    // Waits until every read a cancel let go of has stopped (each stops at its
    // next look at the cancel); the program's end does so, in the order of the
    // work beside the windows (Background).
    static void WaitForCancelled();
    // The last decoding, edit or save was stopped by CancelLoad.
    bool Cancelled() const { return m_cancelled; }
    // How far the running work is, 0-100; -1 when it does not say.
    int Progress() const { return m_long->percent; }
    // Memory a picture may take when decoded; a larger one is refused as a memory error.
    static qint64 MemoryBudget();
    static void SetMemoryBudget(qint64 bytes); // 0 = the default (half the machine's memory)
    static constexpr qint64 kBytesPerPixel = 16; // decoded pixels, the display copy and an edit's working copy
    static constexpr qint64 kThreadArea = 4'000'000; // pictures from here on are decoded, edited and saved on a worker
    static constexpr qint64 kReadPiece = 16 * 1024; // a file is read in pieces, a cancel looked at between them
    // A file's read runs beside the window whatever its size (the disk may be
    // slow); its wait display shows only once it has taken this long.
    static constexpr int kQuietReadMs = 300;
    static qint64 ThreadArea();
    static void SetThreadArea(qint64 pixels); // 0 = kThreadArea
    // ImageMagick's temporary files go into this folder (created, stale files removed).
    static void SetTempFolder(const QString& dir);
    bool Save(int format, int h = 0); // writes handle h (current when 0) to FileName
    // Saves compress quickly and keep the depth exactly (undo copies).
    bool QuickExact = false;

    // ---- edit operations: the polygon (count 4) bounds them as Side and Mode say ----
    int Side = 1; // 1 inside the polygon, 0 outside
    int Mode = 1; // 2 the polygon, 1 the whole image
    bool NoiseRemove(const QPolygon& p, bool perChannel, int level);
    bool Blur(const QPolygon& p, int level);
    bool Sharpen(const QPolygon& p, int level);
    bool SmoothEdges(const QPolygon& p);
    // Tone curve through the points (xs, ys) on each channel whose flag is set,
    // in RGB or in luminance and colour difference (YCrCb).
    bool ToneCurve(const QPolygon& p, bool ycrcb, const QVector<int>& xs, const QVector<int>& ys, bool c0, bool c1,
                   bool c2);
    bool Emboss(const QPolygon& p, int mask, int edge, int brightness);
    bool Mosaic(const QPolygon& p, int cellW, int cellH);
    bool Outline(const QPolygon& p, int plane, int matrix, int brightness);
    bool Motion(const QPolygon& p, int mask, int length, int angle);
    bool Wave(const QPolygon& p, int direction, int wavelength, int amplitude, double phase);
    bool Ripple(const QPolygon& p, double amplitude, double wavelength, double phase, bool reflect);
    bool Swirl(const QPolygon& p, double angle, double twist);
    bool Lens(const QPolygon& p, double magnification, bool paintOutside);
    bool Canvas(const QPolygon& p, int direction, int depth);
    bool Invert(const QPolygon& p, bool r, bool g, bool b);
    bool Saturation(const QPolygon& p, int amount);
    bool Brightness(const QPolygon& p, int r, int g, int b);
    bool Fill(const QPolygon& p, int r, int g, int b);
    // Turn by angle hundredths of a degree (positive anticlockwise), mirror, flip;
    // uncovered corners take the background; crop keeps the old size.
    bool Rotate(int angle, bool mirror, bool flip, const QColor& bg, bool crop);
    // Depth code 1, 4, 8, 16, 24, 32 or 80 (8-bit grey) or 40 (4-bit grey).
    bool ChangeDepth(int code, bool fixedPalette, bool dither, int threshold);
    bool Resize(int w, int h, bool smooth);
    bool Crop(int left, int top, int right, int bottom); // inclusive edges, clipped
    // Pastes handle src so that its top-left corner lies (cx - x, cy - y) from the
    // top-left of this image, (cx, cy) being its centre point (w/2 - 1, h/2 - 1).
    bool Paste(int src, int x, int y);

    // ---- display state, painted by ImgView ----
    int ViewMode = 1;
    double ZoomX = 1.0, ZoomY = 1.0;
    int SelLeft = 0, SelTop = 0, SelRight = 0, SelBottom = 0;
    bool RectSelect = true; // dragging draws a selection
    bool DragMove = false; // dragging moves the image
    int Pointer = 0; // 0 default, 13/14 busy, 15 cursor file, 17 cross
    QString CursorFile;
    bool Draw(int viewMode); // shows the image in a view mode; false without image
    void Refresh(); // repaints (and clears drawn marks)
    void ClearSelection();
    // Figures drawn over the picture (not part of the image).
    struct Figure {
        int kind = 0;
        QPoint a, b;
        QVector<QPoint> pts;
    };
    QVector<Figure> Figures;
    QColor PenColor = Qt::red;
    int PenWidth = 1;
    void DrawLine(QPoint a, QPoint b);
    void DrawRect(QPoint a, QPoint b);
    QColor PixelColor(int x, int y) const;
    // A view shows this engine: the display copy is made with each change, on
    // the worker for a large picture, so that painting never converts the picture.
    bool KeepDisplay = false;

    // Rasterises a vector picture (SVG, WMF) at a size; natural gives its own
    // size in pixels at 96 dpi. A null image when it cannot be read.
    static QImage RenderVector(const QString& path, const QSize& size, QSize* natural = nullptr);

    // The long-operation notification pair, emitted around slow work.
    void BeginLong();
    void EndLong();

signals:
    void decoding(bool running); // a large picture decodes on a worker (wait display)
    void working(bool running); // a large picture is edited or saved on a worker (wait display)
    void changed(); // image or display state changed
    void click(int button, int x, int y); // from the display: 1 left, 2 right
    void fileDropped(const QString& path);
    void longOp(bool begin);
    void figuresChanged();

public:
    // Used by the display widget to forward user actions.
    void emitClick(int button, int x, int y) { emit click(button, x, y); }
    void emitDrop(const QString& path) { emit fileDropped(path); }
    void SetSelection(int l, int t, int r, int b);
    // How a load gets its encoded bytes: none once stop is set.
    using Fetch = std::function<QByteArray(const std::atomic_bool& stop)>;

private:
    // Runs a job, on a worker while the window's events run when the picture is
    // large (the wait display follows the signals); the job's code, or Cancelled.
    // letGo, asked when the user cancels while the worker runs, may give the job
    // up: the window goes on at once and the worker ends on its own. A job that
    // may be quick (quietMs) shows its wait display only once it has run that
    // long; until then the user's input waits.
    int runLong(const std::function<int()>& job, qint64 area, bool loading, const std::function<bool()>& letGo = {},
                int quietMs = 0);
    // runLong's worker and its wait; givenUp says the worker was let go of.
    int runBeside(const std::function<int()>& job, bool loading, const std::function<bool()>& letGo, int quietMs,
                  bool& givenUp);
    // Load and LoadData: fetch gives the encoded bytes (size of them beforehand),
    // or none once stop is set; a slow fetch (a file) runs beside the window.
    bool loadFrom(Fetch fetch, qint64 size, const QString& extHint, bool slowFetch);
    void watch(Magick::Image& im, bool on);
    bool fail(int code);
    bool edit(const QPolygon& p, const std::function<bool(Magick::Image&)>& op);
    bool withCurrent(const std::function<bool(Magick::Image&, int& bits, bool& grey)>& op, bool conform = true);
    void touched();

public:
    // What a running job shares with ImageMagick's progress monitor.
    struct LongWork {
        std::atomic_bool cancel{false};
        std::atomic_int percent{-1};
    };

private:
    // Shared with the worker: a worker given up keeps its own, and the engine takes a new one.
    std::shared_ptr<LongWork> m_long = std::make_shared<LongWork>();
    QEventLoop* m_waitLoop = nullptr; // runLong waits in it for a job that may be given up
    bool m_cancelled = false;
    bool m_inJob = false; // runLong is running a job
    int m_h = 0;
    int m_w = 0, m_hgt = 0, m_bits = 0;
    bool m_grey = false;
    int m_dpiX = 0, m_dpiY = 0, m_setDpiX = 0, m_setDpiY = 0;
    int m_err = 0;
};
