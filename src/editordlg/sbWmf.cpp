// The picture sizing window and the pictures it can size: Windows metafiles
// drawn by ImageMagick at the wanted density, SVG drawings by QtSvg, other
// pictures by Qt's readers.
#include "editordlg/sbWmf.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/image/ImgEngine.h"

#include <Magick++.h>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <cmath>

namespace {
constexpr int kDpm96 = 3780;  // 96 dots per inch in dots per metre
constexpr double kWideExtra = 500, kHighExtra = 920;  // window around the picture, twips

bool isWmf(const QByteArray& b)
{
    if (b.startsWith(QByteArray("\xD7\xCD\xC6\x9A", 4)))
        return true;  // placeable metafile
    return b.size() >= 18 && (b.startsWith(QByteArray("\x01\x00\x09\x00", 4)) ||
                              b.startsWith(QByteArray("\x02\x00\x09\x00", 4)));
}

bool isSvg(const QByteArray& b)
{
    const QByteArray head = b.left(4096);
    return head.contains("<svg");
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

// A metafile drawn by ImageMagick (through libwmf) at the given density (whole
// dots per inch; the caller stretches the rest).
QImage wmfAt(const QByteArray& bytes, double dpiX, double dpiY)
{
    ImgEngine::Init();
    try {
        Magick::Image im;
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
}  // namespace

std::unique_ptr<SizedPicture> SizedPicture::FromBytes(const QByteArray& bytes)
{
    auto pic = std::unique_ptr<SizedPicture>(new SizedPicture);
    if (isWmf(bytes)) {
        const QImage natural = wmfAt(bytes, 96, 96);
        if (natural.isNull())
            return nullptr;
        pic->m_px = natural.size();
        pic->m_render = [bytes, natural](const QSize& px) {
            if (px == natural.size())
                return onWhite(natural, px);
            // Drawn again at the density that gives the wanted size, so lines stay sharp.
            return onWhite(wmfAt(bytes, 96.0 * px.width() / natural.width(), 96.0 * px.height() / natural.height()),
                           px);
        };
        return pic;
    }
    if (isSvg(bytes)) {
        auto svg = std::make_shared<QSvgRenderer>(bytes);
        if (!svg->isValid() || svg->defaultSize().isEmpty())
            return nullptr;
        pic->m_px = svg->defaultSize();
        pic->m_render = [svg](const QSize& px) {
            if (px.isEmpty())
                return QImage();
            QImage out(px, QImage::Format_RGB32);
            out.fill(Qt::white);
            {
                QPainter p(&out);
                svg->render(&p, QRectF(QPointF(), QSizeF(px)));
            }
            out.setDotsPerMeterX(kDpm96);
            out.setDotsPerMeterY(kDpm96);
            return out;
        };
        return pic;
    }
    const QImage raster = QImage::fromData(bytes);
    if (raster.isNull())
        return nullptr;
    pic->m_px = raster.size();
    pic->m_render = [raster](const QSize& px) { return onWhite(raster, px); };
    return pic;
}

std::unique_ptr<SizedPicture> SizedPicture::FromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    return FromBytes(f.readAll());
}

// ---- the window --------------------------------------------------------------------------

namespace {
// Image1: the picture stretched to the box.
class PicBox : public QWidget {
public:
    PicBox(const QImage& preview, QWidget* parent) : QWidget(parent), m_preview(preview) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_preview);
    }

private:
    QImage m_preview;
};
}  // namespace

double sbWmf::twipsPerPx()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

