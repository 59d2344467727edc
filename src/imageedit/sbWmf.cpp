/*
 * Lets the user choose the pixel size of a vector drawing by resizing the dialog, then renders it
 * at that size. Load or SetPicture supplies a render function first; Act places the window, runs
 * it and returns the image. The window size is the only record of the choice: PictureSize takes
 * the frame allowance off it, for the preview and the final image alike.
 */
#include "imageedit/sbWmf.h"
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgVector.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"

#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenuBar>

namespace {
// Room for the frame, caption and menu around the picture, in twips.
constexpr int kFrameW = 500, kFrameH = 800;
// Twips depend on the screen's resolution, so the allowance is converted at each use; at 15 twips
// per pixel, 500 becomes 33, the fraction dropped.
int pxX(int twips) { return int(twips / Usr::TwipsPerPixelX()); }
int pxY(int twips) { return int(twips / Usr::TwipsPerPixelY()); }
} // namespace

namespace fotrel {

sbWmf::sbWmf(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("ﾍﾞｸﾀ⇒変換　ｻｲｽﾞを指定して下さい");
    auto* bar = new QMenuBar(this);
    bar->addAction("Ok(&O)", this, &QDialog::accept);
    bar->addAction("Cancel(&C)", this, &QDialog::reject);
    Image1 = new QLabel(this);
    Image1->setScaledContents(true);
    Image1->move(0, bar->sizeHint().height());
    // The picture never shrinks below a few pixels, so OK always gives one.
    setMinimumSize(pxX(kFrameW) + 8, pxY(kFrameH) + 8);
}

bool sbWmf::Load(const QString& path)
{
    ImgVector::Fault fault = ImgVector::Fault::None;
    std::shared_ptr<ImgVector> pic = ImgVector::FromFile(path, &fault);
    if (!pic) {
        Prompt::MsgBox(fault == ImgVector::Fault::NoDraw ? ImgVector::NoDrawText() : uPcE::IkErrMsg(ImgErr::BadFile));
        return false;
    }
    // The lambda's copy of the shared pointer keeps the drawing alive after Load returns, as long
    // as m_render holds it.
    SetPicture([pic](const QSize& s) { return pic->Render(s); }, pic->NaturalPx());
    return true;
}

void sbWmf::SetPicture(std::function<QImage(const QSize&)> render, const QSize& natural)
{
    m_render = std::move(render);
    m_natural = natural;
}

QSize sbWmf::PictureSize() const
{
    return QSize(std::max(1, width() - pxX(kFrameW)), std::max(1, height() - pxY(kFrameH)));
}

void sbWmf::preview()
{
    if (!m_ready || !m_render)
        return;
    const QSize s = PictureSize();
    Image1->resize(s);
    Image1->setPixmap(QPixmap::fromImage(m_render(s)));
}

void sbWmf::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    preview();
}

QRect sbWmf::FitWorkArea(const QRect& want) const
{
    // A drawing larger than the screen is scaled into the work area, keeping its
    // shape; the window then lies wholly inside the work area.
    const QScreen* scr = QGuiApplication::screenAt(want.center());
    if (!scr)
        scr = QGuiApplication::primaryScreen();
    if (!scr)
        return want;
    const QRect area = scr->availableGeometry();
    const int fw = pxX(kFrameW), fh = pxY(kFrameH);
    QSize pic(std::max(1, want.width() - fw), std::max(1, want.height() - fh));
    const QSize room(std::max(1, area.width() - fw), std::max(1, area.height() - fh));
    // With an allowance of 33 x 53 and a work area of 1033 x 853, the room is 1000 x 800: a 2000 x
    // 1000 drawing becomes 1000 x 500 and the window 1033 x 553.
    if (pic.width() > room.width() || pic.height() > room.height())
        pic = pic.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QRect r(want.topLeft(), pic + QSize(fw, fh));
    // QRect's right() is one less than left plus width, hence the + 1. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
    r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
    return r;
}

void sbWmf::Act(int nLf, int nTp, int nWd, int nHi, QImage& xPc, bool& bOk)
{
    // Holds back the preview while the window is being placed, so a resize event arriving
    // meanwhile renders nothing.
    m_ready = false;
    const QRect r = FitWorkArea(QRect(pxX(nLf), pxY(nTp), pxX(nWd + kFrameW), pxY(nHi + kFrameH)));
    move(r.topLeft());
    resize(r.size());
    m_ready = true;
    preview();
    // Accepting without a render function still gives false, and xPc is then left as it was.
    bOk = Prompt::Exec(this) == QDialog::Accepted && m_render;
    if (bOk)
        xPc = m_render(PictureSize());
}

} // namespace fotrel
