#pragma once
// The small bars that follow a word-processing engine: the button bar (font,
// size, bold, italic, underline, alignment, lists), the status bar (Page, Line,
// Col, Section) and the rulers. Each is bound to one engine with setEngine() and
// refreshes itself from the engine's caret and display notifications.
#include "platform/text/TxEngine.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QToolButton;

namespace pui {

class TxButtonBar : public QWidget {
    Q_OBJECT
public:
    explicit TxButtonBar(QWidget* parent = nullptr);
    void setEngine(ptext::TxEngine* e);
    ptext::TxEngine* engine() const { return m_e; }
    // Button sets: 0 switches the font buttons (fontSet) or the paragraph buttons
    // (paraSet) off; any other value switches them on.
    void setButtonSets(int fontSet, int paraSet);
    int fontSet() const { return m_fontSet; }
    int paraSet() const { return m_paraSet; }
    void refresh();

private:
    QToolButton* tool(const QString& name, const QString& text, bool checkable);
    void apply(const std::function<void(ptext::TxEngine&)>& fn);

    QPointer<ptext::TxEngine> m_e;
    QComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    QList<QToolButton*> m_fontBtns, m_paraBtns;
    int m_fontSet = 2011, m_paraSet = 12;
    bool m_sync = false;
};

class TxStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TxStatusBar(QWidget* parent = nullptr);
    void setEngine(ptext::TxEngine* e);
    void refresh();
    // Refreshes once the event loop runs again: the engine's notifications arrive
    // in the middle of an edit, when its layout cannot be asked yet.
    void refreshLater();
    // "Page 1", "Line 3", "Col 0", "Section 1" as shown.
    QString fieldText(int i) const;

private:
    QPointer<ptext::TxEngine> m_e;
    QList<QLabel*> m_fields;
    bool m_pending = false;
};

class TxRuler : public QWidget {
    Q_OBJECT
public:
    explicit TxRuler(Qt::Orientation o, QWidget* parent = nullptr);
    void setEngine(ptext::TxEngine* e);
    QSize sizeHint() const override;
    // Thickness in twips (the editor lays its panes out with it).
    int thicknessTw() const { return 300; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Qt::Orientation m_o;
    QPointer<ptext::TxEngine> m_e;
};

} // namespace pui
