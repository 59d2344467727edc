#include "platform/image/ImgEngine.h"
#include "platform/image/ImgOps.h"
#include "platform/base/Background.h"
#include "platform/base/Codec.h"
#include "platform/base/FailStep.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"

#include <Magick++.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>
#include <unistd.h>
#include <memory>

#ifndef MV_IMAGE_RESOURCES
#define MV_IMAGE_RESOURCES ""
#endif

namespace {

// One image of the process-wide handle table: pixels, and the depth they stand for.
struct Rec {
    Magick::Image img;
    int bits = 24;
    bool grey = false;
    int dpiX = 0, dpiY = 0; // 0 = not recorded
    // A palette picture's transparent index, held as a colour the picture does
    // not otherwise use; GIF and PNG files get it back as transparency.
    bool keyed = false;
    QRgb key = 0;
    QImage cache; // the display copy, rebuilt after a change
    ImgEngine::Source source; // what its file held beyond the picture
};

QImage rekeyed(QImage q, QRgb key, QRgb to);

// The picture as the view shows it: a keyed picture's transparent index clear.
QImage displayOf(const Rec& r)
{
    return r.keyed ? rekeyed(ImgOps::toQ(r.img), r.key, qRgba(255, 255, 255, 0)) : ImgOps::toQ(r.img);
}

// Gives the transparent pixels of a palette picture one colour of their own.
void keyTransparency(Rec& r)
{
    QImage q = ImgOps::toQ(r.img);
    QSet<QRgb> used;
    bool any = false;
    for (int y = 0; y < q.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < q.width(); ++x) {
            if (qAlpha(line[x]) < 128)
                any = true;
            else
                used.insert(line[x] | 0xff000000u);
        }
    }
    if (!any)
        return;
    QRgb key = qRgb(255, 0, 255);
    while (used.contains(key))
        key = (key + 1) | 0xff000000u;
    for (int y = 0; y < q.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < q.width(); ++x)
            line[x] = qAlpha(line[x]) < 128 ? key : (line[x] | 0xff000000u);
    }
    r.img.matte(false);
    ImgOps::fromQ(r.img, q);
    r.keyed = true;
    r.key = key;
}

// The key colour of a keyed picture replaced by another colour.
QImage rekeyed(QImage q, QRgb key, QRgb to)
{
    q = q.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < q.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < q.width(); ++x)
            if ((line[x] | 0xff000000u) == key)
                line[x] = to;
    }
    return q;
}

// Samples brought to 8 bits, the precision the picture is shown, saved and
// undone at: ImageMagick's own steps leave 16-bit values behind.
void to8Bits(Magick::Image& im)
{
    im.modifyImage();
    MagickCore::SetImageDepth(im.image(), 8);
}

// The frames an animated PNG names in its acTL chunk, which comes before the
// picture data; 1 for a plain PNG. ImageMagick reads such a file as a plain PNG.
int pngFrames(const Magick::Blob& blob)
{
    const auto* b = static_cast<const uchar*>(blob.data());
    const size_t n = blob.length();
    for (size_t at = 8; at + 12 <= n;) {
        const quint32 len = qFromBigEndian<quint32>(b + at);
        const QByteArrayView type(reinterpret_cast<const char*>(b + at + 4), 4);
        if (type == "IDAT" || len > n)
            break;
        if (type == "acTL" && len >= 8 && at + 16 <= n)
            return int(std::clamp<quint32>(qFromBigEndian<quint32>(b + at + 8), 1, 1u << 30));
        at += 12 + size_t(len);
    }
    return 1;
}

// The frames or pages a file holds (an animation's, a multi-page TIFF's),
// from their headers; 1 where the format holds one picture only.
int frameCount(const Magick::Blob& blob, const std::string& magick)
{
    static const QSet<QString> several = {"GIF", "TIFF", "TIF", "PTIF", "WEBP", "ICO", "MNG", "APNG"};
    if (magick == "PNG")
        return pngFrames(blob);
    if (!several.contains(QString::fromStdString(magick)))
        return 1;
    MagickCore::ImageInfo* info = MagickCore::AcquireImageInfo();
    MagickCore::ExceptionInfo* ex = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* list = MagickCore::PingBlob(info, blob.data(), blob.length(), ex);
    const int n = list ? int(MagickCore::GetImageListLength(list)) : 1;
    if (list)
        MagickCore::DestroyImageList(list);
    MagickCore::DestroyExceptionInfo(ex);
    MagickCore::DestroyImageInfo(info);
    return std::max(n, 1);
}

// A picture with an alpha channel laid onto white, as the view shows it.
void flattenOnWhite(Magick::Image& im)
{
    if (!im.matte())
        return;
    Magick::Image bg(Magick::Geometry(im.columns(), im.rows()), Magick::Color("white"));
    bg.composite(im, 0, 0, Magick::OverCompositeOp);
    bg.matte(false);
    bg.density(im.density());
    bg.comment(im.comment());
    im = bg;
}

// Previews are computed on worker threads, so the table of handles is guarded.
QMutex& tableLock()
{
    static QMutex m;
    return m;
}

QHash<int, std::shared_ptr<Rec>>& table()
{
    static QHash<int, std::shared_ptr<Rec>> t;
    return t;
}

int addRec(std::shared_ptr<Rec> r)
{
    static int next = 0;
    QMutexLocker lock(&tableLock());
    table().insert(++next, r);
    return next;
}

Rec* rec(int h)
{
    QMutexLocker lock(&tableLock());
    auto it = table().find(h);
    return it == table().end() ? nullptr : it->get();
}

// Releasing a large picture's pixels takes the window a noticeable moment (the
// pixel cache is cleared and unmapped): its last holder lets it go on a worker.
void dispose(std::shared_ptr<Rec> gone)
{
    static QThreadPool pool; // made after ImageMagick starts, so it ends before it
    QCoreApplication* app = QCoreApplication::instance();
    if (!gone || gone.use_count() > 1 || !app || QThread::currentThread() != app->thread()
        || qint64(gone->img.columns()) * qint64(gone->img.rows()) < ImgEngine::ThreadArea())
        return;
    // Its threads read the application object as they start: they are done before
    // the application ends.
    Background::Hold(pool);
    pool.start([g = std::move(gone)]() mutable { g.reset(); });
}

// A signature may hold NUL bytes ("MM\0*"), so it is compared by its full size.
template<std::size_t N> bool startsWith(const QByteArray& b, const char (&sig)[N])
{
    return b.startsWith(QByteArrayView(sig, N - 1));
}

} // namespace

int ImgEngine::HeaderBits(const QByteArray& b)
{
    auto u16 = [&](int o) { return int(uchar(b[o])) | (int(uchar(b[o + 1])) << 8); };
    if (b.size() > 30 && startsWith(b, "BM"))
        return u16(28);
    if (b.size() > 26 && startsWith(b, "\x89PNG")) {
        const int depth = uchar(b[24]), type = uchar(b[25]);
        switch (type) {
        case 0:
            return depth == 1 ? 1 : depth <= 4 ? 4 : 8;
        case 2:
            return 24;
        case 3:
            return depth == 1 ? 1 : depth <= 4 ? 4 : 8;
        case 4:
        case 6:
            return 32;
        }
    }
    if (b.size() > 8 && (startsWith(b, "II*\0") || startsWith(b, "MM\0*"))) {
        // The first directory's bits a sample and samples a pixel.
        const bool le = b[0] == 'I';
        auto rd = [&](qint64 o, int n) -> quint32 {
            quint32 v = 0;
            for (int i = 0; i < n && o + i < b.size(); ++i)
                v |= quint32(uchar(b[int(o + i)])) << (8 * (le ? i : n - 1 - i));
            return v;
        };
        const qint64 ifd = rd(4, 4);
        const int count = int(rd(ifd, 2));
        int bps = 0, spp = 1;
        for (int i = 0; i < count && ifd + 2 + i * 12 + 12 <= b.size(); ++i) {
            const qint64 e = ifd + 2 + i * 12;
            const quint32 tag = rd(e, 2), type = rd(e + 2, 2), n = rd(e + 4, 4);
            const quint32 val = (type == 3 && n <= 2) ? rd(e + 8, 2) : type == 3 ? rd(rd(e + 8, 4), 2) : rd(e + 8, 4);
            if (tag == 258)
                bps = int(val);
            if (tag == 277)
                spp = int(val);
        }
        if (bps == 1 || bps == 4 || (bps == 8 && spp == 1))
            return bps;
        if (bps == 8 && (spp == 3 || spp == 4))
            return spp * 8;
        return 0;
    }
    if (b.size() > 11 && startsWith(b, "GIF8")) {
        const int packed = uchar(b[10]);
        if (packed & 0x80) {
            const int n = (packed & 7) + 1;
            return n == 1 ? 1 : n <= 4 ? 4 : 8;
        }
        return 8;
    }
    return 0;
}

