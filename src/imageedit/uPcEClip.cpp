// The editor's exchange with the clipboard: the picture or its selection copied
// out at 96 dpi, and a new picture made from what the clipboard offers (bitmaps
// directly, drawings through the vector picture viewer).
#include "imageedit/uPcE.h"
#include "imageedit/sbWmf.h"
#include "platform/image/ImgEngine.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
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
    return md && (md->hasImage() || md->hasFormat(kDrawing));
}
}

bool uPcE::WaitClp(int msec)
{
    // The clipboard of the window system answers later: wait a bounded time,
    // letting events run, instead of spinning.
    QElapsedTimer t;
    t.start();
    while (!offersPicture()) {
        if (t.elapsed() >= msec)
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
    QImage out = ikImg2->ToQImage().convertToFormat(QImage::Format_RGB32);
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
    TakeAcquired(pic);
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
