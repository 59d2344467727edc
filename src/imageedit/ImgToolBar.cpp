/*
 * Turns mouse events on the view into figures or stamped pixels, and shows a scaled overview that
 * scrolls the view. The toolbar hooks into the view's toolHook; onMouse then acts by the tool
 * number, adding to the engine's Figures list or replacing the picture. Figures stay a separate
 * layer until BurnFigures paints them in. Both windows hold the engine and view through QPointer,
 * so each use tests for null in case those were destroyed first.
 */
#include "imageedit/ImgToolBar.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

ImgToolBar::ImgToolBar(ImgEngine* eng, ImgView* view, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_e(eng), m_view(view)
{
    setWindowTitle("ToolBar");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    m_group = new QButtonGroup(this);
    const QStringList names = {"選択", "直線", "四角", "ﾍﾟﾝ", "ｽﾀﾝﾌﾟ"};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setText(names[i]);
        b->setCheckable(true);
        b->setMinimumWidth(56);
        // The id is the tool number, position plus one, so 選択 is 1 and ｽﾀﾝﾌﾟ is 5.
        m_group->addButton(b, i + 1);
        lay->addWidget(b);
    }
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        SelectTool(id);
        emit toolChanged(id);
    });
    if (m_view)
        m_view->toolHook = [this](QMouseEvent* e, const QPoint& p) { return onMouse(e, p); };
}

// The hook captures this, so it must be taken off the view before the toolbar goes; otherwise the
// next mouse event would call into a dead object.
ImgToolBar::~ImgToolBar()
{
    if (m_view)
        m_view->toolHook = nullptr;
}

// Sets the tool from code as well as from a click. Checking a button here doesn't raise idClicked,
// so toolChanged is emitted for the user's clicks only.
void ImgToolBar::SelectTool(int tool)
{
    m_tool = tool;
    if (auto* b = m_group->button(tool))
        b->setChecked(true);
    else if (m_group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for a
        // moment. This serves numbers without a button, such as 0.
        m_group->setExclusive(false);
        m_group->checkedButton()->setChecked(false);
        m_group->setExclusive(true);
    }
    if (m_e)
        m_e->RectSelect = tool <= 1;
}

void ImgToolBar::SetStamp(const QString& bmpFile, const QColor& key)
{
    m_stamp = QImage(bmpFile);
    m_key = key;
}

void ImgToolBar::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    emit closed();
}

// Returns true when the event is used up. With tool 0 or 1, or with the toolbar hidden, the view
// keeps its normal mouse handling.
bool ImgToolBar::onMouse(QMouseEvent* e, const QPoint& p)
{
    if (!m_e || !isVisible() || m_tool <= 1)
        return false;
    auto& figs = m_e->Figures;
    const bool press = e->type() == QEvent::MouseButtonPress;
    const bool release = e->type() == QEvent::MouseButtonRelease;
    if (m_tool == 5) {
        if (press && !m_stamp.isNull()) {
            // Must run before the pixels are replaced, so that the undo copy holds the picture
            // without the stamp.
            if (beforeEdit)
                beforeEdit();
            // The stamp's key colour lets the picture show through.
            QImage pic = m_e->ToQImage();
            QImage st = m_stamp.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < st.height(); ++y)
                for (int x = 0; x < st.width(); ++x)
                    if ((st.pixel(x, y) & 0xffffff) == (m_key.rgb() & 0xffffff))
                        st.setPixel(x, y, 0);
            QPainter pt(&pic);
            // Centred on the pointer: a 32 x 20 stamp at (100, 50) has its corner at (84, 40).
            pt.drawImage(p - QPoint(st.width() / 2, st.height() / 2), st);
            pt.end();
            m_e->FromQImage(pic);
        }
        // Moves and releases are used up too, even when no stamp is loaded.
        return true;
    }
    if (press) {
        m_drawing = true;
        ImgEngine::Figure f;
        // Figure kinds differ from tool numbers: tool 2 makes kind 1, tool 3 kind 4 and tool 4
        // kind 3. BurnFigures and the drag branch below go by the kind.
        f.kind = m_tool == 2 ? 1 : m_tool == 3 ? 4 : 3;
        f.a = f.b = p;
        if (m_tool == 3)
            f.pts = {p, p, p, p};
        else if (m_tool == 4)
            f.pts = {p};
        if (m_tool == 3) // one rectangle at a time: it is the selection
            figs.erase(std::remove_if(figs.begin(), figs.end(), [](const auto& g) { return g.kind == 4; }), figs.end());
        figs.append(f);
    } else if (m_drawing && !figs.isEmpty()) {
        // The figure being drawn is the last one; the test for an empty list covers a layer
        // cleared in mid-drag.
        auto& f = figs.last();
        f.b = p;
        // Rebuilt from the fixed corner on each move: from (10, 10) to (50, 30) the points are
        // (10, 10), (50, 10), (50, 30), (10, 30).
        if (f.kind == 4)
            f.pts = {f.a, QPoint(p.x(), f.a.y()), p, QPoint(f.a.x(), p.y())};
        else if (f.kind == 3)
            f.pts.append(p);
    }
    if (release)
        m_drawing = false;
    emit m_e->figuresChanged();
    emit m_e->changed();
    // The release still reaches the control as a click, which records the undo copy.
    return !release;
}