namespace {

int bitsFromImage(const Magick::Image& im)
{
    if (im.classType() == Magick::PseudoClass) {
        const size_t n = im.colorMapSize();
        return n <= 2 ? 1 : n <= 16 ? 4 : 8;
    }
    if (im.matte())
        return 32;
    if (im.colorSpace() == Magick::GRAYColorspace) {
        const size_t d = im.depth(); // bits a sample: 1, 4 or 8 for grey files
        return d <= 1 ? 1 : d <= 4 ? 4 : 8;
    }
    return 24;
}

int errorOf(const Magick::Exception& e, bool writing)
{
    const QString what = QString::fromLocal8Bit(e.what());
    if (what.contains("exceeds limit") || what.contains("memory allocation failed") || what.contains("too large"))
        return ImgErr::Memory;
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e) || dynamic_cast<const Magick::ErrorCache*>(&e)
        || dynamic_cast<const Magick::WarningResourceLimit*>(&e))
        return ImgErr::Memory;
    if (dynamic_cast<const Magick::ErrorMissingDelegate*>(&e))
        return writing ? ImgErr::Unsupported : ImgErr::BadFile;
    if (dynamic_cast<const Magick::ErrorCorruptImage*>(&e) || dynamic_cast<const Magick::ErrorCoder*>(&e))
        return writing ? ImgErr::CannotWrite : ImgErr::Damaged;
    if (dynamic_cast<const Magick::ErrorFileOpen*>(&e) || dynamic_cast<const Magick::ErrorBlob*>(&e))
        return writing ? ImgErr::CannotCreate : ImgErr::CannotOpen;
    if (dynamic_cast<const Magick::ErrorOption*>(&e))
        return ImgErr::BadValue;
    if (dynamic_cast<const Magick::ErrorImage*>(&e))
        return ImgErr::BadImage;
    return ImgErr::Other;
}

// A 16-bit bitmap (5 bits a channel) written by us: the library's writer
// truncates where its reader widens, so its files drift darker on every round.
QByteArray bmp16(const QImage& q, int dpiX, int dpiY)
{
    const int w = q.width(), h = q.height(), stride = ((w * 16 + 31) / 32) * 4;
    QByteArray b(54 + stride * h, '\0');
    auto put16 = [&](int o, int v) {
        b[o] = char(v & 0xff);
        b[o + 1] = char((v >> 8) & 0xff);
    };
    auto put32 = [&](int o, qint64 v) {
        for (int i = 0; i < 4; ++i)
            b[o + i] = char((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, b.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, 16);
    put32(34, qint64(stride) * h);
    put32(38, std::lround(dpiX / 0.0254));
    put32(42, std::lround(dpiY / 0.0254));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(q.constScanLine(h - 1 - y));
        for (int x = 0; x < w; ++x) {
            auto five = [](int v) { return std::clamp(int(std::lround(v * 31.0 / 255.0)), 0, 31); };
            put16(54 + y * stride + x * 2,
                  (five(qRed(line[x])) << 10) | (five(qGreen(line[x])) << 5) | five(qBlue(line[x])));
        }
    }
    return b;
}

// Keeps the pixels within what the depth can hold after an edit added colours.
void normalise(Rec& r)
{
    r.cache = QImage();
    if (r.bits == 24 || r.bits == 32) {
        r.img.matte(r.bits == 32);
        return;
    }
    if ((r.bits == 4 || r.bits == 8) && !r.grey) {
        QImage q = ImgOps::toQ(r.img);
        if (ImgOps::countColours(q, 1 << r.bits) > (1 << r.bits)) {
            r.img.quantizeColors(size_t(1) << r.bits);
            r.img.quantizeDither(false);
            r.img.quantizeColorSpace(Magick::sRGBColorspace);
            r.img.quantize();
            r.img.classType(Magick::DirectClass);
            ImgOps::fromQ(r.img, ImgOps::toQ(r.img));
        }
        r.img.matte(false);
        return;
    }
    QImage q = ImgOps::toQ(r.img);
    if (r.bits == 1 && ImgOps::countColours(q, 2) > 2)
        ImgOps::toBlackWhite(q, false, 128);
    else if (r.grey && (!ImgOps::isGrey(q) || (r.bits == 4 && ImgOps::countColours(q, 16) > 16)))
        ImgOps::toGreyLevels(q, r.bits == 4 ? 16 : 256, false);
    else if (r.bits == 16)
        ImgOps::to555(q, false);
    else {
        r.img.matte(false);
        return;
    }
    r.img.matte(false);
    ImgOps::fromQ(r.img, q);
}

// A palette image holding exactly the picture's colours, its map padded to the
// full count so that every writer keeps the bit depth. (ImageMagick's own palette
// conversion merges near colours.)
Magick::Image paletteImage(const QImage& q, size_t full)
{
    QVector<QRgb> pal;
    QHash<QRgb, int> index;
    for (int y = 0; y < q.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < q.width(); ++x) {
            const QRgb c = line[x] | 0xff000000u;
            if (!index.contains(c) && size_t(pal.size()) < full) {
                index.insert(c, int(pal.size()));
                pal.append(c);
            }
        }
    }
    Magick::Image im(Magick::Geometry(size_t(q.width()), size_t(q.height())), Magick::Color("black"));
    im.modifyImage();
    im.colorMapSize(full);
    for (size_t i = 0; i < full; ++i) {
        const QRgb c = i < size_t(pal.size()) ? pal[int(i)] : qRgb(0, 0, 0);
        im.colorMap(i, Magick::ColorRGB(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0));
    }
    using Q = MagickCore::Quantum;
    auto up = [](int v) { return Q(v * 257); };
    Magick::Pixels view(im);
    for (int y = 0; y < q.height(); ++y) {
        Magick::PixelPacket* p = view.get(0, y, size_t(q.width()), 1);
        MagickCore::IndexPacket* ix = view.indexes();
        const QRgb* line = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < q.width(); ++x) {
            const QRgb c = line[x] | 0xff000000u;
            const int i = index.value(c, 0);
            ix[x] = MagickCore::IndexPacket(i);
            p[x].red = up(qRed(pal[i]));
            p[x].green = up(qGreen(pal[i]));
            p[x].blue = up(qBlue(pal[i]));
            p[x].opacity = 0;
        }
        view.sync();
    }
    return im;
}

// The image as a codec should see it for its depth: palettes padded to the full
// count so the writer keeps the bit depth, bit fields for 16 bits.
// A metadata block put on a picture as it is.
void attachProfile(Magick::Image& img, const QString& name, const QByteArray& bytes)
{
    MagickCore::StringInfo* p = MagickCore::BlobToStringInfo(bytes.constData(), size_t(bytes.size()));
    MagickCore::SetImageProfile(img.image(), name.toLatin1().constData(), p);
    MagickCore::DestroyStringInfo(p);
}

void prepareDepth(Magick::Image& out, int bits, bool grey, std::string& magick)
{
    if (bits == 32) {
        out.matte(true);
        out.type(Magick::TrueColorMatteType);
        return;
    }
    out.matte(false);
    if (bits == 24 || bits == 16 || magick == "JPEG" || magick == "JP2" || magick == "J2K") {
        if (grey && bits == 8 && magick != "BMP" && magick != "BMP3")
            out.type(Magick::GrayscaleType);
        else
            out.type(Magick::TrueColorType);
        return;
    }
    Magick::Image palette = paletteImage(ImgOps::toQ(out), size_t(1) << bits);
    // Made from the pixels alone: the file's metadata blocks go over with them.
    MagickCore::CloneImageProfiles(palette.image(), out.constImage());
    out = palette;
    out.depth(magick == "TIFF" ? size_t(bits) : 8); // TIFF writes the samples at this depth
    if (magick == "PNG") {
        // The 8-bit palette writer honours a smaller bit depth; the plain one does not.
        magick = "PNG8";
        out.defineValue("png", "bit-depth", std::to_string(bits));
    }
}

} // namespace

ImgEngine::ImgEngine(QObject* parent) : QObject(parent) { Init(); }

ImgEngine::~ImgEngine() = default;

void ImgEngine::Init(const QString& configDir)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Our policy raises Debian's caps so large images open; the limits below are ours.
    QStringList candidates = {configDir};
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        candidates << app + "/resources/image" << app + "/../resources/image" << app + "/../share/fotrel";
    }
    candidates << QStringLiteral(MV_IMAGE_RESOURCES) << qEnvironmentVariable("MIVORY_SOURCE_DIR") + "/resources/image";
    QString dir;
    for (const QString& c : candidates)
        if (!c.isEmpty() && QFileInfo::exists(c + "/policy.xml")) {
            dir = c;
            break;
        }
    if (!dir.isEmpty() && !qEnvironmentVariableIsSet("MAGICK_CONFIGURE_PATH"))
        qputenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(dir));
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::width(kMaxSide);
    Magick::ResourceLimits::height(kMaxSide);
    Magick::ResourceLimits::area(MagickCore::MagickSizeType(kMaxArea) * 4);
    Magick::ResourceLimits::memory(MagickCore::MagickSizeType(2) << 30);
    Magick::ResourceLimits::map(MagickCore::MagickSizeType(4) << 30);
    Magick::ResourceLimits::disk(MagickCore::MagickSizeType(16) << 30);
}

bool ImgEngine::fail(int code)
{
    m_err = code;
    return false;
}

void ImgEngine::touched() { emit changed(); }

void ImgEngine::SetImage(int h)
{
    m_h = rec(h) ? h : 0;
    InfoRefresh();
    touched();
}

int ImgEngine::Copy(int h) const
{
    const Rec* r = rec(h ? h : m_h);
    if (!r)
        return 0;
    auto c = std::make_shared<Rec>(*r);
    c->img.modifyImage();
    return addRec(std::move(c));
}

