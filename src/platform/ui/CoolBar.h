#pragma once
// CoolBar: a bar of four bands, numbered 1-4 in their order in the bar. Each band
// holds one child control, may be hidden, has a width in twips and may start a
// new row. Bands of one row sit side by side; the last one of a row takes the rest
// of the width. The bar's height follows its rows.
#include <QWidget>
#include <array>

namespace pui {

class CoolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBands = 4;

    explicit CoolBar(QWidget* parent = nullptr);

    // Band k (1-4). A child given to one band leaves the band that held it.
    void setBandChild(int k, QWidget* w);
    QWidget* bandChild(int k) const;
    void setBandVisible(int k, bool on);
    bool bandVisible(int k) const;
    void setBandWidth(int k, int twips);
    int bandWidth(int k) const;
    void setBandNewRow(int k, bool on);
    bool bandNewRow(int k) const;

    // The height the bar needs at a width (pixels).
    int heightFor(int width) const;
    QSize sizeHint() const override;

signals:
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Band {
        QWidget* child = nullptr;
        bool visible = true;
        int widthTw = 1500;
        bool newRow = false;
    };
    bool valid(int k) const { return k >= 1 && k <= kBands; }
    void relayout();
    int place(int width, bool apply) const;

    // The first band always begins a row.
    std::array<Band, kBands> m_band{Band{nullptr, true, 1500, true}};
    int m_lastHeight = -1;
};

} // namespace pui
