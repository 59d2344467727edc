// The rotation dialog of the image editor.
#include "imageedit/spImgR.h"
#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Shared by the constructor and cmClr_Click, so a cleared line shows the same prompt as a new
// dialog.
const char* const kStart = "基準線の開始位置を指定して下さい";
}

spImgR::spImgR(QWidget* parent) : spImgFrm("画像の回転", parent)
{
    auto* top = new QGridLayout;
    static const char* const caps[6] = {"左180度", "左 90度", "右 90度", "右180度", "上下反転", "左右反転"};
    // Hundredths of a degree, matched to caps by index: 9000 is a quarter turn to the left, -9000
    // one to the right. The last two are 0 because those buttons flip instead of turning.
    static const int angle[6] = {18000, 9000, -9000, -18000, 0, 0};
    for (int i = 0; i < 6; ++i) {
        cmRect[i] = new QPushButton(caps[i], this);
        cmRect[i]->setAutoDefault(false);
        top->addWidget(cmRect[i], i / 3, i % 3);
        connect(cmRect[i], &QPushButton::clicked, this, [this, i] { RotImg(angle[i], i == 5, i == 4); });
    }
    auto* line = new QGroupBox("基準線を指定", this);
    auto* ll = new QGridLayout(line);
    lbPoint = new QLabel(kStart, line);
    cmLine[0] = new QPushButton("基準線が水平になるように回転", line);
    cmLine[1] = new QPushButton("基準線が垂直になるように回転", line);
    cmClr = new QPushButton("基準線の初期化", line);
    ll->addWidget(lbPoint, 0, 0, 1, 3);
    ll->addWidget(cmLine[0], 1, 0);
    ll->addWidget(cmLine[1], 1, 1);
    ll->addWidget(cmClr, 1, 2);
    for (int i = 0; i < 2; ++i) {
        // Stays off until Click has both ends of the reference line.
        cmLine[i]->setEnabled(false);
        connect(cmLine[i], &QPushButton::clicked, this, [this, i] { cmLine_Click(i); });
    }
    connect(cmClr, &QPushButton::clicked, this, &spImgR::cmClr_Click);
    top->addWidget(line, 2, 0, 1, 3);
    auto* size = new QGroupBox("回転に伴う  ｻｲｽﾞ調整", this);
    auto* sl = new QHBoxLayout(size);
    opSize[0] = new QRadioButton("調整する", size);
    opSize[1] = new QRadioButton("切り捨て", size);
    opSize[0]->setChecked(true);
    sl->addWidget(opSize[0]);
    sl->addWidget(opSize[1]);
    top->addWidget(size, 0, 3, 2, 1);
    chDsp = new QCheckBox("実寸表示", this);
    imDsp = new QPushButton("拡大", this);
    imDsp->setEnabled(false);
    // Without this policy a right click would not emit customContextMenuRequested, on which the
    // shrinking below depends.
    imDsp->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* row = new QHBoxLayout;
    row->addWidget(lbCom[0]);
    row->addWidget(lbCom[1]);
    row->addStretch();
    row->addWidget(chDsp);
    row->addWidget(imDsp);
    auto* v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addLayout(top);
    v->addWidget(m_view, 1);
    connect(chDsp, &QCheckBox::toggled, this, [this](bool on) {
        imDsp->setEnabled(on);
        setViewMode(on ? 3 : 1);
    });
    connect(imDsp, &QPushButton::clicked, this, [this] {
        // The magnifier: a left click enlarges the actual-size view.
        ikImg->ZoomX *= 1.5;
        ikImg->ZoomY *= 1.5;
        drawPreview();
    });
    connect(imDsp, &QPushButton::customContextMenuRequested, this, [this] {
        // and a right click makes it smaller again
        ikImg->ZoomX /= 1.5;
        ikImg->ZoomY /= 1.5;
        drawPreview();
    });
    connect(ikImg, &ImgEngine::click, this, [this](int, int x, int y) { Click(x, y); });
}