int ImgEngine::Share(int h) const
{
    const Rec* r = rec(h ? h : m_h);
    return r ? addRec(std::make_shared<Rec>(*r)) : 0;
}

int ImgEngine::BitsOf(int h)
{
    const Rec* r = rec(h);
    return r ? r->bits : 0;
}

void ImgEngine::Free(int h)
{
    std::shared_ptr<Rec> gone;
    {
        QMutexLocker lock(&tableLock());
        gone = table().take(h);
    }
    dispose(std::move(gone)); // released outside the lock
}

ImgHandle ImgEngine::WorkCopy(int h)
{
    const int c = Copy(h);
    if (c)
        SetImage(c);
    return ImgHandle(this, c);
}

ImgHandle& ImgHandle::operator=(ImgHandle&& o) noexcept
{
    if (this != &o) {
        reset();
        m_e = o.m_e;
        m_h = o.release();
    }
    return *this;
}

void ImgHandle::reset()
{
    if (!m_h)
        return;
    if (m_e && m_e->Image() == m_h)
        m_e->SetImage(0);
    ImgEngine::Free(m_h);
    m_h = 0;
}

bool ImgEngine::Exists(int h) { return rec(h) != nullptr; }

int ImgEngine::Import(const QImage& src, bool keepAlpha)
{
    if (src.isNull()) {
        fail(ImgErr::BadImage);
        return 0;
    }
    const QImage q = src.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = keepAlpha && q.hasAlphaChannel() && !ImgOps::isOpaque(q);
    auto r = std::make_shared<Rec>();
    try {
        r->img.read(size_t(q.width()), size_t(q.height()), "BGRA", Magick::CharPixel, q.constBits());
        r->img.matte(alpha);
        r->img.classType(Magick::DirectClass);
        r->img.depth(8);
    } catch (const Magick::Exception& e) {
        fail(errorOf(e, false));
        return 0;
    }
    r->bits = alpha ? 32 : 24;
    const int h = addRec(std::move(r));
    m_err = 0;
    SetImage(h);
    return h;
}

QImage ImgEngine::ToQImage(int h) const
{
    Rec* r = rec(h ? h : m_h);
    if (!r)
        return QImage();
    if (r->cache.isNull())
        r->cache = displayOf(*r);
    return r->cache;
}

bool ImgEngine::FromQImage(const QImage& img)
{
    return withCurrent([&](Magick::Image& im, int&, bool&) {
        if (img.size() != QSize(int(im.columns()), int(im.rows())))
            return false;
        ImgOps::fromQ(im, img);
        return true;
    });
}

bool ImgEngine::InfoRefresh()
{
    const Rec* r = rec(m_h);
    if (!r) {
        m_w = m_hgt = 0;
        m_dpiX = m_dpiY = 0;
        return fail(ImgErr::NoImage);
    }
    m_w = int(r->img.columns());
    m_hgt = int(r->img.rows());
    m_bits = r->bits;
    m_grey = r->grey;
    m_dpiX = r->dpiX;
    m_dpiY = r->dpiY;
    m_setDpiX = m_dpiX;
    m_setDpiY = m_dpiY;
    return true;
}

bool ImgEngine::Keyed() const
{
    const Rec* r = rec(m_h);
    return r && r->keyed;
}

ImgEngine::Source ImgEngine::SourceOf(int h) const
{
    const Rec* r = rec(h ? h : m_h);
    return r ? r->source : Source();
}

void ImgEngine::SetSource(const Source& s, int h)
{
    if (Rec* r = rec(h ? h : m_h))
        r->source = s;
}

QMap<QString, QByteArray> ImgEngine::Profiles(int h) const
{
    QMap<QString, QByteArray> all;
    const Rec* r = rec(h ? h : m_h);
    if (!r)
        return all;
    const MagickCore::Image* ci = r->img.constImage();
    MagickCore::ResetImageProfileIterator(ci);
    for (const char* name = MagickCore::GetNextImageProfile(ci); name; name = MagickCore::GetNextImageProfile(ci))
        if (const MagickCore::StringInfo* p = MagickCore::GetImageProfile(ci, name))
            all.insert(QString::fromLatin1(name),
                       QByteArray(reinterpret_cast<const char*>(MagickCore::GetStringInfoDatum(p)),
                                  qsizetype(MagickCore::GetStringInfoLength(p))));
    return all;
}

void ImgEngine::SetProfiles(const QMap<QString, QByteArray>& profiles, int h)
{
    Rec* r = rec(h ? h : m_h);
    if (!r)
        return;
    r->img.modifyImage();
    // Attached as they are: a colour profile given here converts no pixel.
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it)
        attachProfile(r->img, it.key(), it.value());
}

bool ImgEngine::HasTransparency(int h) const
{
    const Rec* r = rec(h ? h : m_h);
    if (!r)
        return false;
    if (r->keyed)
        return true;
    return r->bits == 32 && !ImgOps::isOpaque(ToQImage(h));
}

bool ImgEngine::SavesTransparency(int format, int h) const
{
    const Rec* r = rec(h ? h : m_h);
    if (!r)
        return false;
    if (r->keyed) // written as a transparent index
        return format == ImgFmt::Gif || format == ImgFmt::Png;
    // written as an alpha channel, by the formats whose writers keep one
    static const QSet<int> alpha = {ImgFmt::Png, ImgFmt::Tiff, ImgFmt::TiffLzw, ImgFmt::BmpRaw, ImgFmt::BmpRle};
    return r->bits == 32 && alpha.contains(format);
}

namespace {
// A TIFF structure (a TIFF file, or an EXIF block after its "Exif" mark) whose
// first directory holds the tag (0x8825 points at GPS data, 0x8769 at EXIF data).
bool firstDirectoryHas(const QByteArray& tiff, quint16 tag)
{
    const int base = tiff.startsWith(QByteArray("Exif\0\0", 6)) ? 6 : 0;
    const auto* d = reinterpret_cast<const uchar*>(tiff.constData()) + base;
    const qsizetype n = tiff.size() - base;
    if (n < 8)
        return false;
    const bool big = d[0] == 'M';
    const auto at = [&](qsizetype i, int bytes) -> quint32 {
        if (i < 0 || i + bytes > n)
            return 0;
        quint32 v = 0;
        for (int k = 0; k < bytes; ++k)
            v |= quint32(d[i + (big ? k : bytes - 1 - k)]) << (8 * (bytes - 1 - k));
        return v;
    };
    const qsizetype ifd = at(4, 4);
    const quint32 entries = at(ifd, 2);
    for (quint32 e = 0; e < entries && ifd + 2 + 12 * qsizetype(e) + 12 <= n; ++e)
        if (at(ifd + 2 + 12 * qsizetype(e), 2) == tag)
            return true;
    return false;
}

constexpr quint16 kExifDirectory = 0x8769, kGpsDirectory = 0x8825;
} // namespace

QStringList ImgEngine::DroppedBlocks(int format, int h) const
{
    const Rec* r = rec(h ? h : m_h);
    if (!r)
        return {};
    const QMap<QString, QByteArray> held = Profiles(h);
    const QStringList& tags = r->source.tiffTags;
    QStringList kinds;
    if (held.contains("exif") || tags.contains("EXIF"))
        kinds << "EXIF";
    if (firstDirectoryHas(held.value("exif"), kGpsDirectory) || tags.contains("GPS"))
        kinds << "GPS";
    if (held.contains("xmp"))
        kinds << "XMP";
    if (held.contains("icc") || held.contains("icm"))
        kinds << "ICC";
    if (held.contains("iptc") || held.contains("8bim"))
        kinds << "IPTC";
    // What each writer of ours puts in its file, as read back by ImageMagick; the
    // TIFF writer keeps a few EXIF tags of its own, never the block or its GPS
    // part, and cuts the IPTC records short.
    const QStringList all = {"EXIF", "GPS", "XMP", "ICC", "IPTC"};
    const QMap<int, QStringList> carried = {{ImgFmt::Jpeg, all},
                                            {ImgFmt::JpegProgressive, all},
                                            {ImgFmt::Png, all},
                                            {ImgFmt::Tiff, {"XMP", "ICC"}},
                                            {ImgFmt::TiffLzw, {"XMP", "ICC"}},
                                            {ImgFmt::Gif, {"ICC", "IPTC"}}};
    QStringList kept = carried.value(format);
    if ((format == ImgFmt::BmpRaw || format == ImgFmt::BmpRle) && r->bits == 32)
        kept << "ICC"; // the version 5 bitmap
    // A TIFF's tags go into no block: the TIFF writer keeps a few of them only.
    for (const QString& t : tags)
        kept.removeAll(t);
    QStringList dropped;
    for (const QString& k : kinds)
        if (!kept.contains(k))
            dropped << k;
    return dropped;
}

qint64 ImgEngine::DataSize() const
{
    const qint64 stride = ((qint64(m_w) * m_bits + 31) / 32) * 4;
    return stride * m_hgt;
}

bool ImgEngine::ApplyDpi()
{
    Rec* r = rec(m_h);
    if (!r)
        return fail(ImgErr::NoImage);
    r->dpiX = std::max(0, m_setDpiX);
    r->dpiY = std::max(0, m_setDpiY);
    InfoRefresh();
    return true;
}

