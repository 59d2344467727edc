#pragma once
// The drawing toolbar, a small floating tool window beside the editor: tool 1
// selects, 2 draws a line, 3 a rectangle (a four-point figure that counts as a
// selection), 4 draws freehand, 5 stamps a bitmap with a key colour. And the pan
// window: an overview of the picture in which a click scrolls the view there.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class ImgEngine;
class ImgView;
class QButtonGroup;
class QMouseEvent;

class ImgToolBar : public QWidget {
    Q_OBJECT
public:
    ImgToolBar(ImgEngine* eng, ImgView* view, QWidget* parent = nullptr);
    ~ImgToolBar() override;
    int Tool() const { return m_tool; }
    void SelectTool(int tool);
    void SetStamp(const QString& bmpFile, const QColor& key);
    // Paints every figure into the picture's pixels and clears the figure layer.
    void BurnFigures();
    // Called before a tool changes the picture's pixels (the editor takes its undo copy).
    std::function<void()> beforeEdit;

signals:
    void toolChanged(int tool);
    void closed();

protected:
    void closeEvent(QCloseEvent*) override;

private:
    bool onMouse(QMouseEvent* e, const QPoint& p);
    QPointer<ImgEngine> m_e;
    QPointer<ImgView> m_view;
    QButtonGroup* m_group = nullptr;
    int m_tool = 0;
    bool m_drawing = false;
    QImage m_stamp;
    QColor m_key = Qt::blue;
};

class ImgPanWin : public QWidget {
    Q_OBJECT
public:
    ImgPanWin(ImgEngine* eng, ImgView* view, QWidget* parent = nullptr);

signals:
    void shown(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QRectF picRect() const;
    QPointer<ImgEngine> m_e;
    QPointer<ImgView> m_view;
};
