/*
 * Shows an engine's picture in a scrollable viewport and turns mouse and drop events into calls on
 * that engine. shownSize works out the picture's size for the view mode, imageRect places it, and
 * toImage and the painter's map convert between viewport and picture through that rectangle. The
 * engine's changed signal and each resize lead to sync, which refits the scroll bars and repaints.
 * A press starts a gesture that ends as a click, a drag or a tool's stroke, with its state kept in
 * the members until the release.
 */
#include "platform/image/ImgView.h"
#include "platform/image/ImgEngine.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

ImgView::ImgView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(false);
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

// The old engine is disconnected first, so setting the same engine twice does not connect it
// twice. KeepDisplay is true just while an engine is attached here. Null is allowed and leaves an
// empty view.
void ImgView::setEngine(ImgEngine* e)
{
    if (m_e) {
        disconnect(m_e, nullptr, this, nullptr);
        m_e->KeepDisplay = false;
    }
    m_e = e;
    if (m_e) {
        m_e->KeepDisplay = true;
        connect(m_e, &ImgEngine::changed, this, &ImgView::sync);
    }
    sync();
}

// The size is invalid when there is no picture, which makes imageRect empty and the scroll ranges
// 0. The empty check also keeps the divisions below from dividing by zero.
QSizeF ImgView::shownSize() const
{
    if (!m_e || !m_e->Image())
        return {};
    const QSizeF img(m_e->Width(), m_e->Height());
    const QSizeF vp = viewport()->size();
    if (img.isEmpty())
        return {};
    switch (m_e->ViewMode) {
    case 2:
        return vp;
    case 3:
        return QSizeF(img.width() * m_e->ZoomX, img.height() * m_e->ZoomY);
    case 4:
        // The height follows the width's scale: a 1000 x 2000 picture in a viewport 500 wide is
        // shown 1000 high.
        return QSizeF(vp.width(), img.height() * vp.width() / img.width());
    case 5:
        return QSizeF(img.width() * vp.height() / img.height(), vp.height());
    default:
        return img.scaled(vp, Qt::KeepAspectRatio);
    }
}

// Each axis is placed by itself: 600 shown in a viewport of 800 starts at 100, while 1200 scrolled
// by 150 starts at -150.
QRectF ImgView::imageRect() const
{
    const QSizeF s = shownSize();
    const QSizeF vp = viewport()->size();
    // Centred where it fits, scrolled where it does not.
    const double x = s.width() <= vp.width() ? (vp.width() - s.width()) / 2 : -horizontalScrollBar()->value();
    const double y = s.height() <= vp.height() ? (vp.height() - s.height()) / 2 : -verticalScrollBar()->value();
    return QRectF(QPointF(x, y), s);
}

QPoint ImgView::toImage(const QPoint& p) const
{
    const QRectF r = imageRect();
    if (!m_e || r.isEmpty())
        return {};
    const int x = int((p.x() - r.x()) * m_e->Width() / r.width());
    const int y = int((p.y() - r.y()) * m_e->Height() / r.height());
    // Points beside the picture land on its nearest edge pixel, so a drag may leave the picture
    // and still give valid coordinates.
    return QPoint(std::clamp(x, 0, std::max(0, m_e->Width() - 1)), std::clamp(y, 0, std::max(0, m_e->Height() - 1)));
}