namespace {
MagickCore::MagickBooleanType goOn(const char*, const MagickCore::MagickOffsetType offset,
                                   const MagickCore::MagickSizeType extent, void* data)
{
    auto* work = static_cast<ImgEngine::LongWork*>(data);
    if (extent > 0)
        work->percent = int(std::clamp<qint64>(qint64(offset) * 100 / qint64(extent), 0, 100));
    return work->cancel.load() ? MagickCore::MagickFalse : MagickCore::MagickTrue;
}

// This process's folder for ImageMagick's temporary files ("" until one is set).
QString& tempBase()
{
    static QString base;
    return base;
}

qint64& budget()
{
    static qint64 b = [] {
        // Half the machine's memory: a picture that needs more is refused, not swapped.
        const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
        return pages > 0 && size > 0 ? qint64(pages) * size / 2 : qint64(4) << 30;
    }();
    return b;
}
} // namespace

qint64 ImgEngine::MemoryBudget() { return budget(); }

void ImgEngine::SetTempFolder(const QString& dir)
{
    // One folder per process: a folder left by a process that is gone (killed
    // while decoding) is removed with its files.
    QDir base(dir);
    base.mkpath(".");
    for (const QString& sub : base.entryList({"magick-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 pid = sub.mid(7).toLongLong();
        if (pid > 0 && pid != QCoreApplication::applicationPid() && !QFileInfo::exists(QString("/proc/%1").arg(pid)))
            QDir(base.filePath(sub)).removeRecursively();
    }
    const QString own = base.filePath(QString("magick-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(own);
    // Removed at the program's end once the work on pictures has stopped, if
    // the library has taken its files away; else the next start removes it.
    static int removal = 0;
    if (!removal)
        removal = Background::Add(Background::Part::Files, [own] {
            removal = 0;
            QDir().rmdir(own);
        });
    tempBase() = own;
    Init();
    MagickCore::ExceptionInfo* ex = MagickCore::AcquireExceptionInfo();
    MagickCore::SetImageRegistry(MagickCore::StringRegistryType, "temporary-path", QFile::encodeName(own).constData(),
                                 ex);
    MagickCore::DestroyExceptionInfo(ex);
}
void ImgEngine::SetMemoryBudget(qint64 bytes) { budget() = bytes > 0 ? bytes : qint64(4) << 30; }

namespace {
qint64& threadArea()
{
    static qint64 a = ImgEngine::kThreadArea;
    return a;
}
} // namespace

qint64 ImgEngine::ThreadArea() { return threadArea(); }
void ImgEngine::SetThreadArea(qint64 pixels) { threadArea() = pixels > 0 ? pixels : kThreadArea; }

namespace {
// Workers whose jobs were given up: the program's end waits for them (after
// the searches, before the pools) until its deadline, so that none is still
// inside ImageMagick when the library shuts down; one the deadline meets (a
// decode that has not looked at its cancel yet, on a crowded machine) is left
// to the process's exit.
class GivenUp {
public:
    static void keep(QThread* t)
    {
        // They stop at their next look at the cancel.
        GivenUp& g = instance();
        auto& all = g.m_threads;
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const std::unique_ptr<QThread>& w) { return w->isFinished() && w->wait(); }),
                  all.end());
        all.emplace_back(t);
        if (!g.m_owned)
            g.m_owned = Background::Add(
                Background::Part::PictureReads,
                Background::Stopping{
                    QStringLiteral("A given-up picture read"), {}, &GivenUp::waitAll, &GivenUp::leaveAll});
    }
    static void joinAll()
    {
        GivenUp& g = instance();
        Background::Remove(std::exchange(g.m_owned, 0));
        g.join();
    }
    static bool waitAll(QDeadlineTimer deadline)
    {
        GivenUp& g = instance();
        g.m_owned = 0;
        for (auto& t : g.m_threads)
            if (!t->wait(deadline))
                return false;
        g.m_threads.clear();
        return true;
    }
    // A thread cannot be stopped from outside, nor its object destroyed while it runs.
    static void leaveAll()
    {
        for (auto& t : instance().m_threads)
            (void)t.release();
        instance().m_threads.clear();
    }
    // The owner's end has waited for them; a process that never ran it still waits here.
    ~GivenUp() { join(); }

private:
    static GivenUp& instance()
    {
        static GivenUp g;
        return g;
    }
    void join()
    {
        for (auto& t : m_threads)
            t->wait();
        m_threads.clear();
    }
    std::vector<std::unique_ptr<QThread>> m_threads;
    int m_owned = 0; // the key of the end's stop, while workers are kept
};
} // namespace

int ImgEngine::runLong(const std::function<int()>& job, qint64 area, bool loading, const std::function<bool()>& letGo,
                       int quietMs)
{
    if (m_inJob)
        return job(); // a step of a running job (a large file's decoding) runs where the job runs
    m_inJob = true;
    m_long->cancel = false;
    m_long->percent = -1;
    int code = 0;
    bool givenUp = false;
    QCoreApplication* app = QCoreApplication::instance();
    // At the end of a session no wait may run: the end's own work (the keep of
    // an edit) is done where it is asked for.
    if (area < ThreadArea() || !app || QThread::currentThread() != app->thread() || Prompt::Ending())
        code = job();
    else
        code = runBeside(job, loading, letGo, quietMs, givenUp);
    m_cancelled = m_long->cancel.exchange(false);
    if (givenUp) {
        m_long->cancel = true; // the worker given up keeps stopping where it can
        m_long = std::make_shared<LongWork>();
    }
    m_inJob = false;
    return m_cancelled ? int(ImgErr::Cancelled) : code;
}

int ImgEngine::runBeside(const std::function<int()>& job, bool loading, const std::function<bool()>& letGo, int quietMs,
                         bool& givenUp)
{
    // The worker holds its own copy of the job: one given up outlives this call.
    struct Run {
        std::function<int()> job;
        std::atomic_int code{0};
    };
    auto run = std::make_shared<Run>();
    run->job = job;
    std::unique_ptr<QThread> worker(QThread::create([run] { run->code = run->job(); }));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // The host shows the wait display, at once or once a quick job has run a
    // while, and may cancel through CancelLoad.
    const auto show = [this, loading](bool on) { loading ? emit decoding(on) : emit working(on); };
    QTimer quiet;
    quiet.setSingleShot(true);
    connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool shown = quietMs <= 0;
    if (shown)
        show(true);
    else
        quiet.start(quietMs);
    m_waitLoop = letGo ? &loop : nullptr;
    worker->start();
    while (!worker->isFinished()) {
        if (!shown && !quiet.isActive()) {
            shown = true;
            show(true);
        }
        // A cancel may come as the display shows, before the wait below.
        if (m_long->cancel && letGo && letGo()) {
            givenUp = true;
            break;
        }
        // Until the worker ends, or the user cancels; at the end of a session
        // the job stops as a cancel stops it and is given up where it may be
        // (a read stops at its next piece, never waited for here). Before the
        // display is up the user's input waits, so that nothing else starts.
        if (!Prompt::Wait(loop, shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents)) {
            CancelLoad();
            givenUp = letGo && letGo();
            break;
        }
    }
    m_waitLoop = nullptr;
    int code = 0;
    if (givenUp) {
        GivenUp::keep(worker.release());
        code = ImgErr::Cancelled;
    } else {
        worker->wait();
        code = run->code;
    }
    if (shown)
        show(false);
    return code;
}

// ImageMagick reports its progress to us and stops when asked to; the monitor
// is taken off again, so that no kept image points at this engine.
void ImgEngine::watch(Magick::Image& im, bool on)
{
    MagickCore::SetImageProgressMonitor(im.image(), on ? goOn : nullptr, on ? m_long.get() : nullptr);
}

namespace {
// The read's monitor, called as the coder takes in its rows. A test may hold
// the read here ("picture-read"), as a slow disk or a huge pixel store would,
// or stop it as a cancel does.
MagickCore::MagickBooleanType readGoesOn(const char* tag, const MagickCore::MagickOffsetType offset,
                                         const MagickCore::MagickSizeType extent, void* data)
{
    if (FailStep::failed(QStringLiteral("picture-read")))
        return MagickCore::MagickFalse;
    return goOn(tag, offset, extent, data);
}

// One picture's load: what its steps share. A cancelled load is given up with
// all it holds, so a worker still reading touches nothing of the engine's and
// drops what it read when it stops.
struct LoadJob {
    ImgEngine::Fetch fetch; // the encoded bytes
    QString extHint;
    bool display = false; // the display copy is made by the load
    std::shared_ptr<ImgEngine::LongWork> work; // its progress monitor's data
    std::shared_ptr<Rec> rec = std::make_shared<Rec>();
    Magick::Blob blob;
    int headerBits = 0;
    qint64 area = 0;
    std::string comment;
    QMap<QString, QByteArray> pngBlocks; // what a PNG holds that the library does not read
    bool givenUp = false; // set on the window thread when the user let it go
};

// A step of a load with the library's failures as our codes.
int guarded(const std::function<int()>& step)
{
    try {
        return step();
    } catch (const Magick::Exception& e) {
        return errorOf(e, false);
    } catch (const std::exception&) {
        return ImgErr::Memory;
    }
}

// The EXIF and XMP blocks of a PNG, which ImageMagick does not read (its eXIf
// chunk and the XMP text chunk other programs write), as it keeps them from a JPEG.
QMap<QString, QByteArray> pngBlocks(const QByteArray& png)
{
    QMap<QString, QByteArray> blocks;
    if (!png.startsWith("\x89PNG"))
        return blocks;
    static const QByteArray xmpKey("XML:com.adobe.xmp\0", 18);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qint64 len = qFromBigEndian<quint32>(png.constData() + at);
        if (len > png.size() - at - 12)
            break;
        const QByteArray type = png.mid(at + 4, 4), data = png.mid(at + 8, len);
        if (type == "eXIf")
            blocks.insert("exif", QByteArray("Exif\0\0", 6) + data);
        // Its key, no compression, then a language and a translated key, each ended by a zero.
        else if (type == "iTXt" && data.startsWith(xmpKey) && data.size() > 20 && data[18] == 0) {
            const qsizetype lang = data.indexOf('\0', 20);
            const qsizetype text = lang < 0 ? -1 : data.indexOf('\0', lang + 1);
            if (text >= 0)
                blocks.insert("xmp", data.mid(text + 1));
        }
        at += 12 + len;
    }
    return blocks;
}

// The EXIF and GPS directories of a TIFF file, which the library reads as
// tags (the EXIF ones only) and keeps in no block.
QStringList tiffTags(const QByteArray& bytes)
{
    QStringList tags;
    if (!startsWith(bytes, "II*\0") && !startsWith(bytes, "MM\0*"))
        return tags;
    if (firstDirectoryHas(bytes, kExifDirectory))
        tags << "EXIF";
    if (firstDirectoryHas(bytes, kGpsDirectory))
        tags << "GPS";
    return tags;
}

// Fetches the bytes and reads the picture's size and kind without decoding it:
// a picture beyond our limits or the memory budget is refused here.
int probe(LoadJob& j)
{
    QByteArray bytes = j.fetch(j.work->cancel);
    if (bytes.isEmpty())
        return ImgErr::Damaged;
    j.headerBits = ImgEngine::HeaderBits(bytes);
    j.pngBlocks = pngBlocks(bytes);
    j.rec->source.tiffTags = tiffTags(bytes);
    // Read from memory, so that a path can never name an ImageMagick coder or
    // a file list; the extension only hints formats without a signature.
    j.blob = Magick::Blob(bytes.constData(), size_t(bytes.size()));
    bytes = QByteArray();
    Magick::Image probe;
    probe.quiet(true);
    const QString ext = j.extHint.toUpper();
    try {
        probe.ping(j.blob);
    } catch (const Magick::ErrorMissingDelegate&) {
        static const QStringList hinted = {"PCX", "TGA", "WMF", "JPC", "J2K"};
        if (!hinted.contains(ext))
            throw;
        probe.magick(ext.toStdString());
        probe.ping(j.blob);
        j.rec->img.magick(ext.toStdString());
    }
    j.area = qint64(probe.columns()) * qint64(probe.rows());
    if (probe.columns() > size_t(ImgEngine::kMaxSide) || probe.rows() > size_t(ImgEngine::kMaxSide)
        || j.area > ImgEngine::kMaxArea || j.area * ImgEngine::kBytesPerPixel > ImgEngine::MemoryBudget())
        return ImgErr::Memory;
    j.rec->source.frames = frameCount(j.blob, probe.magick());
    return 0;
}

// Decodes the first frame (of an animation or a multi-page file). A warning of
// the library (a damaged tail, a profile it cannot parse) keeps what was decoded.
int readPicture(LoadJob& j)
{
    Magick::Image& img = j.rec->img;
    img.quiet(true);
    img.subImage(0);
    img.subRange(1);
    MagickCore::SetImageInfoProgressMonitor(img.imageInfo(), readGoesOn, j.work.get());
    int code = 0;
    try {
        img.read(j.blob);
    } catch (const Magick::Warning&) {
    } catch (const Magick::Exception& e) {
        code = errorOf(e, false);
    } catch (const std::exception&) {
        code = ImgErr::Memory;
    }
    // Taken off again, so that the picture kept never points at this load's work.
    MagickCore::SetImageInfoProgressMonitor(img.imageInfo(), nullptr, nullptr);
    MagickCore::SetImageProgressMonitor(img.image(), nullptr, nullptr);
    j.blob = Magick::Blob();
    for (auto it = j.pngBlocks.cbegin(); it != j.pngBlocks.cend() && !code && img.isValid(); ++it)
        if (!MagickCore::GetImageProfile(img.constImage(), qPrintable(it.key())))
            attachProfile(img, it.key(), it.value());
    if (j.work->cancel)
        return ImgErr::Cancelled;
    if (code)
        return code;
    return img.columns() == 0 || img.rows() == 0 ? int(ImgErr::Damaged) : 0;
}

// Brings the decoded picture to our form: upright, its resolution read, sRGB
// at 8 bits a channel, a palette's transparency keyed. Each pass over a large
// picture takes seconds: a cancel is looked at between them.
int conform(LoadJob& j)
{
    Rec& r = *j.rec;
    const int hb = j.headerBits;
    r.bits = (hb == 1 || hb == 4 || hb == 8 || hb == 16 || hb == 24 || hb == 32) ? hb : bitsFromImage(r.img);
    try {
        // Upright as the camera meant it, as the thumbnails show it.
        if (r.img.orientation() > Magick::TopLeftOrientation) {
            r.img.autoOrient();
            r.img.orientation(Magick::TopLeftOrientation);
        }
    } catch (const Magick::Exception&) {
    }
    j.comment = r.img.comment();
    {
        // The file's own resolution; a file without one reads as 0.
        const MagickCore::Image* ci = r.img.constImage();
        const double f = ci->units == MagickCore::PixelsPerCentimeterResolution ? 2.54 : 1.0;
        r.dpiX = int(std::lround(ci->x_resolution * f));
        r.dpiY = int(std::lround(ci->y_resolution * f));
    }
    r.source.sampleBits = int(std::max<size_t>(r.img.depth(), 8));
    const auto stop = [&j] { return j.work->cancel.load(); };
    r.source.cmyk = r.img.colorSpace() == Magick::CMYKColorspace;
    if (r.img.colorSpace() != Magick::sRGBColorspace && r.img.colorSpace() != Magick::RGBColorspace)
        r.img.colorSpace(Magick::sRGBColorspace);
    if (stop())
        return ImgErr::Cancelled;
    r.img.classType(Magick::DirectClass);
    to8Bits(r.img); // we keep 8 bits a channel, whatever the file or the conversion gave
    if (stop())
        return ImgErr::Cancelled;
    if (r.bits <= 8 && r.img.matte())
        keyTransparency(r);
    if (r.bits != 32)
        r.img.matte(false);
    if (stop())
        return ImgErr::Cancelled;
    if (r.bits == 4 || r.bits == 8)
        r.grey = ImgOps::isGrey(ImgOps::toQ(r.img));
    return 0;
}

// The display copy is made by the load (on the worker for a large picture), so
// that the window's first paint does not convert the picture.
int displayCopy(LoadJob& j)
{
    if (j.display && !j.work->cancel)
        j.rec->cache = displayOf(*j.rec);
    return j.work->cancel ? int(ImgErr::Cancelled) : 0;
}

// The decoding steps of a probed load, as one job.
int decodeJob(LoadJob& j)
{
    return guarded([&j] {
        int code = readPicture(j);
        if (!code)
            code = conform(j);
        return code ? code : displayCopy(j);
    });
}
} // namespace

