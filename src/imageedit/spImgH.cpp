// The corrections dialog of the image editor.
#include "imageedit/spImgH.h"
#include "imageedit/uSld.h"
#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "platform/image/ImgEngine.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Offers the picture corrections as tabs that share a small set of pages and sliders. When a tab
// is chosen, SetPage shows its page and gives the sliders that tab's range and start value;
// CurrentOp later turns the settings into a function that runs one ImgEngine correction for a
// given engine, polygon and scale. Control changes redraw the preview through the base class
// unless gBusy is set. Tabs are told apart by their caption, so a caption must read the same in
// the constructor, SetPage and CurrentOp.
int whole(double v) { return int(Vb::roundEven(v)); }
} // namespace

spImgH::spImgH(QWidget* parent)
    : spImgTab("画像の補正", {"ﾉｲｽﾞの除去", "淵を滑らかに", "ぼかし", "ｼｬｰﾌﾟ", "ｽﾌﾟﾗｲﾝ補正", "明度", "彩度"}, parent)
{
    // Created as children of the dialog; adding a slider to a page's layout makes it a child of
    // that page, so it shows and hides with it.
    for (auto*& s : Sld)
        s = new uSld(this);
    // Page 0 is never shown; pages 1-5 follow the tabs.
    for (auto*& p : m_page) {
        p = new QWidget(this);
        addPage(p);
    }
    { // 1: brightness per channel
        auto* g = new QGridLayout(m_page[1]);
        chColor = new QCheckBox("連動", m_page[1]);
        g->addWidget(new QLabel("値 -255 ~255", m_page[1]), 0, 0);
        g->addWidget(chColor, 0, 1);
        const char* names[3] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(new QLabel(names[i], m_page[1]), i + 1, 0);
            g->addWidget(Sld[i], i + 1, 1);
        }
    }
    { // 2: one level
        auto* g = new QVBoxLayout(m_page[2]);
        lbLevel = new QLabel(m_page[2]);
        g->addWidget(lbLevel);
        g->addWidget(Sld[3]);
    }
    { // 3: no parameter
        auto* g = new QVBoxLayout(m_page[3]);
        g->addWidget(new QLabel("ﾊﾟﾗﾒﾀの指定は無いので､上の Drawﾎﾞﾀﾝを押して下さい", m_page[3]));
    }
    { // 4: noise removal
        auto* g = new QVBoxLayout(m_page[4]);
        chImg = new QCheckBox("RGB別のﾉｲｽﾞ除去", m_page[4]);
        g->addWidget(chImg);
        g->addWidget(new QLabel("ﾚﾍﾞﾙ(0~255) RGB別の場合有効", m_page[4]));
        g->addWidget(Sld[4]);
    }
    { // 5: tone curve
        auto* g = new QGridLayout(m_page[5]);
        opSpline[0] = new QRadioButton("RGB値", m_page[5]);
        opSpline[1] = new QRadioButton("YCrCb値", m_page[5]);
        g->addWidget(opSpline[0], 0, 0);
        g->addWidget(opSpline[1], 0, 1);
        for (int i = 0; i < 3; ++i) {
            // Without a caption here, because the text depends on the colour model: SetPage and
            // the RGB/YCrCb switch set it.
            chSpline[i] = new QCheckBox(m_page[5]);
            chSpline[i]->setChecked(true);
            g->addWidget(chSpline[i], 1, i);
        }
        g->addWidget(new QLabel("強調度合", m_page[5]), 2, 0);
        g->addWidget(Sld[5], 2, 1, 1, 2);
        g->addWidget(new QLabel("中心", m_page[5]), 3, 0);
        g->addWidget(Sld[6], 3, 1, 1, 2);
    }
    for (int i = 0; i < 7; ++i)
        connect(Sld[i], &uSld::eCngVL, this, [this, i] {
            if (gBusy)
                return;
            // With the channels linked, the other two sliders follow first, so that the single
            // redraw below sees three equal values.
            if (i < 3 && chColor->isChecked())
                linked(i);
            DrawPrv();
        });
    connect(chImg, &QCheckBox::clicked, this, [this] { changed(); });
    for (QCheckBox* c : chSpline)
        connect(c, &QCheckBox::clicked, this, [this] { changed(); });
    // The two buttons exclude each other, so watching the first one catches a switch in either
    // direction.
    connect(opSpline[0], &QRadioButton::toggled, this, [this] {
        if (gBusy)
            return;
        const bool rgb = opSpline[0]->isChecked();
        const char* rgbNames[3] = {"Red", "Green", "Blue"};
        const char* yccNames[3] = {"Y", "Cr", "Cb"};
        for (int i = 0; i < 3; ++i)
            chSpline[i]->setText(rgb ? rgbNames[i] : yccNames[i]);
        DrawPrv();
    });
}

void spImgH::linked(int index)
{
    // Setting the other sliders would otherwise run their change handler, which would link and
    // redraw again for each of them.
    gBusy = true;
    for (int i = 0; i < 3; ++i)
        if (i != index)
            Sld[i]->setValS(Sld[index]->ValS());
    gBusy = false;
}