void ImgView::sync()
{
    const QSizeF s = shownSize();
    const QSize vp = viewport()->size();
    // The range is the part that does not fit: 1200 shown in 800 scrolls from 0 to 400, and a
    // picture that fits gets 0.
    horizontalScrollBar()->setRange(0, std::max(0, int(s.width()) - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(s.height()) - vp.height()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
    updateCursor();
    viewport()->update();
}

void ImgView::updateCursor()
{
    if (!m_e)
        return;
    switch (m_e->Pointer) {
    case 13:
    case 14:
        viewport()->setCursor(Qt::WaitCursor);
        break;
    case 17:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    // The cursor picture is used if it loads; otherwise a hand shows whether dragging moves the
    // picture.
    case 15: {
        const QPixmap pm(m_e->CursorFile);
        if (!pm.isNull())
            viewport()->setCursor(QCursor(pm));
        else
            viewport()->setCursor(m_e->DragMove ? Qt::OpenHandCursor : Qt::PointingHandCursor);
        break;
    }
    default:
        viewport()->unsetCursor();
    }
}

void ImgView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    if (!m_e || !m_e->Image())
        return;
    const QRectF r = imageRect();
    // Smoothing is for shrinking only; enlarged pixels keep their hard edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, r.width() < m_e->Width());
    p.drawImage(r, m_e->ToQImage());
    const double sx = r.width() / std::max(1, m_e->Width()), sy = r.height() / std::max(1, m_e->Height());
    auto map = [&](QPoint ip) { return QPointF(r.x() + ip.x() * sx, r.y() + ip.y() * sy); };
    // Four zeros mean that nothing is selected.
    if (m_e->SelLeft > 0 || m_e->SelTop > 0 || m_e->SelRight > 0 || m_e->SelBottom > 0) {
        // Right and bottom are the last selected pixels, so 1 is added to reach their far edge: 10
        // to 19 is drawn from 10 to 20.
        const QRectF sel(map(QPoint(m_e->SelLeft, m_e->SelTop)), map(QPoint(m_e->SelRight + 1, m_e->SelBottom + 1)));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(sel);
        // Black dashes over a white line stay visible on dark and light pictures.
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(sel);
    }
    // The painter is not scaled, so the pen width counts in viewport pixels whatever the zoom.
    p.setPen(QPen(m_e->PenColor, m_e->PenWidth));
    for (const auto& f : m_e->Figures) {
        if (f.kind == 1)
            p.drawLine(map(f.a), map(f.b));
        else if (f.kind == 2)
            p.drawRect(QRectF(map(f.a), map(f.b)));
        else if (f.pts.size() > 1) {
            // The remaining kinds need at least two points; kind 4 is closed, the others stay
            // open.
            QPolygonF poly;
            for (const QPoint& pt : f.pts)
                poly << map(pt);
            if (f.kind == 4)
                p.drawPolygon(poly);
            else
                p.drawPolyline(poly);
        }
    }
}

void ImgView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    sync();
}

void ImgView::scrollContentsBy(int, int) { viewport()->update(); }

void ImgView::mousePressEvent(QMouseEvent* e)
{
    if (!m_e || !m_e->Image())
        return;
    m_press = e->position().toPoint();
    m_pressImg = toImage(m_press);
    // Scrolling is measured from this position and not from the last move, so no rounding adds up.
    m_scrollAtPress = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_dragging = false;
    // Every button but the right one counts as 1.
    m_button = e->button() == Qt::RightButton ? 2 : 1;
    // When the hook returns true, the moves and the release go to it too, so it must stay set
    // until the release.
    m_tooling = toolHook && toolHook(e, m_pressImg);
}

void ImgView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_e || !m_button)
        return;
    if (m_tooling) {
        toolHook(e, toImage(e->position().toPoint()));
        return;
    }
    const QPoint d = e->position().toPoint() - m_press;
    // A tremble remains a click: a move of (1, 1) has length 2 and is ignored, while (2, 1) starts
    // a drag. Once started, it stays a drag even if the pointer returns.
    if (!m_dragging && d.manhattanLength() < 3)
        return;
    m_dragging = true;
    if (m_e->DragMove) {
        // The picture follows the pointer: 40 to the right from scroll value 100 gives 60.
        horizontalScrollBar()->setValue(m_scrollAtPress.x() - d.x());
        verticalScrollBar()->setValue(m_scrollAtPress.y() - d.y());
    } else if (m_e->RectSelect && m_button == 1) {
        const QPoint q = toImage(e->position().toPoint());
        // Sorting the corners lets the drag run in any direction.
        m_e->SetSelection(std::min(q.x(), m_pressImg.x()), std::min(q.y(), m_pressImg.y()),
                          std::max(q.x(), m_pressImg.x()), std::max(q.y(), m_pressImg.y()));
    }
}

void ImgView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_e || !m_button)
        return;
    const int b = m_button;
    // Cleared before the hook and the engine are called, so the gesture is already over for
    // whatever they set off.
    m_button = 0;
    if (m_tooling) {
        // A drawing tool's stroke still reaches the control as a click.
        m_tooling = false;
        toolHook(e, toImage(e->position().toPoint()));
        m_e->emitClick(b, m_pressImg.x(), m_pressImg.y());
        return;
    }
    // A click is reported at the place of the press, and a drag reports none.
    if (!m_dragging)
        m_e->emitClick(b, m_pressImg.x(), m_pressImg.y());
}

void ImgView::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void ImgView::dropEvent(QDropEvent* e)
{
    const auto urls = e->mimeData()->urls();
    if (urls.isEmpty() || !m_e)
        return;
    // Only the first file counts. A URL that is not local gives an empty path and is ignored.
    const QString path = urls.first().toLocalFile();
    if (!path.isEmpty()) {
        e->acceptProposedAction();
        m_e->emitDrop(path);
    }
}