namespace {
// A file's bytes, read in pieces so that a stop ends the read at its next piece
// however slowly the disk gives them; none once stopped. A test may hold a
// piece here ("picture-fetch") as a slow disk does, or fail it as a broken one.
QByteArray readPieces(const QString& path, const std::atomic_bool& stop)
{
    QFile in(path);
    QByteArray all;
    if (!in.open(QIODevice::ReadOnly))
        return all;
    while (!stop) {
        if (FailStep::failed(QStringLiteral("picture-fetch")))
            return {};
        const QByteArray piece = in.read(ImgEngine::kReadPiece);
        if (piece.isEmpty())
            break;
        all += piece;
    }
    return stop ? QByteArray() : all;
}
} // namespace

void ImgEngine::CancelLoad()
{
    m_long->cancel = true;
    if (m_waitLoop)
        m_waitLoop->quit(); // the job may be given up
}

void ImgEngine::WaitForCancelled() { GivenUp::joinAll(); }

bool ImgEngine::Load()
{
    m_err = 0;
    const QString path = FileName;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(ImgErr::NotFound);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(ImgErr::CannotOpen);
    if (f.size() == 0)
        return fail(ImgErr::Damaged);
    // The job opens the file of its own: a load given up may still read it, and
    // stops at its next piece (a slow disk gives a piece in a fraction of a second).
    return loadFrom([path](const std::atomic_bool& stop) { return readPieces(path, stop); }, f.size(),
                    QFileInfo(path).suffix(), true);
}

bool ImgEngine::LoadData(const QByteArray& bytes, const QString& extHint)
{
    m_err = 0;
    if (bytes.isEmpty())
        return fail(ImgErr::NoImage);
    return loadFrom([bytes](const std::atomic_bool&) { return bytes; }, bytes.size(), extHint, false);
}

