// The colour-depth dialog of the image editor.
#include "imageedit/spImgC.h"
#include "imageedit/uSld.h"
#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Converts a copy of the editor's picture to a chosen colour depth and previews the result. Act
// remembers the editor's handle and runs the dialog; the depth options, the palette and diffusion
// boxes and the threshold lead to ChgDepth, which converts a fresh copy of that picture on the
// preview engine. Inversion then works on the converted preview itself. OK hands the preview to
// the editor's engine through the base class, and any other ending drops it. gBusy holds
// conversions back while Act sets the controls.
struct Opt {
    const char* caption;
    int code;
};
// The position in this table is the option index used throughout, and the list of codes in Act
// must keep the same order. Index 0 is also the one case that enables threshold and inversion.
const Opt kOpts[8] = {{"白黒", 1},        {"16色(4bit)", 4}, {"ｸﾞﾚ-(4bit)", 40}, {"256色(8bit)", 8},
                      {"ｸﾞﾚ-(8bit)", 80}, {"16 bit", 16},    {"24 bit", 24},     {"32 bit", 32}};
} // namespace

int spImgC::Code(int index) { return kOpts[index].code; }

spImgC::spImgC(QWidget* parent) : spImgFrm("ｶﾗ-設定", parent)
{
    lbCom[0]->hide();
    lbCom[1]->hide();
    auto* depth = new QGroupBox("色数", this);
    auto* dl = new QGridLayout(depth);
    for (int i = 0; i < 8; ++i) {
        opColor[i] = new QRadioButton(kOpts[i].caption, depth);
        // Fills column by column, four to each: option 5 lands in row 1 of the second column.
        dl->addWidget(opColor[i], i % 4, i / 4);
        // A switch between two options emits toggled twice; only the newly checked button may
        // start a conversion.
        connect(opColor[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                option(i);
        });
    }
    chBmp[0] = new QCheckBox("固定ﾊﾟﾚｯﾄ", this);
    chBmp[1] = new QCheckBox("誤差拡散", this);
    Threshold = new uSld(this);
    cmRvC = new QPushButton("色反転", this);
    cmRvC->setToolTip("白黒反転させます(しきい値を先に指定して下さい)");
    cmRvC->setAutoDefault(false);
    auto* thr = new QGroupBox("しきい値 (白黒の場合)", this);
    auto* tl = new QHBoxLayout(thr);
    tl->addWidget(Threshold, 1);
    tl->addWidget(cmRvC);
    auto* disp = new QGroupBox("↓画像表示", this);
    auto* pl = new QHBoxLayout(disp);
    opDisp[0] = new QRadioButton("実寸", disp);
    opDisp[1] = new QRadioButton("ｽｹｰﾙ", disp);
    opDisp[0]->setChecked(true);
    pl->addWidget(opDisp[0]);
    pl->addWidget(opDisp[1]);
    cmOk[0] = new QPushButton("&OK", this);
    cmOk[1] = new QPushButton("&Cancel", this);
    auto* right = new QVBoxLayout;
    right->addWidget(chBmp[0]);
    right->addWidget(chBmp[1]);
    right->addWidget(disp);
    right->addWidget(cmOk[0]);
    right->addWidget(cmOk[1]);
    auto* top = new QHBoxLayout;
    top->addWidget(depth);
    top->addLayout(right);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(thr);
    v->addWidget(m_view, 1);
    for (int i = 0; i < 2; ++i) {
        connect(chBmp[i], &QCheckBox::clicked, this, [this] {
            if (!gBusy)
                ChgDepth();
        });
        connect(opDisp[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                view();
        });
        connect(cmOk[i], &QPushButton::clicked, this, [this, i] {
            m_ok = i == 0;
            done(m_ok ? Accepted : Rejected);
        });
    }
    connect(Threshold, &uSld::eCngVL, this, [this] {
        if (!gBusy)
            ChgDepth();
    });
    connect(cmRvC, &QPushButton::clicked, this, &spImgC::cmRvC_Click);
}

void spImgC::Act(ImgEngine* xImg, int& iDmd, const QString& sBt, bool& bOkC)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gBusy = true;
    m_ok = false;
    m_caller = xImg;
    m_iDmd = iDmd;
    static const QStringList codes = {"", "4.", "40.", "8.", "80.", "16.", "24.", "32."};
    // "80." is found at position 4, the 8-bit grey option; a text that is not in the list gives -1
    // and so falls back to 0, black and white.
    const int initial = std::max(0, int(codes.indexOf(sBt)));
    opColor[initial]->setChecked(true);
    // Called directly because setChecked emits nothing when the same option is still checked from
    // an earlier run.
    option(initial);
    m_own = int(Vb::roundEven(Vb::val(sBt)));
    Threshold->cOn(0, 255, 10, 1, "明⇒");
    Threshold->setValS(128);
    Threshold->setEnabled(initial == 0);
    cmRvC->setEnabled(initial == 0);
    // The handle stays the editor's own; it is kept only as the source for copies and must remain
    // valid until the dialog ends.
    m_hnd = xImg->Image();
    takeCopy(m_hnd);
    m_prvMode = 1;
    drawPreview();
    m_scale = false;
    gBusy = false;
    QApplication::restoreOverrideCursor();
    runModal();
    bOkC = m_ok;
    if (m_ok)
        writeBack();
    else
        setPreview(0);
}

void spImgC::option(int index)
{
    Threshold->setEnabled(index == 0);
    cmRvC->setEnabled(index == 0);
    m_target = Code(index);
    if (!gBusy)
        ChgDepth();
}

void spImgC::ChgDepth()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool fixed = chBmp[0]->isChecked(), diffuse = chBmp[1]->isChecked();
    // The slider counts for black and white only; the other depths get a fixed 128.
    const int thr = m_target == 1 ? int(Vb::roundEven(Threshold->ValS())) : 128;
    m_scale = opDisp[1]->isChecked();
    // Starting from the source every time stops losses from adding up: after black and white, a
    // change to 24 bit has the full colours again.
    takeCopy(m_hnd);
    m_ret = true;
    // At the picture's own depth the plain copy is already the result, and m_ret stays true.
    if (m_target != m_own) {
        // 16 greys go through 256 greys, so that the result stays grey.
        if (m_target == 40)
            m_ret = ikImg->ChangeDepth(80, fixed, diffuse, thr) && ikImg->ChangeDepth(40, fixed, diffuse, thr);
        else
            m_ret = ikImg->ChangeDepth(m_target, fixed, diffuse, thr);
    }
    m_prvMode = m_scale ? 1 : 3;
    drawPreview();
    QApplication::restoreOverrideCursor();
}

void spImgC::cmRvC_Click()
{
    ikImg->Side = 1;
    ikImg->Mode = 1;
    // Changes the preview in place, so the next ChgDepth discards the inversion. That is why the
    // threshold has to be set first.
    m_ret = ikImg->Invert(QPolygon(), true, true, true);
    drawPreview();
}

// Redraws without converting again, so an inverted preview stays inverted when the display size
// changes.
void spImgC::view()
{
    if (gBusy)
        return;
    const bool s = opDisp[1]->isChecked();
    if (s == m_scale)
        return;
    m_scale = s;
    if (!s)
        ikImg->ZoomX = ikImg->ZoomY = 1.0;
    m_prvMode = s ? 1 : 3;
    drawPreview();
}
