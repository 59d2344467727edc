#include "platform/image/ImgVector.h"
#include "platform/image/ImgEngine.h"
#include "platform/base/PromptRun.h"

#include <Magick++.h>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>

namespace {
constexpr int kDpm96 = 3780; // 96 dots per inch in dots per metre

enum class Kind { Wmf, Emf, Dxf, Svg, Raster };

Kind kindOf(const QByteArray& b)
{
    // placeable metafile, or a plain one in memory or on disk
    if (b.startsWith(QByteArray("\xD7\xCD\xC6\x9A", 4))
        || (b.size() >= 18
            && (b.startsWith(QByteArray("\x01\x00\x09\x00", 4)) || b.startsWith(QByteArray("\x02\x00\x09\x00", 4)))))
        return Kind::Wmf;
    // the header record (type 1) carries the signature " EMF" at byte 40
    if (b.size() >= 88 && b.startsWith(QByteArray("\x01\x00\x00\x00", 4)) && b.mid(40, 4) == QByteArray(" EMF"))
        return Kind::Emf;
    const QByteArray head = b.left(4096);
    if (head.contains("<svg"))
        return Kind::Svg;
    static const QRegularExpression dxf(
        QStringLiteral("^(\\s*999\\s*\\r?\\n[^\\n]*\\n)*\\s*0\\s*\\r?\\n\\s*SECTION\\b"));
    if (dxf.match(QString::fromLatin1(head)).hasMatch())
        return Kind::Dxf;
    return Kind::Raster;
}

// The picture on white, stretched to px, at 96 dpi.
QImage onWhite(const QImage& img, const QSize& px)
{
    if (img.isNull() || px.isEmpty())
        return {};
    QImage out(px, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(), px), img);
    }
    out.setDotsPerMeterX(kDpm96);
    out.setDotsPerMeterY(kDpm96);
    return out;
}

// A metafile drawn by ImageMagick at the given density (whole dots per inch;
// the caller stretches the rest).
QImage wmfAt(const QByteArray& bytes, double dpiX, double dpiY)
{
    ImgEngine::Init();
    try {
        Magick::Image im;
        im.quiet(true);
        im.density(Magick::Geometry(size_t(std::max(1L, std::lround(dpiX))), size_t(std::max(1L, std::lround(dpiY)))));
        im.magick("WMF");
        im.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        Magick::Blob png;
        im.magick("PNG");
        im.write(&png);
        return QImage::fromData(static_cast<const uchar*>(png.data()), int(png.length()), "PNG");
    } catch (const Magick::Exception&) {
        return {};
    }
}

// LibreOffice with its Draw module, or empty when it is not installed.
QString drawProgram()
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        return {};
    const QString dir = QFileInfo(QFileInfo(office).canonicalFilePath()).path();
    return QFileInfo::exists(dir + QStringLiteral("/libsdlo.so")) ? office : QString();
}

// The drawing turned into SVG by LibreOffice Draw inside tmp; empty bytes when
// the conversion gave nothing.
QByteArray throughDraw(const QString& office, const QByteArray& bytes, const QString& ext, const QTemporaryDir& tmp)
{
    const QString in = tmp.filePath(QStringLiteral("picture.") + ext);
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    f.close();
    QProcess p;
    p.start(
        office,
        {QStringLiteral("--headless"),
         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(tmp.filePath(QStringLiteral("lo"))).toString(),
         QStringLiteral("--convert-to"), QStringLiteral("svg"), QStringLiteral("--outdir"), tmp.path(), in});
    // A first start of LibreOffice on a busy machine takes minutes; only a hang ends here.
    if (!Prompt::WaitFor(p, 600000)) {
        // A hang, or the end of the session: the conversion is given up.
        p.kill();
        Prompt::WaitFor(p, 5000);
        return {};
    }
    // LibreOffice ends well even when it could not read the file: the output tells.
    QFile svg(tmp.filePath(QStringLiteral("picture.svg")));
    return svg.open(QIODevice::ReadOnly) ? svg.readAll() : QByteArray();
}

bool setSvg(const QByteArray& bytes, QSize& px, std::function<QImage(const QSize&)>& render)
{
    auto svg = std::make_shared<QSvgRenderer>(bytes);
    if (!svg->isValid() || svg->defaultSize().isEmpty())
        return false;
    px = svg->defaultSize();
    render = [svg](const QSize& size) {
        if (size.isEmpty())
            return QImage();
        QImage out(size, QImage::Format_RGB32);
        out.fill(Qt::white);
        {
            QPainter p(&out);
            svg->render(&p, QRectF(QPointF(), QSizeF(size)));
        }
        out.setDotsPerMeterX(kDpm96);
        out.setDotsPerMeterY(kDpm96);
        return out;
    };
    return true;
}
} // namespace

ImgVector::~ImgVector() = default;

QString ImgVector::NoDrawText()
{
    return QStringLiteral("LibreOffice Draw が見つからないため､この図形ファイルを開けません");
}

std::unique_ptr<ImgVector> ImgVector::FromFile(const QString& path, Fault* fault)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (fault)
            *fault = Fault::Unreadable;
        return nullptr;
    }
    return FromBytes(f.readAll(), fault);
}

std::unique_ptr<ImgVector> ImgVector::FromBytes(const QByteArray& bytes, Fault* fault)
{
    auto pic = std::unique_ptr<ImgVector>(new ImgVector);
    Fault why = Fault::Unreadable;
    bool ok = false;
    switch (const Kind kind = kindOf(bytes)) {
    case Kind::Wmf: {
        const QImage natural = wmfAt(bytes, 96, 96);
        ok = !natural.isNull();
        pic->m_px = natural.size();
        pic->m_render = [bytes, natural](const QSize& px) {
            if (px == natural.size())
                return onWhite(natural, px);
            // Drawn again at the density that gives the wanted size, so lines stay sharp.
            return onWhite(wmfAt(bytes, 96.0 * px.width() / natural.width(), 96.0 * px.height() / natural.height()),
                           px);
        };
        break;
    }
    case Kind::Emf:
    case Kind::Dxf: {
        const QString office = drawProgram();
        if (office.isEmpty()) {
            why = Fault::NoDraw;
            break;
        }
        pic->m_tmp = std::make_unique<QTemporaryDir>();
        const QByteArray svg =
            throughDraw(office, bytes, kind == Kind::Emf ? QStringLiteral("emf") : QStringLiteral("dxf"), *pic->m_tmp);
        ok = setSvg(svg, pic->m_px, pic->m_render);
        break;
    }
    case Kind::Svg:
        ok = setSvg(bytes, pic->m_px, pic->m_render);
        break;
    case Kind::Raster: {
        const QImage raster = QImage::fromData(bytes);
        ok = !raster.isNull();
        pic->m_px = raster.size();
        pic->m_render = [raster](const QSize& px) { return onWhite(raster, px); };
        break;
    }
    }
    ok = ok && !pic->m_px.isEmpty();
    if (fault)
        *fault = ok ? Fault::None : why;
    return ok ? std::move(pic) : nullptr;
}
