// The resolution dialog of the image editor.
#include "imageedit/spDpi.h"
#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "imageedit/spImgFrm.h"
#include "platform/base/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

// Edits a picture's horizontal and vertical resolution and shows the print size that follows from
// its pixel size. Act loads the values, runs the dialog modally and copies the new pair to the
// caller's variables only after an accepted change. Between those points ReCalc is the one place
// that parses the two fields, filling m_newX and m_newY and the size labels; field edits, the key
// filter and OK lead there. The shared flag gBusy keeps field handlers quiet while values are
// being set.
spDpi::spDpi(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("解像度の設定");
    auto* g = new QGridLayout(this);
    txYoko = new QLineEdit(this);
    txTate = new QLineEdit(this);
    chXY = new QCheckBox("縦･横の解像度は同一", this);
    g->addWidget(new QLabel("解像度(dpi)", this), 0, 1);
    g->addWidget(new QLabel("画像ｻｲｽﾞ(ﾋﾟｸｾﾙ)", this), 0, 2);
    g->addWidget(new QLabel("印刷ｻｲｽﾞ(ｲﾝﾁ)", this), 0, 3);
    g->addWidget(new QLabel("印刷ｻｲｽﾞ(cm)", this), 0, 4);
    g->addWidget(new QLabel("横方向", this), 1, 0);
    g->addWidget(new QLabel("縦方向", this), 2, 0);
    g->addWidget(txYoko, 1, 1);
    g->addWidget(txTate, 2, 1);
    for (int i = 0; i < 3; ++i) {
        lbYoko[i] = new QLabel(this);
        lbTate[i] = new QLabel(this);
        g->addWidget(lbYoko[i], 1, 2 + i);
        g->addWidget(lbTate[i], 2, 2 + i);
    }
    ssCom = new QPushButton("元の値", this);
    ssCom->setToolTip("解像度を元の値に戻します");
    g->addWidget(chXY, 3, 1, 1, 2);
    g->addWidget(ssCom, 3, 3);
    g->addWidget(new QLabel("ﾌﾟﾘﾝﾀ", this), 4, 0);
    cmPrn = new QPushButton("..", this);
    g->addWidget(cmPrn, 4, 1);
    for (int i = 0; i < 3; ++i) {
        lbPrn[i] = new QLabel(this);
        g->addWidget(lbPrn[i], 4, 2 + i);
    }
    g->addWidget(new QLabel("GIF形式で保存する場合は､設定値は無効です", this), 5, 0, 1, 5);
    cmOK[0] = new QPushButton("&OK", this);
    cmOK[1] = new QPushButton("&Cancel", this);
    g->addWidget(cmOK[0], 6, 3);
    g->addWidget(cmOK[1], 6, 4);
    for (int i = 0; i < 2; ++i)
        connect(cmOK[i], &QPushButton::clicked, this, [this, i] { cmOk_Click(i); });
    connect(cmPrn, &QPushButton::clicked, this, &spDpi::cmPrn_Click);
    connect(ssCom, &QPushButton::clicked, this, &spDpi::ssCom_Click);
    for (QLineEdit* t : {txYoko, txTate}) {
        t->installEventFilter(this);
        // The field that was edited is the source: its side number tells ReCalc which way to copy
        // when the two resolutions are linked.
        connect(t, &QLineEdit::editingFinished, this, [this, t] {
            if (!gBusy)
                ReCalc(t == txYoko ? 1 : 2);
        });
    }
}

QString spDpi::fmt(double v)
{
    QString t = QString::number(v, 'f', 1);
    // 0.5 is shown as ".5", while 10.5 stays whole because only a leading "0." matches.
    if (t.startsWith("0."))
        t.remove(0, 1);
    return t;
}