void spImgH::SetPage()
{
    static const QHash<QString, int> pages = {{"明度", 1},         {"ぼかし", 2},     {"ｼｬｰﾌﾟ", 2},     {"彩度", 2},
                                              {"淵を滑らかに", 3}, {"ﾉｲｽﾞの除去", 4}, {"ｽﾌﾟﾗｲﾝ補正", 5}};
    // A caption missing from the table falls back to page 1. Blur, sharpen and saturation share
    // page 2 and its slider Sld[3].
    frImg->setCurrentWidget(m_page[pages.value(m_tab, 1)]);
    if (m_tab == "明度")
        for (int i = 0; i < 3; ++i) {
            Sld[i]->cOn(-255, 255, 10, 2);
            Sld[i]->setValS(0);
        }
    else if (m_tab == "ぼかし") {
        // The range is set before the value, since the slider may still carry another tab's range:
        // the 0 that saturation starts with lies outside the 1 to 20 used here.
        Sld[3]->cOn(1, 20, 2, 1);
        Sld[3]->setValS(2);
        lbLevel->setText("ﾚﾍﾞﾙ(1~20)");
    } else if (m_tab == "ｼｬｰﾌﾟ") {
        Sld[3]->cOn(0, 100, 10, 1);
        Sld[3]->setValS(5);
        lbLevel->setText("ﾚﾍﾞﾙ(0~100)");
    } else if (m_tab == "彩度") {
        Sld[3]->cOn(-100, 1000, 10, 1, "淡⇒");
        Sld[3]->setValS(0);
        lbLevel->setText("ﾚﾍﾞﾙ(-100~1000)");
    } else if (m_tab == "ﾉｲｽﾞの除去") {
        chImg->setChecked(true);
        Sld[4]->cOn(0, 255, 10, 2);
        Sld[4]->setValS(50);
    } else if (m_tab == "ｽﾌﾟﾗｲﾝ補正") {
        opSpline[0]->setChecked(true);
        const char* names[3] = {"Red", "Green", "Blue"};
        // Set here as well, because the toggled handler does not run when RGB was already checked.
        for (int i = 0; i < 3; ++i)
            chSpline[i]->setText(names[i]);
        Sld[5]->cOn(-100, 100, 10, 1, "弱⇒");
        Sld[5]->setValS(0);
        Sld[6]->cOn(-100, 100, 10, 1, "低⇒");
        Sld[6]->setValS(0);
    }
}

void spImgH::Spline(double c, double e, QVector<int>& X, QVector<int>& Y)
{
    X.resize(5);
    for (int i = 0; i < 5; ++i) {
        const double x = c > 0 ? 256 - (4 - i) * 64 * c / 100 : i * 64 * (c / 100 + 1);
        // With c = 0 the points are 0, 64, 128, 192 and 256; the last is held at 255, the highest
        // level.
        X[i] = std::min(255, whole(x));
    }
    Y = X;
    // Only the second and fourth outputs move; both ends and the middle keep their input level.
    // With c = 0, e = 50 lowers 64 to 32 and raises 192 to 224 (223.5 rounded), a steeper middle.
    // e = -50 pulls them towards the middle instead, to 96 and 160, a flatter one.
    if (e > 0) {
        Y[1] = whole(Y[1] - e / 100 * (Y[1] - Y[0]));
        Y[3] = whole(e / 100 * (Y[4] - Y[3]) + Y[3]);
    } else {
        Y[1] = whole(Y[1] + (e / -100) * (Y[2] - Y[1]));
        Y[3] = whole(Y[3] - (e / -100) * (Y[3] - Y[2]));
    }
}

spImgTab::Op spImgH::CurrentOp()
{
    if (m_tab == "明度") {
        // The levels are read now and captured by value, so the returned function keeps them when
        // the sliders move later.
        const int r = whole(Sld[0]->ValS()), g = whole(Sld[1]->ValS()), b = whole(Sld[2]->ValS());
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Brightness(p, r, g, b); };
    }
    if (m_tab == "ぼかし") {
        const int v = whole(Sld[3]->ValS());
        // Blur is the one correction here that uses the scale s, as its level goes through scaled;
        // the others pass their settings unchanged.
        return [=](ImgEngine* e, const QPolygon& p, double s) { return e->Blur(p, scaled(v, s)); };
    }
    if (m_tab == "ｼｬｰﾌﾟ") {
        const int v = whole(Sld[3]->ValS());
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Sharpen(p, v); };
    }
    if (m_tab == "彩度") {
        const int v = whole(Sld[3]->ValS());
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Saturation(p, v); };
    }
    if (m_tab == "淵を滑らかに")
        return [](ImgEngine* e, const QPolygon& p, double) { return e->SmoothEdges(p); };
    if (m_tab == "ﾉｲｽﾞの除去") {
        const bool per = chImg->isChecked();
        const int v = whole(Sld[4]->ValS());
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->NoiseRemove(p, per, v); };
    }
    if (m_tab == "ｽﾌﾟﾗｲﾝ補正") {
        QVector<int> X, Y;
        // Spline takes the centre first and the emphasis second, the reverse of the slider order
        // on the page.
        Spline(Sld[6]->ValS(), Sld[5]->ValS(), X, Y);
        const bool ycc = !opSpline[0]->isChecked();
        const bool c0 = chSpline[0]->isChecked(), c1 = chSpline[1]->isChecked(), c2 = chSpline[2]->isChecked();
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->ToneCurve(p, ycc, X, Y, c0, c1, c2); };
    }
    // A caption that matches none of the cases gives an empty Op.
    return {};
}
