/*
 * Setters store a band's state, then call relayout(), which runs place() with apply on to position
 * the children and emits heightChanged() when the resulting height differs from the last one.
 * heightFor() and sizeHint() run the same place() with apply off, so measuring and real layout
 * cannot disagree and measuring moves nothing. Bands are numbered from 1 outside and stored from
 * 0, so valid() has to pass before an index is formed.
 */
#include "platform/ui/CoolBar.h"

#include <QResizeEvent>
#include <algorithm>

namespace pui {

namespace {
constexpr int kTwPerPx = 15;
constexpr int kGap = 2;
} // namespace

CoolBar::CoolBar(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void CoolBar::setBandChild(int k, QWidget* w)
{
    if (!valid(k))
        return;
    // The old holder is cleared before the new band is filled; in the other order this loop would
    // also wipe the band just set.
    for (Band& b : m_band)
        if (b.child == w)
            b.child = nullptr;
    m_band[size_t(k - 1)].child = w;
    if (w && w->parentWidget() != this)
        w->setParent(this);
    relayout();
}

QWidget* CoolBar::bandChild(int k) const { return valid(k) ? m_band[size_t(k - 1)].child : nullptr; }

void CoolBar::setBandVisible(int k, bool on)
{
    if (valid(k)) {
        m_band[size_t(k - 1)].visible = on;
        relayout();
    }
}

bool CoolBar::bandVisible(int k) const { return valid(k) && m_band[size_t(k - 1)].visible; }

void CoolBar::setBandWidth(int k, int twips)
{
    if (valid(k)) {
        m_band[size_t(k - 1)].widthTw = std::max(0, twips);
        relayout();
    }
}

int CoolBar::bandWidth(int k) const { return valid(k) ? m_band[size_t(k - 1)].widthTw : 0; }

void CoolBar::setBandNewRow(int k, bool on)
{
    if (valid(k)) {
        m_band[size_t(k - 1)].newRow = on;
        relayout();
    }
}

bool CoolBar::bandNewRow(int k) const { return valid(k) && m_band[size_t(k - 1)].newRow; }

// Lays the visible bands out in rows; returns the height used.
int CoolBar::place(int width, bool apply) const
{
    struct Cell {
        QWidget* w;
        int want;
    };
    QList<QList<Cell>> rows;
    for (const Band& b : m_band) {
        if (!b.child)
            continue;
        if (!b.visible) {
            if (apply)
                b.child->hide();
            continue;
        }
        // The default 1500 twips gives 1500 / 15 = 100 pixels, unless the child's minimum width is
        // larger.
        const int want = std::max(b.widthTw / kTwPerPx, b.child->minimumSizeHint().width());
        // A band that does not fit beside the ones before goes down a row.
        int used = 0;
        if (!rows.isEmpty())
            for (const Cell& c : rows.last())
                used += c.want + kGap;
        // With a width of 210 and three 100-pixel bands, the second fits (102 + 100 = 202), but
        // the third wraps (204 + 100 = 304).
        if (rows.isEmpty() || b.newRow || (used > 0 && used + want > width))
            rows.append(QList<Cell>());
        rows.last().append({b.child, want});
    }
    int y = 0;
    for (const auto& row : rows) {
        int h = 0;
        for (const Cell& c : row)
            h = std::max(h, c.w->sizeHint().height());
        int x = 0;
        for (int i = 0; i < row.size(); ++i) {
            const bool last = i == row.size() - 1;
            const int w = last ? std::max(0, width - x) : row[i].want;
            if (apply) {
                row[i].w->setGeometry(x, y, w, h);
                row[i].w->show();
            }
            x += w + kGap;
        }
        y += h + kGap;
    }
    return y;
}

int CoolBar::heightFor(int width) const { return place(width, false); }

// Before the widget has a width, 400 pixels is assumed. With no band to show the height would be
// 0, hence the floor of 1.
QSize CoolBar::sizeHint() const { return QSize(400, std::max(1, heightFor(width() > 0 ? width() : 400))); }

void CoolBar::relayout()
{
    const int h = place(width(), true);
    // m_lastHeight starts at -1, which no layout returns, so the first pass emits. Later passes
    // stay silent while the height is unchanged, so an owner that resizes the bar in its slot does
    // not start an endless exchange.
    if (h != m_lastHeight) {
        m_lastHeight = h;
        emit heightChanged();
    }
}

void CoolBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    relayout();
}

} // namespace pui
