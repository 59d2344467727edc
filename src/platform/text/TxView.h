#pragma once
// TxView: the on-screen view of a TxEngine's document, a QTextEdit over the
// engine's own document and cursor. The editor control hosts it and listens to
// its notifications; the engine stays the one place that holds the document.
//
// Notifications the editor needs of the engine's window:
//   keyDown(key, shift): before a key reaches the text; key is a Windows key code
//     for Enter 13, Delete 46, arrows 37-40 (other keys their Qt code); a handler
//     that sets key to 0 swallows it. shift: 1 Shift, 2 Ctrl, 4 Alt, summed.
//   keyUp(key, shift), textClicked(), doubleClicked(), fieldClicked(id),
//   fieldHover(id), objectClicked(id), mouseDown/mouseMove/mouseUp(button,
//   shift, x, y) with x and y in twips of the document at 100 %.
#include "platform/text/TxEngine.h"

#include <QHash>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <functional>

namespace ptext {

class TxView : public QTextEdit {
    Q_OBJECT
public:
    explicit TxView(TxEngine* engine, QWidget* parent = nullptr);
    TxEngine* engine() const { return m_engine; }
    int fieldAtPoint(const QPoint& viewportPos) const;
    int objectAtPoint(const QPoint& viewportPos) const;
    QPoint scrollPositionTw() const; // the visible area's top left in the document, twips

signals:
    void keyDown(int& key, int shift);
    void keyUp(int key, int shift);
    void textClicked();
    void doubleClicked();
    void fieldClicked(int id);
    void fieldHover(int id);
    void objectClicked(int id);
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);

private slots:
    void showArea(const QRectF& area);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void attach();
    void applyDisplay();
    void pullCursor();
    void pushCursor();
    void typeAsText(bool inserts, const std::function<void()>& type);
    static int shiftOf(Qt::KeyboardModifiers m);
    static int vbKey(int qtKey);
    QPointF toTwips(const QPoint& p) const;
    double scale() const { return m_engine->zoom() / 100.0; }
    QPoint unzoom(const QPoint& p) const;
    QTextCharFormat charUnder(const QPoint& viewportPos) const;
    void paintBlankMarks(QPainter& p, const QRectF& clip) const;
    void paintBlockMarks(QPainter& p, const QTextBlock& b, const QPointF& at) const;
    void fitWidth();
    void fitRanges();
    void takeRange(Qt::Orientation o, int max);
    void follow(QAbstractTextDocumentLayout* lay);
    void takeVisibilityRequests();
    static void scrollToShow(QScrollBar* bar, double from, double to, int visible);
    QSizeF& laidOutSize();
    QMouseEvent zoomed(QMouseEvent* e) const;

    TxEngine* m_engine;
    bool m_syncing = false;
    bool m_fittingRanges = false;
    QTextDocument* m_shown = nullptr;
    QHash<const QObject*, QSizeF> m_laidOut; // per document layout: its size as far as known
};

} // namespace ptext