bool ImgEngine::loadFrom(Fetch fetch, qint64 size, const QString& extHint, bool slowFetch)
{
    m_err = 0;
    BeginLong();
    auto job = std::make_shared<LoadJob>();
    job->fetch = std::move(fetch);
    job->extHint = extHint;
    job->display = KeepDisplay;
    job->work = m_long;
    const auto letGo = [job] { return job->givenUp = true; };
    int code = 0;
    if (size < ThreadArea()) {
        // A small file is fetched and probed beside the window (a slow disk may
        // take seconds for it), with the wait display only when it is not quick;
        // a picture large when decoded is decoded on the worker.
        const auto probed = [job] { return guarded([&job] { return probe(*job); }); };
        code = slowFetch ? runLong(probed, ThreadArea(), true, letGo, kQuietReadMs) : probed();
        if (!code)
            code = runLong([job] { return decodeJob(*job); }, job->area, true, letGo);
    } else {
        // A large file is read, copied and probed on the worker too: at that size
        // each of these takes the window a second or more.
        code = runLong(
            [job] {
                const int probed = guarded([&job] { return probe(*job); });
                return probed ? probed : decodeJob(*job);
            },
            size, true, letGo);
    }
    if (code) {
        if (!job->givenUp) // a load given up frees its picture where it stops
            dispose(std::move(job->rec));
        EndLong();
        // A cancel is the user's own choice: no message, and nothing changed.
        m_err = code == ImgErr::Cancelled ? ImgErr::None : code;
        return false;
    }
    Comment = QString::fromStdString(job->comment);
    const int old = m_h;
    const int h = addRec(std::move(job->rec));
    if (old)
        Free(old);
    SetImage(h);
    EndLong();
    return true;
}

namespace {
// The bytes of a picture in a format (the file's whole content).
int encodeRec(const ImgEngine& eng, const Rec& r, int format, const std::string& magick, QByteArray& bytes)
{
    int code = 0;
    try {
        Magick::Image out = r.img;
        out.modifyImage();
        out.quiet(true);
        std::string coder = magick;
        const bool clearKey = r.keyed && (magick == "GIF" || magick == "PNG");
        if (r.keyed && !clearKey) // formats without transparency show white there, as the view does
            ImgOps::fromQ(out, rekeyed(ImgOps::toQ(out), r.key, qRgb(255, 255, 255)));
        prepareDepth(out, r.bits, r.grey, coder);
        if (eng.QuickExact && magick == "PNG") {
            // Quick compression, and a true-colour file stays true colour when read back.
            out.quality(11);
            if (r.bits >= 24)
                coder = r.bits == 32 ? "PNG32" : "PNG24";
        }
        out.resolutionUnits(Magick::PixelsPerInchResolution);
        out.density(Magick::Geometry(size_t(r.dpiX), size_t(r.dpiY)));
        if (r.dpiX == 0 || r.dpiY == 0) {
            MagickCore::Image* ci = out.image();
            ci->x_resolution = r.dpiX;
            ci->y_resolution = r.dpiY;
        }
        // The bitmap writer run-length encodes only 8-bit pictures.
        out.compressType((format == ImgFmt::BmpRle && r.bits == 8) ? Magick::RLECompression
                             : format == ImgFmt::TiffLzw           ? Magick::LZWCompression
                             : format == ImgFmt::Tiff || format == ImgFmt::BmpRaw || format == ImgFmt::BmpRle
                             ? Magick::NoCompression
                             : out.compressType());
        if (magick == "JPEG")
            out.quality(size_t(std::clamp(eng.JpegQuality, 1, 100)));
        if (magick == "JP2" || magick == "J2K")
            out.quality(eng.Jp2Lossless ? 100 : size_t(std::clamp(int(std::lround(eng.Jp2Rate * 100)), 1, 99)));
        out.interlaceType(format == ImgFmt::JpegProgressive                             ? Magick::PlaneInterlace
                              : (eng.Interlace && (magick == "GIF" || magick == "PNG")) ? Magick::LineInterlace
                                                                                        : Magick::NoInterlace);
        if (eng.Transparent && (magick == "GIF" || magick == "PNG"))
            out.transparent(Magick::ColorRGB(eng.TransparentColor.redF(), eng.TransparentColor.greenF(),
                                             eng.TransparentColor.blueF()));
        else if (clearKey)
            out.transparent(Magick::ColorRGB(qRed(r.key) / 255.0, qGreen(r.key) / 255.0, qBlue(r.key) / 255.0));
        if (!eng.Comment.isEmpty())
            out.comment(eng.Comment.toStdString());
        if (r.bits == 16 && magick.rfind("BMP", 0) == 0)
            bytes = bmp16(ImgOps::toQ(r.img), r.dpiX, r.dpiY);
        else {
            Magick::Blob blob;
            out.write(&blob, coder);
            bytes = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
        }
    } catch (const Magick::Exception& e) {
        code = errorOf(e, true);
    } catch (const std::exception&) {
        code = ImgErr::Memory;
    }
    return code;
}
} // namespace

bool ImgEngine::Save(int format, int h)
{
    m_err = 0;
    Rec* r = rec(h ? h : m_h);
    if (!r)
        return fail(ImgErr::NoImage);
    if (FileName.isEmpty())
        return fail(ImgErr::CannotCreate);
    std::string magick;
    switch (format) {
    case ImgFmt::BmpRaw:
    case ImgFmt::BmpRle:
        magick = r->bits == 32 ? "BMP" : "BMP3";
        break;
    case ImgFmt::Jpeg:
    case ImgFmt::JpegProgressive:
        magick = "JPEG";
        break;
    case ImgFmt::Gif:
        magick = "GIF";
        break;
    case ImgFmt::Tiff:
    case ImgFmt::TiffLzw:
        magick = "TIFF";
        break;
    case ImgFmt::Png:
        magick = "PNG";
        break;
    case ImgFmt::Pcx:
        magick = "PCX";
        break;
    case ImgFmt::Jp2:
        magick = "JP2";
        break;
    case ImgFmt::J2k:
        magick = "J2K";
        break;
    default:
        return fail(ImgErr::Unsupported); // FlashPix has no codec here
    }
    BeginLong();
    // The record is shared, not copied: the pixels stay as they are while a worker encodes.
    const Rec snapshot = *r;
    const QString path = FileName;
    const qint64 area = qint64(snapshot.img.columns()) * qint64(snapshot.img.rows());
    int code = runLong(
        [&]() -> int {
            QByteArray bytes; // made and released on the worker for a large picture
            const int c = encodeRec(*this, snapshot, format, magick, bytes);
            if (c)
                return c;
            // The old file stays whole until the new one is complete.
            const Codec::WriteResult w = Codec::writeFileChecked(path, bytes);
            return w == Codec::WriteResult::CannotCreate ? int(ImgErr::CannotCreate)
                : w == Codec::WriteResult::CannotWrite   ? int(ImgErr::CannotWrite)
                                                         : 0;
        },
        area, false);
    EndLong();
    if (code == ImgErr::Cancelled) {
        m_err = 0; // the user's own choice: no message, no file
        return false;
    }
    return code ? fail(code) : true;
}

bool ImgEngine::withCurrent(const std::function<bool(Magick::Image&, int&, bool&)>& op, bool conform)
{
    m_err = 0;
    const int h = m_h;
    const Rec* r = rec(h);
    if (!r)
        return fail(ImgErr::NoImage);
    // The work is done on a record of its own; the picture takes it only when
    // the work succeeded and was not cancelled.
    auto held = std::make_shared<Rec>(*r);
    Rec& next = *held;
    const bool display = KeepDisplay;
    bool ok = false;
    const qint64 area = qint64(next.img.columns()) * qint64(next.img.rows());
    const int code = runLong(
        [&]() -> int {
            const ImgOps::RowWatch rows(&m_long->cancel);
            try {
                Magick::Image& work = next.img;
                work.modifyImage();
                const QImage keyMask = next.keyed ? ImgOps::toQ(work) : QImage();
                int bits = next.bits;
                bool grey = next.grey;
                watch(work, true);
                ok = op(work, bits, grey);
                watch(work, false);
                if (!ok)
                    return 0;
                to8Bits(work); // what is shown is what an undo copy gives back
                if (next.keyed && bits > 8) {
                    // A deeper picture holds no transparent index: it shows white there, as before.
                    ImgOps::fromQ(work, rekeyed(ImgOps::toQ(work), next.key, qRgb(255, 255, 255)));
                    next.keyed = false;
                } else if (next.keyed && keyMask.size() == QSize(int(work.columns()), int(work.rows()))) {
                    // Transparent pixels stay transparent through an edit.
                    QImage q = ImgOps::toQ(work);
                    for (int y = 0; y < q.height(); ++y) {
                        const QRgb* m = reinterpret_cast<const QRgb*>(keyMask.constScanLine(y));
                        QRgb* line = reinterpret_cast<QRgb*>(q.scanLine(y));
                        for (int x = 0; x < q.width(); ++x)
                            if ((m[x] | 0xff000000u) == next.key)
                                line[x] = next.key;
                    }
                    ImgOps::fromQ(work, q);
                }
                next.bits = bits;
                next.grey = grey;
                if (conform)
                    normalise(next);
                // The display copy of the result is made here too, not by the window's next paint.
                next.cache = display && !ImgOps::cancelled() ? displayOf(next) : QImage();
            } catch (const Magick::Exception& e) {
                return errorOf(e, false);
            } catch (const std::exception&) {
                return ImgErr::Memory;
            }
            return 0;
        },
        area, false);
    Rec* cur = rec(h);
    if (code || !ok || !cur)
        dispose(std::move(held)); // the working copy goes, the picture stays as it was
    if (code == ImgErr::Cancelled) {
        m_err = 0; // the user's own choice: no message, the picture as it was
        return false;
    }
    if (code)
        return fail(code);
    if (!ok || !cur)
        return fail(m_err ? m_err : ImgErr::BadValue);
    auto old = std::make_shared<Rec>(std::move(*cur));
    *cur = std::move(next);
    dispose(std::move(old));
    InfoRefresh();
    touched();
    return true;
}