// Draws on a copy and hands it back before the layer is cleared. beforeEdit is not called here, so
// a caller wanting an undo copy takes it first.
void ImgToolBar::BurnFigures()
{
    if (!m_e || m_e->Figures.isEmpty() || !m_e->Image())
        return;
    QImage pic = m_e->ToQImage();
    QPainter pt(&pic);
    pt.setPen(QPen(m_e->PenColor, m_e->PenWidth));
    for (const auto& f : m_e->Figures) {
        if (f.kind == 1)
            pt.drawLine(f.a, f.b);
        else if (f.kind == 2)
            pt.drawRect(QRect(f.a, f.b));
        else if (f.kind == 4)
            pt.drawPolygon(QPolygon(f.pts));
        else
            pt.drawPolyline(QPolygon(f.pts));
    }
    pt.end();
    m_e->FromQImage(pic);
    m_e->Figures.clear();
    emit m_e->figuresChanged();
}

// ---- pan window ----

ImgPanWin::ImgPanWin(ImgEngine* eng, ImgView* view, QWidget* parent) : QWidget(parent, Qt::Tool), m_e(eng), m_view(view)
{
    setWindowTitle("Pan");
    resize(200, 160);
    if (m_e)
        connect(m_e, &ImgEngine::changed, this, qOverload<>(&QWidget::update));
}

QRectF ImgPanWin::picRect() const
{
    if (!m_e || !m_e->Image())
        return {};
    // The picture fitted into the window and centred: 400 x 300 in a 200 x 160 window gives 200 x
    // 150 at (0, 5).
    const QSizeF s = QSizeF(m_e->Width(), m_e->Height()).scaled(size(), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

void ImgPanWin::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().dark());
    const QRectF r = picRect();
    if (r.isEmpty() || !m_view)
        return;
    p.drawImage(r, m_e->ToQImage());
    // The part the editor shows.
    const QRectF shown = m_view->imageRect();
    const QRectF vp(QPointF(0, 0), m_view->viewport()->size());
    const QRectF vis = vp.intersected(shown);
    if (shown.isEmpty())
        return;
    // Scales from view to overview. With the image 800 wide starting at -100 and r 200 wide, fx is
    // 0.25 and the frame starts 25 pixels inside r.
    const double fx = r.width() / shown.width(), fy = r.height() / shown.height();
    p.setPen(QPen(Qt::red, 1));
    p.drawRect(QRectF(r.x() + (vis.x() - shown.x()) * fx, r.y() + (vis.y() - shown.y()) * fy, vis.width() * fx,
                      vis.height() * fy));
}

void ImgPanWin::mousePressEvent(QMouseEvent* e)
{
    const QRectF r = picRect();
    if (r.isEmpty() || !m_view)
        return;
    const QRectF shown = m_view->imageRect();
    const double fx = shown.width() / r.width(), fy = shown.height() / r.height();
    const QPointF at = (e->position() - r.topLeft());
    // Puts the clicked point in the middle of the viewport: 50 pixels into a 200-wide overview of
    // an 800-wide image is 200, less half of a 300-wide viewport gives 50. The scroll bar clamps
    // values beyond its range.
    m_view->horizontalScrollBar()->setValue(int(at.x() * fx - m_view->viewport()->width() / 2.0));
    m_view->verticalScrollBar()->setValue(int(at.y() * fy - m_view->viewport()->height() / 2.0));
    update();
}

void ImgPanWin::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    emit shown(true);
}

void ImgPanWin::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    emit shown(false);
}
