// The picture sizing window: the picture shown stretched to the size the user
// gives the window, drawn at exactly that size on OK.
#include "editordlg/sbWmf.h"

#include "core/shared/Globals.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/image/ImgVector.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kWideExtra = 500, kHighExtra = 920; // window around the picture, twips

// A picture that cannot be read ends the command; only a missing LibreOffice
// Draw, which an enhanced metafile needs, is worth telling the user.
void tellWhy(ImgVector::Fault fault)
{
    if (fault == ImgVector::Fault::NoDraw)
        Prompt::MsgBox(ImgVector::NoDrawText());
}
} // namespace

bool sbWmf::SaveBitmap(const QImage& img, const QString& sFp)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (img.save(&buf, "BMP") && Codec::writeFileAtomic(sFp, bytes))
        return true;
    Prompt::MsgBox(QStringLiteral("ﾌｧｲﾙ: %1 に書き込めません｡").arg(sFp), Prompt::Exclamation);
    return false;
}

// ---- the window --------------------------------------------------------------------------

namespace {
// Image1: the picture stretched to the box.
class PicBox : public QWidget {
public:
    PicBox(const QImage& preview, QWidget* parent) : QWidget(parent), m_preview(preview) { }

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
} // namespace

// The free part of the screen under the pointer (of the first screen when none).
QRect sbWmf::screenArea(const QPoint& at)
{
    const QScreen* s = QGuiApplication::screenAt(at);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// What the window manager adds around a window (title bar, borders), known only
// once a window shows: taken from the main window, or a usual size.
QSize sbWmf::frameAllowance()
{
    if (gFmWnd && gFmWnd->isVisible()) {
        const QSize f = gFmWnd->frameGeometry().size() - gFmWnd->size();
        if (f.width() > 0 || f.height() > 0)
            return f;
    }
    return {16, 48};
}

double sbWmf::twipsPerPx()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

sbWmf::sbWmf(std::unique_ptr<ImgVector> pic, const QString& sFp) : QDialog(gFmWnd), m_pic(std::move(pic)), m_out(sFp)
{
    setWindowTitle(QStringLiteral("ﾌｫｰﾑのｻｲｽﾞで画像ｻｲｽﾞを指定して下さい"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_img = new PicBox(m_pic->Render(m_pic->NaturalPx()), this);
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

sbWmf::~sbWmf() = default;

void sbWmf::Act(const QString& sFw, const QString& sFp, qint32 nMaxWd, bool& bOk)
{
    ImgVector::Fault fault = ImgVector::Fault::None;
    auto pic = ImgVector::FromFile(sFw, &fault);
    tellWhy(fault);
    run(std::move(pic), sFp, nMaxWd, bOk);
}

void sbWmf::ActCp(const QString& sFp, qint32 nMaxWd, bool& bOk)
{
    const QMimeData* md = QApplication::clipboard()->mimeData();
    QByteArray bytes;
    if (md) {
        for (const char* kind : {"image/x-emf", "image/emf", "image/x-wmf", "image/wmf", "image/svg+xml"})
            if (md->hasFormat(QString::fromLatin1(kind))) {
                bytes = md->data(QString::fromLatin1(kind));
                break;
            }
    }
    ImgVector::Fault fault = ImgVector::Fault::None;
    auto pic = ImgVector::FromBytes(bytes, &fault);
    tellWhy(fault);
    run(std::move(pic), sFp, nMaxWd, bOk);
}

void sbWmf::run(std::unique_ptr<ImgVector> pic, const QString& sFp, qint32 nMaxWd, bool& bOk)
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
    double w = std::nearbyint(m_pic->NaturalPx().width() * tpp);
    double h = std::nearbyint(m_pic->NaturalPx().height() * tpp);
    if (w > nMaxWd && nMaxWd >= 1) {
        h = std::nearbyint(nMaxWd / w * h);
        w = nMaxWd;
    }
    // The window opens within the screen: a larger picture starts smaller, its
    // proportions kept.
    const QPoint mouse = QCursor::pos();
    const QRect area = screenArea(mouse);
    const QSize frame = frameAllowance();
    const double fit = std::min({1.0, ((area.width() - frame.width()) * tpp - kWideExtra) / w,
                                 ((area.height() - frame.height()) * tpp - kHighExtra) / h});
    if (fit > 0 && fit < 1) {
        w = std::nearbyint(w * fit);
        h = std::nearbyint(h * fit);
    }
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
    left = std::max(std::min(left, (area.right() + 1 - frame.width()) * tpp - (w + kWideExtra)), area.left() * tpp);
    top = std::max(std::min(top, (area.bottom() + 1 - frame.height()) * tpp - (h + kHighExtra)), area.top() * tpp);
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
        m_picTw =
            QSize(std::max(0, int(m_winTw.width() - kWideExtra)), std::max(0, int(m_winTw.height() - kHighExtra)));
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
        const QImage img = m_pic->Render(px);
        if (img.isNull()) {
            // Nothing to draw (no size left, or the drawing failed): the window stays.
            m_ok = false;
            return;
        }
        // A bitmap that could not be written is told; the window stays.
        m_ok = SaveBitmap(img, m_out);
        if (!m_ok)
            return;
    }
    if (m_ok)
        accept();
    else
        reject();
}