bool ImgEngine::edit(const QPolygon& p, const std::function<bool(Magick::Image&)>& op)
{
    const bool region = Mode == 2 && p.size() >= 3;
    return withCurrent([&](Magick::Image& im, int&, bool&) {
        const size_t w = im.columns(), h = im.rows();
        if (!region) // the working copy itself takes the effect
            return op(im) && im.columns() == w && im.rows() == h;
        Magick::Image eff = im;
        eff.modifyImage();
        if (!op(eff) || eff.columns() != w || eff.rows() != h)
            return false;
        QImage o = ImgOps::toQ(im);
        ImgOps::compose(o, ImgOps::toQ(eff), ImgOps::polygonMask(p, o.size()), Side == 1);
        ImgOps::fromQ(im, o);
        return true;
    });
}

namespace {
// Runs a pixel operation of ours on a Magick++ image.
bool onPixels(Magick::Image& im, const std::function<void(QImage&)>& fn)
{
    QImage q = ImgOps::toQ(im);
    if (ImgOps::cancelled())
        return false;
    fn(q);
    if (ImgOps::cancelled())
        return false; // a cancelled loop's half-made result is not copied back
    ImgOps::fromQ(im, q);
    return true;
}

// The area a centred or tiled effect works in: the polygon's box when only its
// inside changes, else the whole picture.
QRect areaOf(const QPolygon& p, const Magick::Image& im, int mode, int side)
{
    const QRect all(0, 0, int(im.columns()), int(im.rows()));
    return (mode == 2 && side == 1 && p.size() >= 3) ? p.boundingRect().intersected(all) : all;
}
} // namespace

// Each effect brings its values into the ranges its dialog offers: typed values
// are not bounded by the sliders, and none may divide by zero or run for minutes.
bool ImgEngine::NoiseRemove(const QPolygon& p, bool perChannel, int level)
{
    level = std::clamp(level, 0, 255);
    return edit(p, [&](Magick::Image& im) {
        Magick::Image med = im;
        med.medianFilter(3.0); // the window's width: 3 x 3
        const QImage m = ImgOps::toQ(med);
        return onPixels(im, [&](QImage& q) { ImgOps::denoise(q, m, perChannel, level); });
    });
}

bool ImgEngine::Blur(const QPolygon& p, int level)
{
    level = std::clamp(level, 0, 20);
    return edit(p, [&](Magick::Image& im) {
        if (level > 0)
            im.blur(0, level);
        return true;
    });
}

bool ImgEngine::Sharpen(const QPolygon& p, int level)
{
    level = std::clamp(level, 0, 100);
    return edit(p, [&](Magick::Image& im) {
        if (level > 0)
            im.unsharpmask(0, 1.0, level / 5.0, 0);
        return true;
    });
}

bool ImgEngine::SmoothEdges(const QPolygon& p)
{
    // Softens only where neighbours differ strongly: jagged edges, not flat areas.
    return edit(p, [&](Magick::Image& im) {
        Magick::Image soft = im;
        soft.blur(0, 0.7);
        Magick::Image edges = im;
        edges.edge(1);
        const QImage s = ImgOps::toQ(soft), e = ImgOps::toQ(edges);
        return onPixels(im, [&](QImage& q) {
            for (int y = 0; y < q.height() && !ImgOps::rowStop(); ++y)
                for (int x = 0; x < q.width(); ++x) {
                    const QRgb c = e.pixel(x, y);
                    if (qRed(c) + qGreen(c) + qBlue(c) > 96)
                        q.setPixel(x, y, s.pixel(x, y));
                }
        });
    });
}

bool ImgEngine::ToneCurve(const QPolygon& p, bool ycrcb, const QVector<int>& xs, const QVector<int>& ys, bool c0,
                          bool c1, bool c2)
{
    if (xs.isEmpty() || xs.size() != ys.size())
        return fail(ImgErr::BadValue);
    const QVector<int> lut = ImgOps::curveLut(xs, ys);
    return edit(p, [&](Magick::Image& im) {
        return onPixels(im, [&](QImage& q) { ImgOps::toneCurve(q, ycrcb, lut, c0, c1, c2); });
    });
}

bool ImgEngine::Emboss(const QPolygon& p, int mask, int edge, int brightness)
{
    edge = std::clamp(edge, 0, 5);
    brightness = std::clamp(brightness, 0, 255);
    return edit(p, [&](Magick::Image& im) {
        return onPixels(im, [&](QImage& q) { ImgOps::emboss(q, mask, edge, brightness); });
    });
}

bool ImgEngine::Mosaic(const QPolygon& p, int cellW, int cellH)
{
    if (cellW < 1 || cellH < 1)
        return fail(ImgErr::BadValue);
    const int mode = Mode, side = Side;
    return edit(p, [&](Magick::Image& im) {
        const QRect a = areaOf(p, im, mode, side);
        return onPixels(im, [&](QImage& q) { ImgOps::mosaic(q, cellW, cellH, a); });
    });
}

bool ImgEngine::Outline(const QPolygon& p, int plane, int matrix, int brightness)
{
    brightness = std::clamp(brightness, 0, 100);
    return edit(p, [&](Magick::Image& im) {
        return onPixels(im, [&](QImage& q) { ImgOps::outline(q, plane, matrix, brightness); });
    });
}

bool ImgEngine::Motion(const QPolygon& p, int mask, int length, int angle)
{
    length = std::clamp(length, 0, 255);
    return edit(p, [&](Magick::Image& im) {
        if (length <= 0)
            return true;
        if (mask == 1)
            im.rotationalBlur(std::clamp(length / 3.0, 0.5, 90.0));
        else if (mask == 2) {
            // Zoom blur: the average of the picture enlarged step by step about its centre.
            const QImage src = ImgOps::toQ(im);
            return onPixels(im, [&](QImage& q) {
                const int steps = std::clamp(length / 3, 2, 16);
                const double cx = q.width() / 2.0, cy = q.height() / 2.0;
                for (int y = 0; y < q.height() && !ImgOps::rowStop(); ++y)
                    for (int x = 0; x < q.width(); ++x) {
                        int r = 0, g = 0, b = 0;
                        for (int k = 0; k < steps; ++k) {
                            const double f = 1.0 - 0.004 * length * k / steps;
                            const int sx = std::clamp(int(cx + (x - cx) * f), 0, q.width() - 1);
                            const int sy = std::clamp(int(cy + (y - cy) * f), 0, q.height() - 1);
                            const QRgb c = src.pixel(sx, sy);
                            r += qRed(c);
                            g += qGreen(c);
                            b += qBlue(c);
                        }
                        q.setPixel(x, y, qRgba(r / steps, g / steps, b / steps, qAlpha(src.pixel(x, y))));
                    }
            });
        } else
            im.motionBlur(0, std::max(1.0, length / 3.0), angle);
        return true;
    });
}

bool ImgEngine::Wave(const QPolygon& p, int direction, int wavelength, int amplitude, double phase)
{
    wavelength = std::clamp(wavelength, 1, 500);
    amplitude = std::clamp(amplitude, -500, 500);
    return edit(p, [&](Magick::Image& im) {
        return onPixels(im, [&](QImage& q) { ImgOps::wave(q, direction, wavelength, amplitude, phase); });
    });
}

bool ImgEngine::Ripple(const QPolygon& p, double amplitude, double wavelength, double phase, bool reflect)
{
    wavelength = std::clamp(wavelength, 0.1, 20.0);
    amplitude = std::clamp(amplitude, -100.0, 100.0);
    const int mode = Mode, side = Side;
    return edit(p, [&](Magick::Image& im) {
        const QRect a = areaOf(p, im, mode, side);
        return onPixels(im, [&](QImage& q) { ImgOps::ripple(q, amplitude, wavelength, phase, reflect, a); });
    });
}

bool ImgEngine::Swirl(const QPolygon& p, double angle, double twist)
{
    angle = std::clamp(angle, -360.0, 360.0);
    twist = std::clamp(twist, 0.0, 1.0);
    return edit(p, [&](Magick::Image& im) {
        im.swirl(angle * twist);
        return true;
    });
}

bool ImgEngine::Lens(const QPolygon& p, double magnification, bool paintOutside)
{
    magnification = std::clamp(magnification, 0.1, 10.0);
    const int mode = Mode, side = Side;
    return edit(p, [&](Magick::Image& im) {
        const QRect a = areaOf(p, im, mode, side);
        return onPixels(im, [&](QImage& q) { ImgOps::lens(q, magnification, paintOutside, a); });
    });
}

bool ImgEngine::Canvas(const QPolygon& p, int direction, int depth)
{
    depth = std::clamp(depth, 0, 255);
    return edit(
        p, [&](Magick::Image& im) { return onPixels(im, [&](QImage& q) { ImgOps::canvas(q, direction, depth); }); });
}

