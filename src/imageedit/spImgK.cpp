// The effects dialog of the image editor.
#include "imageedit/spImgK.h"
#include "imageedit/uSld.h"
#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "platform/image/ImgEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>

namespace {
// Offers the special effects as tabs over three shared pages: channel check boxes, a list with two
// sliders, or up to two lists with one slider. SetPage looks the tab's caption up in two tables
// and fills the shared controls with its texts, ranges and start values. CurrentOp reads the same
// controls back and returns a function that runs the matching ImgEngine effect. A new effect
// therefore needs its caption in the constructor, a table row or page of its own, and a case in
// CurrentOp.
int whole(double v) { return int(Vb::roundEven(v)); }
} // namespace

spImgK::spImgK(QWidget* parent)
    : spImgTab("特殊効果", {"ｴﾝﾎﾞｽ", "ﾓｻﾞｲｸ", "輪郭", "ﾓｰｼｮﾝ", "波", "波紋", "渦巻", "ﾚﾝｽﾞ", "ｷｬﾝﾊﾟｽ", "色反転"},
               parent)
{
    // Page 0 gets no controls and is not selected by SetPage, which uses 1 to 3.
    for (auto*& p : m_page) {
        p = new QWidget(this);
        addPage(p);
    }
    { // 1: channel inversion
        auto* h = new QHBoxLayout(m_page[1]);
        const char* names[3] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i) {
            chRGB[i] = new QCheckBox(names[i], m_page[1]);
            h->addWidget(chRGB[i]);
            // clicked comes from the user only, so clearing the boxes in SetPage does not start a
            // redraw.
            connect(chRGB[i], &QCheckBox::clicked, this, [this] { changed(); });
        }
    }
    { // 2: a list and two sliders
        auto* g = new QGridLayout(m_page[2]);
        for (int i = 0; i < 3; ++i)
            Label1[i] = new QLabel(m_page[2]);
        cbImg[0] = new QComboBox(m_page[2]);
        Sld[0] = new uSld(m_page[2]);
        Sld[1] = new uSld(m_page[2]);
        g->addWidget(Label1[0], 0, 0);
        g->addWidget(cbImg[0], 0, 1);
        g->addWidget(Label1[1], 1, 0);
        g->addWidget(Sld[0], 1, 1);
        g->addWidget(Label1[2], 2, 0);
        g->addWidget(Sld[1], 2, 1);
    }
    { // 3: two lists and a slider
        auto* g = new QGridLayout(m_page[3]);
        for (int i = 3; i < 6; ++i)
            Label1[i] = new QLabel(m_page[3]);
        cbImg[1] = new QComboBox(m_page[3]);
        cbImg[2] = new QComboBox(m_page[3]);
        Sld[2] = new uSld(m_page[3]);
        g->addWidget(Label1[3], 0, 0);
        g->addWidget(cbImg[1], 0, 1);
        g->addWidget(Label1[4], 1, 0);
        g->addWidget(cbImg[2], 1, 1);
        g->addWidget(Label1[5], 2, 0);
        g->addWidget(Sld[2], 2, 1);
    }
    for (uSld* s : Sld)
        connect(s, &uSld::eCngVL, this, [this] { changed(); });
    for (QComboBox* c : cbImg)
        connect(c, &QComboBox::activated, this, [this] { changed(); });
}

// CurrentOp passes the position of the chosen entry to the engine, not its text, so the order of
// the comma-separated names carries the meaning.
void spImgK::SetList(int index, const QString& items)
{
    cbImg[index]->clear();
    cbImg[index]->addItems(items.split(','));
    cbImg[index]->setCurrentIndex(0);
}

