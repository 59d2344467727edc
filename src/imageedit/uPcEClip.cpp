// The editor's exchange with the clipboard: the picture or its selection copied
// out at 96 dpi, and a new picture made from what the clipboard offers (bitmaps
// directly, drawings through the vector picture viewer).
#include "imageedit/uPcE.h"
#include "imageedit/sbWmf.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgOps.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "core/shared/Usr.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace {
constexpr double kMetersPerInch = 0.0254;
const char* const kDrawing = "image/svg+xml";

bool offersPicture()
{
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    if (!md)
        return false;
    const QStringList formats = md->formats();
    return md->hasImage()
        || std::any_of(formats.begin(), formats.end(), [](const QString& f) { return f.startsWith("image/"); });
}

// The picture as the clipboard carries it: its transparency kept (the PNG that
// Qt offers holds it), and white under fully transparent pixels for programs
// that take an opaque format and drop the alpha channel.
QImage clipPicture(const QImage& src)
{
    if (ImgOps::isOpaque(src))
        return src.convertToFormat(QImage::Format_RGB32);
    QImage out = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = qRgba(255, 255, 255, 0);
    }
    return out;
}

// The clipboard's picture as encoded bytes (PNG first), so that the engine
// decodes it under its own budget instead of Qt's image reader and its limit.
QByteArray encodedPicture(const QMimeData* md, QString& ext)
{
    static const QStringList preferred = {"image/png",   "image/tiff", "image/bmp",
                                          "image/x-bmp", "image/jpeg", "image/gif"};
    const QStringList formats = md->formats();
    for (const QString& f : preferred)
        if (formats.contains(f)) {
            ext = f.section(QChar('/'), 1).remove("x-");
            return md->data(f);
        }
    return QByteArray();
}

} // namespace

bool uPcE::WaitClp(int msec)
{
    // The clipboard of the window system answers later: wait a bounded time,
    // letting events run, instead of spinning.
    QElapsedTimer t;
    t.start();
    // The end of a session stops the wait and runs once it has returned: it
    // takes away the window whose command goes on after the wait.
    const Prompt::Nested run({});
    while (!offersPicture()) {
        if (run.closed() || t.elapsed() >= msec)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool uPcE::CpyClp()
{
    m_ret = false;
    if (!hasImage())
        return false;
    int l, r, t, b;
    const bool sel = GetRng(l, r, t, b);
    const ImgHandle copy = ikImg2->WorkCopy(ikImg->Image());
    if (!copy)
        return false;
    if (sel && !(m_ret = ikImg2->Crop(l, t, r, b)))
        return false;
    ikImg2->SetDpi(96, 96);
    m_ret = ikImg2->ApplyDpi();
    QImage out = clipPicture(ikImg2->ToQImage());
    out.setDotsPerMeterX(qRound(96 / kMetersPerInch));
    out.setDotsPerMeterY(qRound(96 / kMetersPerInch));
    QGuiApplication::clipboard()->setImage(out);
    m_ret = WaitClp(2000);
    return m_ret;
}

bool uPcE::NewClp()
{
    WaitClp(2000);
    ClrRng();
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    QString ext;
    const QByteArray bytes = md ? encodedPicture(md, ext) : QByteArray();
    if (!bytes.isEmpty()) {
        if (!ikImg->LoadData(bytes, ext)) {
            ShowIkErr();
            return false;
        }
        ShowAcquired(96, 96);
        return hasImage();
    }
    QImage pic;
    if (md && md->hasImage())
        pic = qvariant_cast<QImage>(md->imageData());
    else if (md && md->hasFormat(kDrawing)) {
        if (!clipDrawing(md->data(kDrawing), pic))
            return false;
    }
    if (pic.isNull()) {
        Prompt::MsgBox(IkErrMsg(ImgErr::NoImage));
        return false;
    }
    const int dpm = qRound(96 / kMetersPerInch);
    pic.setDotsPerMeterX(dpm);
    pic.setDotsPerMeterY(dpm);
    TakeAcquired(pic, true);
    return hasImage();
}

// A drawing offered to the viewer at a third of the screen, centred on the main
// window; cancelling the viewer clears the editor.
bool uPcE::clipDrawing(const QByteArray& svg, QImage& pic)
{
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid() || renderer->defaultSize().isEmpty())
        return false;
    const double tx = Usr::TwipsPerPixelX(), ty = Usr::TwipsPerPixelY();
    double wd = renderer->defaultSize().width() * tx, hi = renderer->defaultSize().height() * ty;
    const QScreen* scr = QGuiApplication::primaryScreen();
    const QSize screen = scr ? scr->size() : QSize(1024, 768);
    const double ratio = std::max(wd * 3 / (screen.width() * tx), hi * 3 / (screen.height() * ty));
    if (ratio > 0) {
        wd /= ratio;
        hi /= ratio;
    }
    fotrel::sbWmf viewer(window());
    viewer.SetPicture(
        [renderer](const QSize& s) {
            QImage img(s, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            renderer->render(&p);
            return img;
        },
        renderer->defaultSize());
    QWidget* main = gFmWnd ? gFmWnd.data() : window();
    const QRect mg = main ? main->frameGeometry() : QRect();
    const int lf = int(mg.x() * tx + (mg.width() * tx - wd) / 2);
    const int tp = int(mg.y() * ty + (mg.height() * ty - hi) / 2);
    bool ok = false;
    viewer.Act(lf, tp, int(wd), int(hi), pic, ok);
    if (!ok) {
        ImgReset();
        pic = QImage();
    }
    return ok;
}
