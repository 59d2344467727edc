#pragma once
// The display of an image engine: paints the engine's current image in its view
// mode (1 scaled, 2 stretched, 3 actual size times the zoom, 4 fitted to the
// width, 5 fitted to the height), draws the selection and the figures, and turns
// mouse and drop actions into the engine's notifications.
#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>

class ImgEngine;

class ImgView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImgView(QWidget* parent = nullptr);
    void setEngine(ImgEngine* e);
    ImgEngine* engine() const { return m_e; }
    // Where the image lies in the viewport, and the mapping of points to pixels.
    QRectF imageRect() const;
    QPoint toImage(const QPoint& viewportPos) const;
    // Freehand and stamp tools hook in here: while set, presses go to the tool.
    std::function<bool(QMouseEvent*, const QPoint& imagePos)> toolHook;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void sync();
    void updateCursor();
    QSizeF shownSize() const;
    QPointer<ImgEngine> m_e;
    QPoint m_press; // viewport position of the press
    QPoint m_pressImg; // image position of the press
    QPoint m_scrollAtPress;
    bool m_dragging = false;
    bool m_tooling = false; // a drawing tool took the press
    int m_button = 0;
};
