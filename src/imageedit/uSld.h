#pragma once
// One real number edited three ways at once: a horizontal slider, a text box and
// two step buttons. When the number's range is too wide or too narrow for useful
// whole slider steps, the slider runs on 0-100 and the control converts.
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

class uSld : public QWidget {
    Q_OBJECT
public:
    explicit uSld(QWidget* parent = nullptr);

    // Ranges the control: iLc the slider's large change (0 means 10), iSc the
    // buttons' step, sTxMn the caption. Returns the large change in force.
    int cOn(double wMn, double wMx, int iLc, double iSc, const QString& sTxMn = QString());
    // Shows a value without raising eCngVL.
    void setValS(double v);
    // The number in the text box.
    double ValS() const;
    void setEnabled(bool on);
    void StSize();

    // The "#.#" and "0.#" forms of the text box.
    static QString fmtHash(double v);
    static QString fmtZero(double v);

    QSlider* Slider = nullptr;
    QLineEdit* txSld = nullptr;
    QToolButton* cmSld[2] = {nullptr, nullptr};
    QLabel* lbSld = nullptr;
    bool Scaled() const { return m_scaled; }

signals:
    void eCngVL();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void SetPos(double v);
    double GetPos() const;
    void step(int index);

    double m_min = 0, m_max = 0, m_step = 1, m_factor = 1;
    bool m_scaled = false;
    bool m_updating = false;
};
