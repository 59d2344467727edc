// The slider control of the adjustment dialogs.
#include "imageedit/uSld.h"
#include "core/shared/Vb.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <cmath>

// The slider and the text box follow each other, so their handlers and step() share m_updating:
// the one that starts a change sets it, and the signal echoed by the other widget returns at once
// instead of looping. A user's change thus raises eCngVL once.
uSld::uSld(QWidget* parent) : QWidget(parent)
{
    Slider = new QSlider(Qt::Horizontal, this);
    txSld = new QLineEdit("0", this);
    cmSld[0] = new QToolButton(this);
    cmSld[0]->setArrowType(Qt::LeftArrow);
    cmSld[1] = new QToolButton(this);
    cmSld[1]->setArrowType(Qt::RightArrow);
    lbSld = new QLabel(this);
    txSld->installEventFilter(this);
    connect(Slider, &QSlider::valueChanged, this, [this] {
        if (m_updating)
            return;
        m_updating = true;
        txSld->setText(Vb::numText(GetPos()));
        m_updating = false;
        emit eCngVL();
    });
    connect(txSld, &QLineEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        m_updating = true;
        SetPos(Vb::val(txSld->text()));
        m_updating = false;
        emit eCngVL();
    });
    connect(cmSld[0], &QToolButton::clicked, this, [this] { step(0); });
    connect(cmSld[1], &QToolButton::clicked, this, [this] { step(1); });
    setMinimumSize(260, 36);
}

int uSld::cOn(double wMn, double wMx, int iLc, double iSc, const QString& sTxMn)
{
    m_updating = true;
    if (iLc == 0)
        iLc = 10;
    m_min = wMn;
    m_max = wMx;
    m_step = iSc;
    const double d = wMx - wMn;
    // Spans from 10 to 100 run the slider in whole units; wider or narrower non-zero spans are
    // stretched over 0-100. For 0 to 1, m_factor is 100 and 0.25 sits at position 25.
    m_scaled = d > 100 || d < 10;
    int lo = 0, hi = 100;
    if (d != 0 && m_scaled) {
        m_factor = 100 / d;
        // A scaled slider has its own page step, so the caller's is replaced and the return value
        // reports it.
        iLc = 10;
    } else {
        m_factor = 1;
        lo = int(Vb::roundEven(wMn));
        hi = int(Vb::roundEven(wMx));
    }
    lbSld->setText(sTxMn);
    Slider->setMinimum(lo);
    Slider->setMaximum(hi);
    Slider->setPageStep(iLc);
    setEnabled(true);
    m_updating = false;
    return iLc;
}

void uSld::SetPos(double v)
{
    const double s = m_scaled ? (v - m_min) * m_factor : v;
    // QSlider holds the value within its range, so a number typed slightly outside it moves the
    // slider to an end while the text box, and with it ValS(), keeps what was typed.
    Slider->setValue(int(Vb::toInt32(s)));
}

double uSld::GetPos() const
{
    const double s = Slider->value();
    return (m_factor != 0 && m_scaled) ? s / m_factor + m_min : s;
}

// "#.#": at most one decimal, no digit before the point below 1, and a whole
// number keeps its point ("5.", and "." for 0).
QString uSld::fmtHash(double v)
{
    QString t = fmtZero(v);
    if (t.startsWith("0."))
        t.remove(0, 1);
    else if (t.startsWith("-0."))
        t.remove(1, 1);
    return t;
}

// "0.#": as "#.#" but with a digit before the point ("0.", "0.5").
QString uSld::fmtZero(double v)
{
    // The sign is taken from the rounded value, so -0.04 gives "0." and not "-0.".
    const double r = Vb::roundEven(v * 10) / 10;
    QString t = QString::number(std::abs(r), 'f', 1);
    if (t.endsWith(".0"))
        t.chop(1);
    return (r < 0 ? "-" : "") + t;
}

void uSld::setValS(double v)
{
    m_updating = true;
    SetPos(v);
    txSld->setText(fmtHash(v));
    m_updating = false;
}

double uSld::ValS() const { return Vb::val(txSld->text()); }

// Hides the non-virtual QWidget::setEnabled, so a call through a QWidget pointer does not come
// here.
void uSld::setEnabled(bool on)
{
    Slider->setEnabled(on);
    txSld->setEnabled(on);
    cmSld[0]->setEnabled(on);
    cmSld[1]->setEnabled(on);
}

void uSld::step(int index)
{
    if (m_updating)
        return;
    // Steps count from the text, not from the slider, whose whole positions may be coarser than
    // the number shown.
    double v = Vb::val(txSld->text());
    v = index == 0 ? v - m_step : v + m_step;
    m_updating = true;
    txSld->setText(fmtZero(v));
    SetPos(v);
    m_updating = false;
    emit eCngVL();
}

// Layout in twips at 15 a pixel: buttons and box at the ends, caption under the
// down button, the slider between.
void uSld::StSize()
{
    const int W = width() * 15, H = height() * 15;
    if (W < 100 || H < 100)
        return;
    // Integer division drops the fraction: at 260 pixels W is 3900, the slider starts at pixel 33
    // and is 160 wide, and the box starts at 193.
    auto px = [](int tw) { return tw / 15; };
    cmSld[0]->setGeometry(px(200), 0, px(300), px(250));
    lbSld->setGeometry(0, px(270), px(500), px(250));
    Slider->setGeometry(px(500), 0, px(W - 1500), px(H));
    txSld->setGeometry(px(W - 1000), 0, px(500), px(250));
    cmSld[1]->setGeometry(px(W - 300), 0, px(300), px(250));
}

void uSld::resizeEvent(QResizeEvent*) { StSize(); }

// The selection waits for the next pass of the event loop, since a mouse press that gives the
// focus would otherwise clear it by placing the cursor.
bool uSld::eventFilter(QObject* o, QEvent* e)
{
    // A focused box selects its whole text, ready to be typed over.
    if (o == txSld && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txSld, &QLineEdit::selectAll);
    return QWidget::eventFilter(o, e);
}