sbWmf::sbWmf(std::unique_ptr<SizedPicture> pic, const QString& sFp)
    : QDialog(gFmWnd), m_pic(std::move(pic)), m_out(sFp)
{
    setWindowTitle(QStringLiteral("ﾌｫｰﾑのｻｲｽﾞで画像ｻｲｽﾞを指定して下さい"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_img = new PicBox(m_pic->render(m_pic->naturalPx()), this);
    m_img->setObjectName(QStringLiteral("Image1"));
    m_cmRet[0] = new QPushButton(QStringLiteral("Ok(&O)"), this);
    m_cmRet[1] = new QPushButton(QStringLiteral("Cancel(&C)"), this);
    for (int i = 0; i < 2; ++i) {
        m_cmRet[i]->setObjectName(QStringLiteral("cmRet%1").arg(i));
        m_cmRet[i]->setAutoDefault(false);
        connect(m_cmRet[i], &QPushButton::clicked, this, [this, i] { cmRet_Click(i); });
    }
    m_cmRet[0]->setDefault(true);
}

void sbWmf::Act(const QString& sFw, const QString& sFp, qint32 nMaxWd, bool& bOk)
{
    run(SizedPicture::FromFile(sFw), sFp, nMaxWd, bOk);
}

void sbWmf::ActCp(const QString& sFp, qint32 nMaxWd, bool& bOk)
{
    const QMimeData* md = QApplication::clipboard()->mimeData();
    QByteArray bytes;
    if (md) {
        for (const char* kind : {"image/x-wmf", "image/wmf", "image/svg+xml"})
            if (md->hasFormat(QString::fromLatin1(kind))) {
                bytes = md->data(QString::fromLatin1(kind));
                break;
            }
    }
    run(SizedPicture::FromBytes(bytes), sFp, nMaxWd, bOk);
}

void sbWmf::run(std::unique_ptr<SizedPicture> pic, const QString& sFp, qint32 nMaxWd, bool& bOk)
{
    bOk = false;
    if (!pic)
        return;
    // The file of an earlier use must never pass for this use's answer.
    QFile::remove(sFp);
    sbWmf dlg(std::move(pic), sFp);
    dlg.SetPic(nMaxWd);
    Prompt::Exec(&dlg);
    bOk = dlg.m_ok;
}

// Initial size: the picture's own size on screen, no wider than nMaxWd, with
// the window centred on the mouse pointer and kept inside the main window.
void sbWmf::SetPic(qint32 nMaxWd)
{
    m_starting = true;
    const double tpp = twipsPerPx();
    double w = std::nearbyint(m_pic->naturalPx().width() * tpp);
    double h = std::nearbyint(m_pic->naturalPx().height() * tpp);
    if (w > nMaxWd && nMaxWd >= 1) {
        h = std::nearbyint(nMaxWd / w * h);
        w = nMaxWd;
    }
    const QPoint mouse = QCursor::pos();
    double left = std::nearbyint(mouse.x() * tpp - w / 2);
    double top = std::nearbyint(mouse.y() * tpp - h / 2);
    if (gFmWnd) {
        const QRect m = gFmWnd->frameGeometry();
        const double mRight = (m.x() + m.width()) * tpp, mBottom = (m.y() + m.height()) * tpp;
        if (left + w + kWideExtra > mRight)
            left = mRight - (w + kWideExtra);
        if (top + h + kHighExtra > mBottom)
            top = mBottom - (h + kHighExtra);
    }
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    m_winTw = QSize(int(w + kWideExtra), int(h + kHighExtra));
    m_picTw = QSize(int(w), int(h));
    move(int(std::lround(left / tpp)), int(std::lround(top / tpp)));
    resize(int(std::lround(m_winTw.width() / tpp)), int(std::lround(m_winTw.height() / tpp)));
    m_img->setGeometry(0, 0, int(std::lround(w / tpp)), int(std::lround(h / tpp)));
    SetCtrl(false);
}

void sbWmf::SetCtrl(bool bResize)
{
    const double tpp = twipsPerPx();
    if (bResize) {
        m_winTw = QSize(int(std::lround(width() * tpp)), int(std::lround(height() * tpp)));
        m_picTw = QSize(std::max(0, int(m_winTw.width() - kWideExtra)), std::max(0, int(m_winTw.height() - kHighExtra)));
        m_img->setGeometry(0, 0, int(std::lround(m_picTw.width() / tpp)), int(std::lround(m_picTw.height() / tpp)));
    }
    const QSize b = m_cmRet[0]->sizeHint();
    const int top = height() - int(std::lround(60 / tpp)) - b.height();
    m_cmRet[0]->setGeometry(width() - int(std::lround(320 / tpp)) - 2 * b.width(), top, b.width(), b.height());
    m_cmRet[1]->setGeometry(width() - int(std::lround(260 / tpp)) - b.width(), top, b.width(), b.height());
}

QSize sbWmf::PictureTw() const { return m_picTw; }
QSize sbWmf::WindowTw() const { return m_winTw; }

void sbWmf::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_starting = false;
    m_cmRet[0]->setFocus();
}

void sbWmf::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!m_starting)
        SetCtrl(true);
}

void sbWmf::cmRet_Click(int index)
{
    m_ok = index == 0;
    if (index == 0) {
        const double tpp = twipsPerPx();
        const QSize px(int(std::lround(m_picTw.width() / tpp)), int(std::lround(m_picTw.height() / tpp)));
        const QImage img = m_pic->render(px);
        if (img.isNull()) {
            // Nothing to draw (no size left, or the drawing failed): the window stays.
            m_ok = false;
            return;
        }
        m_ok = img.save(m_out);
    }
    if (m_ok)
        accept();
    else
        reject();
}