void spImgK::SetPage()
{
    // One row describes page 2: the list's label and entries, then for each slider its label, the
    // five arguments of cOn and the start value. The rows are filled by position, so a changed
    // field order must be carried through the table.
    struct Two {
        const char* l0;
        const char* items;
        const char* l1;
        double mn0, mx0;
        int lc0;
        double st0;
        const char* c0;
        double v0;
        const char* l2;
        double mn1, mx1;
        int lc1;
        double st1;
        const char* c1;
        double v1;
    };
    static const QHash<QString, Two> two = {
        {"ﾓｻﾞｲｸ", {"ﾓｻﾞｲｸのｻｲｽﾞ(ﾋﾟｸｾﾙ)", "", "幅(1~100)", 1, 100, 10, 1, "", 10, "高(1~100)", 1, 100, 10, 1, "", 10}},
        {"ｴﾝﾎﾞｽ",
         {"ﾌｨﾙﾀ ﾏｽｸ", "0,1,2,3,4,5,6,7", "ｴｯｼﾞ強調", 1, 5, 1, 1, "弱⇒", 3, "背景の輝度", 0, 255, 10, 1, "暗⇒", 100}},
        {"ﾓｰｼｮﾝ",
         {"ﾌｨﾙﾀ ﾏｽｸ", "線形,放射状,拡大", "ぼかし長さ", 0, 255, 10, 2, "", 30, "ぼかし角度", 0, 360, 10, 1, "", 20}},
        {"渦巻", {"", "", "角度", 1, 360, 10, 1, "", 360, "ねじり", 0, 1, 0, 0.1, "", 1}},
        {"波", {"波の方向", "横,縦", "波長", 0, 500, 10, 1, "", 100, "位相", 0, 1, 1, 0.1, "", 0.5}},
        {"波紋", {"波の反射", "しない,する", "波長", 0, 20, 1, 0.1, "", 10, "位相", 0, 10, 1, 0.1, "", 0.5}},
    };
    // The same for page 3, with two lists and one slider; only the outline effect has entries for
    // the second list.
    struct One {
        const char* l3;
        const char* items1;
        const char* l4;
        const char* items2;
        const char* l5;
        double mn, mx;
        int lc;
        double st;
        const char* c;
        double v;
    };
    static const QHash<QString, One> one = {
        {"輪郭",
         {"処理ﾌﾞﾚｰﾝ", "Yellow,Red,Green,Blue", "行列ﾊﾟﾀﾝ", "差分,Roberts,Sobel", "輪郭線の明るさ", 0, 100, 10, 1,
          "暗⇒", 10}},
        {"ｷｬﾝﾊﾟｽ", {"目地方向", "上→右,上→左,下→左,下→右", "", "", "目地の深さ", 0, 255, 10, 2, "", 20}},
        {"ﾚﾝｽﾞ", {"外側の背景色の描画", "塗る,塗らない", "", "", "ﾚﾝｽﾞの倍率", 0, 10, 1, 0.1, "", 3}},
    };
    if (m_tab == "色反転") {
        frImg->setCurrentWidget(m_page[1]);
        for (QCheckBox* c : chRGB)
            c->setChecked(false);
    } else if (two.contains(m_tab)) {
        const Two& t = two[m_tab];
        frImg->setCurrentWidget(m_page[2]);
        Label1[0]->setText(t.l0);
        // A substring test: of the captions in the first table only these two are found in the
        // text, and for them the list is hidden and not refilled.
        const bool list = !QString("ﾓｻﾞｲｸ.渦巻").contains(m_tab);
        cbImg[0]->setVisible(list);
        if (list)
            SetList(0, t.items);
        Label1[1]->setText(t.l1);
        Sld[0]->cOn(t.mn0, t.mx0, t.lc0, t.st0, t.c0);
        // The range comes first, because the slider is shared and may still hold that of the
        // previous tab: swirl starts at 360, while mosaic ends at 100.
        Sld[0]->setValS(t.v0);
        Label1[2]->setText(t.l2);
        Sld[1]->cOn(t.mn1, t.mx1, t.lc1, t.st1, t.c1);
        Sld[1]->setValS(t.v1);
    } else if (one.contains(m_tab)) {
        const One& o = one[m_tab];
        frImg->setCurrentWidget(m_page[3]);
        // The second list belongs to the outline effect alone; for canvas and lens it is hidden
        // with its label.
        const bool outline = m_tab == "輪郭";
        Label1[3]->setText(o.l3);
        SetList(1, o.items1);
        Label1[4]->setVisible(outline);
        cbImg[2]->setVisible(outline);
        if (outline) {
            Label1[4]->setText(o.l4);
            SetList(2, o.items2);
        }
        Label1[5]->setText(o.l5);
        Sld[2]->cOn(o.mn, o.mx, o.lc, o.st, o.c);
        Sld[2]->setValS(o.v);
    }
}

spImgTab::Op spImgK::CurrentOp()
{
    // Read for every tab, including controls on pages that are not shown; each case below uses
    // only the values its own page supplies.
    const double a = Sld[0]->ValS(), b = Sld[1]->ValS(), c = Sld[2]->ValS();
    const int l0 = cbImg[0]->currentIndex(), l1 = cbImg[1]->currentIndex(), l2 = cbImg[2]->currentIndex();
    if (m_tab == "色反転") {
        const bool r = chRGB[0]->isChecked(), g = chRGB[1]->isChecked(), bl = chRGB[2]->isChecked();
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Invert(p, r, g, bl); };
    }
    if (m_tab == "ﾓｻﾞｲｸ")
        return [=](ImgEngine* e, const QPolygon& p, double s) {
            // Width and height are sizes in pixels, so they follow the scale s of the picture the
            // effect runs on.
            return e->Mosaic(p, scaled(whole(a), s), scaled(whole(b), s));
        };
    if (m_tab == "ｴﾝﾎﾞｽ")
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Emboss(p, l0, whole(a), whole(b)); };
    if (m_tab == "ﾓｰｼｮﾝ")
        return
            [=](ImgEngine* e, const QPolygon& p, double s) { return e->Motion(p, l0, scaled(whole(a), s), whole(b)); };
    if (m_tab == "渦巻")
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Swirl(p, a, b); };
    if (m_tab == "波")
        return [=](ImgEngine* e, const QPolygon& p, double s) {
            // The wavelength and the fixed 10 both follow the scale; the phase b is passed as it
            // stands.
            return e->Wave(p, l0, scaled(whole(a), s), scaled(10, s), b);
        };
    if (m_tab == "波紋")
        return [=](ImgEngine* e, const QPolygon& p, double s) { return e->Ripple(p, 20.0 * s, a * s, b, l0 == 1); };
    if (m_tab == "輪郭")
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Outline(p, l1, l2, whole(c)); };
    if (m_tab == "ｷｬﾝﾊﾟｽ")
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Canvas(p, l1, whole(c)); };
    if (m_tab == "ﾚﾝｽﾞ")
        return [=](ImgEngine* e, const QPolygon& p, double) { return e->Lens(p, c, l1 == 0); };
    return {};
}