// Clears the line state, keeps the caller's handle in m_hnd and works on a copy of it, so
// resetPreview can return to the start. bOkC is filled in only after the modal run has ended.
void spImgR::Act(ImgEngine* xImg, int& iDmd, const QString& sBt, bool& bOkC)
{
    gBusy = true;
    m_ok = false;
    m_p1 = m_p2 = QPoint();
    m_state = 0;
    m_caller = xImg;
    m_hnd = xImg->Image();
    m_prvMode = 1;
    takeCopy(m_hnd);
    m_ret = drawPreview();
    m_iDmd = iDmd;
    m_bit = sBt;
    runModal();
    bOkC = m_ok;
}

void spImgR::RotImg(int angle, bool mirror, bool flip)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_ret = true;
    // The dots make this a whole-word test: "24" is found as ".24.", while "8" gives ".8.", which
    // does not match ".80." and so goes through the depth change.
    if (!QString(".80.16.24.32.").contains("." + m_bit))
        m_ret = ikImg->ChangeDepth(16, false, true, 128);
    ikImg->Side = 1;
    m_ret = ikImg->Rotate(angle, mirror, flip, Qt::white, opSize[1]->isChecked());
    drawPreview();
    QApplication::restoreOverrideCursor();
}

// Steps m_state from 0 (no point) to 1 (start set) to 2 (both set). In state 2 further clicks are
// ignored until cmClr_Click goes back to 0.
void spImgR::Click(int x, int y)
{
    if (m_state == 0) {
        m_p1 = QPoint(x, y);
        lbPoint->setText("基準線の終了位置を指定して下さい");
        // m_p2 is still null here, so this draws the small marker at the start point, not a line.
        DrawLine();
        m_state = 1;
    } else if (m_state == 1) {
        m_p2 = QPoint(x, y);
        cmLine[0]->setEnabled(true);
        cmLine[1]->setEnabled(true);
        DrawLine();
        lbPoint->setText("画像の回転方向を指定して下さい");
        m_state = 2;
    }
}

void spImgR::DrawLine()
{
    // Drops the start marker, so that the finished line replaces it instead of being added to it.
    ikImg->Figures.clear();
    ikImg->PenColor = Qt::red;
    ikImg->PenWidth = 1;
    if (m_p2.x() != 0 && m_p2.y() != 0)
        ikImg->DrawLine(m_p1, m_p2);
    else
        ikImg->DrawRect(m_p1 - QPoint(2, 2), m_p1 + QPoint(2, 2));
}

// Takes the slope's arctangent in hundredths of a degree (5729.578 is 18000 / pi). From (0,0) to
// (100,100) it is 4500, a left turn that levels the line; for vertical it becomes 4500 - 9000 =
// -4500, a right turn. Swapping the points gives the same slope, so the click order does not
// matter.
int spImgR::LineAngle(QPoint a, QPoint b, bool vertical)
{
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    // Lines parallel to an axis leave here, before the division by dx.
    if (dx == 0 || dy == 0)
        return 0;
    int ang = int(Vb::roundEven(std::atan(double(dy) / dx) * 5729.578));
    // Picks the shorter way to upright, which keeps the result within 9000 either way.
    if (vertical)
        ang = ang < 0 ? ang + 9000 : ang - 9000;
    return ang;
}

void spImgR::cmLine_Click(int index)
{
    const int dx = m_p2.x() - m_p1.x(), dy = m_p2.y() - m_p1.y();
    if (dx == 0 || dy == 0)
        return;
    RotImg(LineAngle(m_p1, m_p2, index == 1), false, false);
}

void spImgR::cmClr_Click()
{
    ikImg->Refresh();
    ikImg->Figures.clear();
    m_p1 = m_p2 = QPoint();
    m_state = 0;
    cmLine[0]->setEnabled(false);
    cmLine[1]->setEnabled(false);
    lbPoint->setText(kStart);
}

// Copies the caller's picture again, which discards all turns made so far. The reference points
// were set on the turned picture, so they are cleared with it.
void spImgR::resetPreview()
{
    gBusy = true;
    takeCopy(m_hnd);
    drawPreview();
    cmClr_Click();
    gBusy = false;
}
