#pragma once
// FKeyBar: the function-key control. Two layers of twelve captioned keys, "F"
// (plain) and "C" (Ctrl held), each key with its own caption, tool tip and
// enabled state. A click on a key, or F1-F12 with or without Ctrl in the bound
// window, reports the key number and the shift state (2 = Ctrl); holding or
// releasing Ctrl in that window reports the new shift state so that the owner can
// switch the layer shown.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

class QHBoxLayout;
class QShortcut;
class QToolButton;

namespace pui {

class FKeyBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeys = 12;

    explicit FKeyBar(QWidget* parent = nullptr);
    ~FKeyBar() override;

    // Layer "F" or "C"; anything else is ignored.
    void setLayer(const QString& layer);
    QString layer() const { return m_layer; }

    // Keys are numbered 1-12; the layer is "F" or "C".
    void setCaption(const QString& layer, int key, const QString& text);
    QString caption(const QString& layer, int key) const;
    void setKeyToolTip(const QString& layer, int key, const QString& text);
    QString keyToolTip(const QString& layer, int key) const;
    void setKeyEnabled(const QString& layer, int key, bool on);
    bool keyEnabled(const QString& layer, int key) const;

    // Key groups as sizes joined by "|" ("4|4|4"); empty = one group.
    void setGrouping(const QString& grouping);
    QString grouping() const { return m_grouping; }

    // F1-F12 and Ctrl+F1-F12 pressed in this window (or any of its children) reach
    // the bar; null unbinds.
    void bindWindow(QWidget* w);

    // A key press as the bar reports it; true when the owner handled it.
    bool press(int key, int shift);

    // The on-screen button of a key of the layer shown (tests click it).
    QToolButton* button(int key) const;

signals:
    void keyPress(int key, int shift, bool& handled);
    void shiftChange(int shift);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Key {
        QString caption, tip;
        bool enabled = true;
    };
    Key* keyOf(const QString& layer, int key);
    const Key* keyOf(const QString& layer, int key) const;
    void showLayer();
    void rebuildGroups();

    std::array<Key, kKeys> m_f, m_c;
    std::array<QToolButton*, kKeys> m_btn{};
    QHBoxLayout* m_lay = nullptr;
    QString m_layer = QStringLiteral("F");
    QString m_grouping;
    QPointer<QWidget> m_win;
    QList<QShortcut*> m_shortcuts;
    bool m_ctrl = false;
};

} // namespace pui