void spDpi::Act(int& nKzX, int& nKzY, int nPxX, int nPxY, bool& bOkC)
{
    gBusy = true;
    m_iniX = nKzX;
    m_iniY = nKzY;
    m_pxX = nPxX;
    m_pxY = nPxY;
    txYoko->setText(QString::number(nKzX));
    txTate->setText(QString::number(nKzY));
    lbYoko[0]->setText(QString::number(nPxX));
    lbTate[0]->setText(QString::number(nPxY));
    ReCalc(0);
    gBusy = false;
    // Cleared before each run, so closing the window without a button cannot report the OK of an
    // earlier run.
    m_ok = false;
    spImgFrm::CentreOnMain(this);
    Prompt::Exec(this);
    bOkC = m_ok;
    if (m_ok) {
        nKzX = m_newX;
        nKzY = m_newY;
    }
}

// Side 0 copies neither field, even when the check box links them. An entry of 0 or below still
// reaches m_newX or m_newY, but skips the division and leaves the old size labels standing.
void spDpi::ReCalc(int side)
{
    if (side == 1 && chXY->isChecked())
        txTate->setText(txYoko->text());
    else if (side == 2 && chXY->isChecked())
        txYoko->setText(txTate->text());
    gBusy = true;
    m_newX = int(Vb::toInt32(Vb::val(txYoko->text())));
    if (m_newX > 0) {
        const double in = double(m_pxX) / m_newX;
        lbYoko[1]->setText(fmt(in));
        // Centimetres come from the unrounded inches: 1000 pixels at 300 dpi give 3.33 inches,
        // shown as "3.3", and 8.47 cm, shown as "8.5".
        lbYoko[2]->setText(fmt(in * 2.54));
    }
    m_newY = int(Vb::toInt32(Vb::val(txTate->text())));
    if (m_newY >= 1) {
        const double in = double(m_pxY) / m_newY;
        lbTate[1]->setText(fmt(in));
        lbTate[2]->setText(fmt(in * 2.54));
    }
    gBusy = false;
}

void spDpi::cmOk_Click(int index)
{
    if (index == 0) {
        ReCalc(0);
        // A resolution of 0 or below would be written into the picture: refused.
        if (m_newX < 1 || m_newY < 1) {
            Prompt::MsgBox("解像度には 1 以上の数値を指定して下さい", Prompt::Exclamation);
            (m_newX < 1 ? txYoko : txTate)->setFocus();
            return;
        }
    }
    // OK with unchanged values counts as a cancel: opened at 72 by 72 and confirmed as such, the
    // dialog returns Rejected and Act leaves the caller's values alone.
    m_ok = index == 0 && (m_newX != m_iniX || m_newY != m_iniY);
    done(m_ok ? Accepted : Rejected);
}

void spDpi::ssCom_Click()
{
    txYoko->setText(QString::number(m_iniX));
    txTate->setText(QString::number(m_iniY));
}

void spDpi::cmPrn_Click()
{
    // The printer object lives only for this call, and its resolution is shown for information;
    // the two entry fields are not touched.
    QPrinter prn;
    QPageSetupDialog dlg(&prn, this);
    if (Prompt::Exec(&dlg) != QDialog::Accepted)
        return;
    lbPrn[0]->setText(prn.printerName());
    lbPrn[1]->setText(QString::number(prn.logicalDpiX()));
    lbPrn[2]->setText(QString::number(prn.logicalDpiY()));
}

bool spDpi::eventFilter(QObject* o, QEvent* e)
{
    auto* t = qobject_cast<QLineEdit*>(o);
    // Delayed until the event loop runs again, because the mouse press that gives the focus would
    // otherwise place the cursor and drop the selection.
    if (t && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, t, &QLineEdit::selectAll);
    if (t && e->type() == QEvent::KeyPress && !gBusy) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down || k == Qt::Key_Tab) {
            ReCalc(t == txYoko ? 1 : 2);
            cmOK[0]->setFocus();
            // Consuming the key keeps Return from also pressing the default button and Tab from
            // moving the focus on from OK.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