bool ImgEngine::Invert(const QPolygon& p, bool r, bool g, bool b)
{
    return edit(p, [&](Magick::Image& im) { return onPixels(im, [&](QImage& q) { ImgOps::invert(q, r, g, b); }); });
}

bool ImgEngine::Saturation(const QPolygon& p, int amount)
{
    amount = std::clamp(amount, -100, 1000);
    return edit(p, [&](Magick::Image& im) {
        im.modulate(100.0, std::max(0.0, 100.0 + amount), 100.0);
        return true;
    });
}

bool ImgEngine::Brightness(const QPolygon& p, int r, int g, int b)
{
    r = std::clamp(r, -255, 255);
    g = std::clamp(g, -255, 255);
    b = std::clamp(b, -255, 255);
    return edit(p, [&](Magick::Image& im) { return onPixels(im, [&](QImage& q) { ImgOps::brightness(q, r, g, b); }); });
}

bool ImgEngine::Fill(const QPolygon& p, int r, int g, int b)
{
    return edit(p, [&](Magick::Image& im) { return onPixels(im, [&](QImage& q) { ImgOps::fill(q, r, g, b); }); });
}

bool ImgEngine::Rotate(int angle, bool mirror, bool flip, const QColor& bg, bool crop)
{
    return withCurrent([&](Magick::Image& im, int&, bool&) {
        const size_t w = im.columns(), h = im.rows();
        if (mirror)
            im.flop();
        if (flip)
            im.flip();
        if (angle % 36000 != 0) {
            im.backgroundColor(Magick::ColorRGB(bg.redF(), bg.greenF(), bg.blueF()));
            im.rotate(-angle / 100.0);
            im.page(Magick::Geometry(0, 0, 0, 0));
            if (crop) {
                const ssize_t x = (ssize_t(im.columns()) - ssize_t(w)) / 2, y = (ssize_t(im.rows()) - ssize_t(h)) / 2;
                im.crop(Magick::Geometry(w, h, x, y));
                im.page(Magick::Geometry(0, 0, 0, 0));
            }
        }
        return true;
    });
}

bool ImgEngine::ChangeDepth(int code, bool fixedPalette, bool dither, int threshold)
{
    static const QList<int> codes = {1, 4, 8, 16, 24, 32, 40, 80};
    if (!codes.contains(code))
        return fail(ImgErr::BadValue);
    BeginLong();
    const bool ok = withCurrent(
        [&](Magick::Image& im, int& bits, bool& grey) {
            grey = false;
            // Leaving the alpha channel: the colours hidden under transparent pixels
            // must not come to light, so the picture is laid onto white first.
            if (bits == 32 && code != 32)
                flattenOnWhite(im);
            if (code == 4 || code == 8) {
                const size_t n = size_t(1) << code;
                im.matte(false);
                if (fixedPalette) {
                    // The fixed palettes: the 16 VGA colours, or a 6x6x6 cube with 40 greys.
                    QImage pal(int(n), 1, QImage::Format_ARGB32);
                    static const QRgb vga[16] = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                                                 0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                                                 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
                    for (int i = 0; i < int(n); ++i) {
                        if (code == 4)
                            pal.setPixel(i, 0, vga[i]);
                        else if (i < 216)
                            pal.setPixel(i, 0, qRgb(i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51));
                        else {
                            const int g = 8 + (i - 216) * 6;
                            pal.setPixel(i, 0, qRgb(g, g, g));
                        }
                    }
                    Magick::Image map;
                    map.read(size_t(pal.width()), 1, "BGRA", Magick::CharPixel, pal.constBits());
                    im.map(map, dither);
                } else {
                    im.quantizeColors(n);
                    im.quantizeDither(dither);
                    im.quantizeColorSpace(Magick::sRGBColorspace);
                    im.quantize();
                }
                im.classType(Magick::DirectClass);
                const QImage q = ImgOps::toQ(im);
                ImgOps::fromQ(im, q); // exact 8-bit values, as a file gives them back
                bits = code;
                grey = ImgOps::isGrey(q);
                return true;
            }
            if (code == 24 || code == 32) {
                im.matte(code == 32);
                bits = code;
                return true;
            }
            QImage q = ImgOps::toQ(im);
            if (code == 1)
                ImgOps::toBlackWhite(q, dither, threshold);
            else if (code == 40 || code == 80)
                ImgOps::toGreyLevels(q, code == 40 ? 16 : 256, dither);
            else
                ImgOps::to555(q, dither);
            im.matte(false);
            ImgOps::fromQ(im, q);
            bits = code == 40 ? 4 : code == 80 ? 8 : code;
            grey = code == 40 || code == 80;
            return true;
        },
        false); // the conversion itself gives what the depth holds
    EndLong();
    return ok;
}

bool ImgEngine::Resize(int w, int h, bool smooth)
{
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || qint64(w) * h > kMaxArea)
        return fail(w < 1 || h < 1 ? ImgErr::BadValue : ImgErr::Memory);
    BeginLong();
    const bool ok = withCurrent([&](Magick::Image& im, int&, bool&) {
        Magick::Geometry g{size_t(w), size_t(h)};
        g.aspect(true);
        if (smooth)
            im.resize(g);
        else
            im.sample(g);
        return true;
    });
    EndLong();
    return ok;
}

bool ImgEngine::Crop(int left, int top, int right, int bottom)
{
    return withCurrent([&](Magick::Image& im, int&, bool&) {
        const QRect r = QRect(QPoint(left, top), QPoint(right, bottom))
                            .normalized()
                            .intersected(QRect(0, 0, int(im.columns()), int(im.rows())));
        if (r.isEmpty())
            return false;
        im.crop(Magick::Geometry(size_t(r.width()), size_t(r.height()), r.x(), r.y()));
        im.page(Magick::Geometry(0, 0, 0, 0));
        return true;
    });
}

bool ImgEngine::Paste(int src, int x, int y)
{
    const Rec* s = rec(src);
    if (!s)
        return fail(ImgErr::NoImage);
    const Magick::Image piece = s->img;
    return withCurrent([&](Magick::Image& im, int&, bool&) {
        const ssize_t cx = ssize_t(im.columns()) / 2 - 1, cy = ssize_t(im.rows()) / 2 - 1;
        im.composite(piece, cx - x, cy - y, Magick::CopyCompositeOp);
        return true;
    });
}

bool ImgEngine::Draw(int viewMode)
{
    if (!rec(m_h))
        return fail(ImgErr::NoImage);
    ViewMode = viewMode;
    emit changed();
    return true;
}

void ImgEngine::Refresh()
{
    if (!Figures.isEmpty()) {
        Figures.clear();
        emit figuresChanged();
    }
    emit changed();
}

void ImgEngine::ClearSelection() { SetSelection(0, 0, 0, 0); }

void ImgEngine::SetSelection(int l, int t, int r, int b)
{
    SelLeft = l;
    SelTop = t;
    SelRight = r;
    SelBottom = b;
    emit changed();
}

void ImgEngine::DrawLine(QPoint a, QPoint b)
{
    Figures.append(Figure{1, a, b, {}});
    emit figuresChanged();
    emit changed();
}

void ImgEngine::DrawRect(QPoint a, QPoint b)
{
    Figures.append(Figure{2, a, b, {}});
    emit figuresChanged();
    emit changed();
}

QColor ImgEngine::PixelColor(int x, int y) const
{
    const QImage q = ToQImage();
    return q.valid(x, y) ? QColor(q.pixel(x, y)) : QColor();
}

void ImgEngine::BeginLong() { emit longOp(true); }

void ImgEngine::EndLong() { emit longOp(false); }

QImage ImgEngine::RenderVector(const QString& path, const QSize& size, QSize* natural)
{
    Init();
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "svg" || ext == "svgz") {
        QSvgRenderer svg(path);
        if (!svg.isValid())
            return QImage();
        if (natural)
            *natural = svg.defaultSize();
        if (size.isEmpty())
            return QImage();
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        return img;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = f.readAll();
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image probe;
        probe.quiet(true);
        probe.magick(ext.toUpper().toStdString());
        probe.density(Magick::Geometry(96, 96));
        probe.ping(blob);
        const QSize nat(int(probe.columns()), int(probe.rows()));
        if (natural)
            *natural = nat;
        if (size.isEmpty() || nat.isEmpty())
            return QImage();
        // Drawn again at the density that gives the size asked for.
        Magick::Image im;
        im.quiet(true);
        im.magick(ext.toUpper().toStdString());
        im.density(Magick::Geometry(size_t(std::max(1.0, 96.0 * size.width() / nat.width())),
                                    size_t(std::max(1.0, 96.0 * size.height() / nat.height()))));
        im.backgroundColor(Magick::Color("white"));
        im.read(blob);
        Magick::Geometry g{size_t(size.width()), size_t(size.height())};
        g.aspect(true);
        im.resize(g);
        // Drawn over white: the metafile leaves its background clear.
        Magick::Image canvas(Magick::Geometry(im.columns(), im.rows()), Magick::Color("white"));
        canvas.composite(im, 0, 0, Magick::OverCompositeOp);
        canvas.matte(false);
        return ImgOps::toQ(canvas);
    } catch (const Magick::Exception&) {
        return QImage();
    }
}
