// The corrections and effects dialogs driven offscreen: each tab's operation on
// the picture (a table of tabs and the pixel property each must show), pixels
// outside the selection untouched for "内側" and inside for "外側", stacking by
// tab change, "戻す", the closed menu, the reduced preview and exact undo.
#include "imageedit/spImgH.h"
#include "imageedit/spImgK.h"
#include "imageedit/uSld.h"
#include "platform/base/Prompt.h"
#include "ImgTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QtTest>

using namespace ImgTestUtil;

namespace {
const QRect kSel(10, 8, 31, 23); // (10, 8)-(40, 30), corners included

// Runs the dialog of a group with a handler that sets it up and answers the menu.
template<class D> void run(uPcE& ed, const QString& group, std::function<void(D*)> fn)
{
    Prompt::Script::Dialog([fn](QDialog* d) {
        if (auto* x = qobject_cast<D*>(d))
            fn(x);
        return d->result();
    });
    ed.pcAct(group, "詳細指定");
}

// Pixels that differ between two pictures, inside and outside the selection.
void diff(const QImage& a, const QImage& b, int& inside, int& outside)
{
    inside = outside = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++(kSel.contains(x, y) ? inside : outside);
}

// The picture changed inside the selection and nowhere else.
void onlyInside(const QImage& before, const QImage& after)
{
    int in = 0, out = 0;
    diff(before, after, in, out);
    QCOMPARE(out, 0);
    QVERIFY(in > 0);
}

void tab(spImgTab* d, const QString& caption)
{
    for (int i = 0; i < d->TabS->count(); ++i)
        if (d->TabS->tabText(i) == caption)
            d->TabS->setCurrentIndex(i);
    QCOMPARE(d->CurrentTab(), caption);
}

void draw(spImgTab* d)
{
    d->ssRbn->setChecked(true);
    d->waitPreview();
}
} // namespace

class TestAdjust : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;

    std::unique_ptr<uPcE> loaded(bool select = true, int depth = 0)
    {
        auto ed = editor(dir);
        QString f = write(dir + "/p.bmp", picture(60, 40), depth);
        ed->pcOpen(0, f, true);
        if (select)
            ed->GetObject()->SetSelection(kSel.left(), kSel.top(), kSel.right(), kSel.bottom());
        return ed;
    }
    static QImage pixels(uPcE& ed) { return ed.GetObject()->ToQImage(); }

private slots:
    void init() { home = freshUser(dir, false); }
    void cleanup() { spImgTab::PreviewSide = 1600; }

    void toneCurvePoints()
    {
        struct Case {
            double c, e;
            QVector<int> X, Y;
        };
        const Case cases[] = {
            {0, 0, {0, 64, 128, 192, 255}, {0, 64, 128, 192, 255}},
            {50, 0, {128, 160, 192, 224, 255}, {128, 160, 192, 224, 255}},
            {-50, 0, {0, 32, 64, 96, 128}, {0, 32, 64, 96, 128}},
            {0, 100, {0, 64, 128, 192, 255}, {0, 0, 128, 255, 255}},
            {0, -100, {0, 64, 128, 192, 255}, {0, 128, 128, 128, 255}},
            {0, 50, {0, 64, 128, 192, 255}, {0, 32, 128, 224, 255}},
        };
        for (const Case& c : cases) {
            QVector<int> X, Y;
            spImgH::Spline(c.c, c.e, X, Y);
            QCOMPARE(X, c.X);
            QCOMPARE(Y, c.Y);
        }
    }

    void correctionsTabsChangeOnlyTheSelection_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("value");
        // pixel property inside the selection: "brighter", "grey" or "changed"
        QTest::addColumn<QString>("property");
        QTest::newRow("brightness, linked") << "明度" << 0 << "40"
                                            << "brighter";
        QTest::newRow("saturation -100") << "彩度" << 3 << "-100"
                                         << "grey";
        QTest::newRow("blur") << "ぼかし" << 3 << "3"
                              << "changed";
        QTest::newRow("sharpen") << "ｼｬｰﾌﾟ" << 3 << "80"
                                 << "changed";
        QTest::newRow("tone curve") << "ｽﾌﾟﾗｲﾝ補正" << 5 << "100"
                                    << "changed";
        QTest::newRow("noise removal") << "ﾉｲｽﾞの除去" << 4 << "2"
                                       << "changed";
    }
    void correctionsTabsChangeOnlyTheSelection()
    {
        QFETCH(QString, tab);
        QFETCH(int, slider);
        QFETCH(QString, value);
        QFETCH(QString, property);
        auto ed = loaded();
        const QImage before = pixels(*ed);
        run<spImgH>(*ed, "補正", [&](spImgH* d) {
            ::tab(d, tab);
            d->chColor->setChecked(true);
            draw(d);
            d->Sld[slider]->txSld->setText(value);
            d->waitPreview();
            if (tab == "明度") { // linked: the other two follow without events
                QCOMPARE(d->Sld[1]->ValS(), 40.0);
                QCOMPARE(d->Sld[2]->ValS(), 40.0);
            }
            d->MenuResult(spImgFrm::MenuUpdate());
        });
        QCOMPARE(ed->EdtMode(), QString("編集"));
        const QImage after = pixels(*ed);
        onlyInside(before, after);
        const QRgb b = before.pixel(20, 15), a = after.pixel(20, 15);
        if (property == "brighter")
            QCOMPARE(a, qRgb(std::min(255, qRed(b) + 40), std::min(255, qGreen(b) + 40), std::min(255, qBlue(b) + 40)));
        else if (property == "grey")
            QVERIFY(std::abs(qRed(a) - qGreen(a)) <= 1 && std::abs(qGreen(a) - qBlue(a)) <= 1);
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(pixels(*ed), before);
    }

    void effectsTabsChangeOnlyTheSelection_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("property");
        QTest::newRow("red inverted") << "色反転"
                                      << "red";
        QTest::newRow("mosaic 10 x 10") << "ﾓｻﾞｲｸ"
                                        << "cells";
        QTest::newRow("emboss grey") << "ｴﾝﾎﾞｽ"
                                     << "grey";
        for (const char* t : {"輪郭", "ﾓｰｼｮﾝ", "波", "波紋", "渦巻", "ﾚﾝｽﾞ", "ｷｬﾝﾊﾟｽ"})
            QTest::newRow(t) << QString(t) << "changed";
    }
    void effectsTabsChangeOnlyTheSelection()
    {
        QFETCH(QString, tab);
        QFETCH(QString, property);
        auto ed = loaded();
        const QImage before = pixels(*ed);
        run<spImgK>(*ed, "効果", [&](spImgK* d) {
            ::tab(d, tab);
            if (tab == "色反転") {
                QVERIFY(!d->chRGB[0]->isChecked() && !d->chRGB[1]->isChecked() && !d->chRGB[2]->isChecked());
                d->chRGB[0]->click();
            }
            if (tab == "渦巻")
                QVERIFY(d->Label1[0]->text().isEmpty() && d->cbImg[0]->isHidden());
            draw(d);
            d->MenuResult(spImgFrm::MenuUpdate());
        });
        const QImage after = pixels(*ed);
        onlyInside(before, after);
        const QRgb b = before.pixel(20, 15), a = after.pixel(20, 15);
        if (property == "red")
            QCOMPARE(a, qRgb(255 - qRed(b), qGreen(b), qBlue(b)));
        else if (property == "grey")
            QVERIFY(qRed(a) == qGreen(a) && qGreen(a) == qBlue(a));
        else if (property == "cells") // one colour across a cell from the selection's corner
            QCOMPARE(after.pixel(19, 17), after.pixel(10, 8));
        ed->pcAct("画像編集", "編集を一つ戻す");
        QCOMPARE(pixels(*ed), before);
    }

    void outsideAndWholePicture()
    {
        // "外側" changes only what lies outside; without a selection all changes.
        for (bool select : {true, false}) {
            auto ed = loaded(select);
            const QImage before = pixels(*ed);
            run<spImgK>(*ed, "効果", [](spImgK* d) {
                ::tab(d, "色反転");
                d->opRect[1]->setChecked(true);
                for (QCheckBox* c : d->chRGB)
                    c->click();
                draw(d);
                d->MenuResult(spImgFrm::MenuUpdate());
            });
            int in = 0, out = 0;
            diff(before, pixels(*ed), in, out);
            QCOMPARE(out, 60 * 40 - kSel.width() * kSel.height());
            QCOMPARE(in, select ? 0 : kSel.width() * kSel.height());
        }
    }

    void drawStackUndoAndClosedMenu()
    {
        auto ed = loaded(false);
        const QImage before = pixels(*ed);
        run<spImgH>(*ed, "補正", [&](spImgH* d) {
            ::tab(d, "明度");
            // Released "Draw": moving a slider changes nothing.
            d->Sld[0]->txSld->setText("100");
            QVERIFY(!d->Applied());
            draw(d);
            QVERIFY(d->Applied());
            // "戻す" drops the current tab's change.
            d->lbCom[1]->click();
            QCOMPARE(d->Preview()->ToQImage(), before);
            draw(d);
            d->Sld[0]->txSld->setText("60");
            d->waitPreview();
            // A tab change commits it; "戻す" then keeps it.
            ::tab(d, "彩度");
            const QImage committed = d->Preview()->ToQImage();
            QVERIFY(committed != before);
            QVERIFY(!d->ssRbn->isChecked());
            draw(d);
            d->Sld[3]->txSld->setText("-100");
            d->waitPreview();
            d->lbCom[1]->click();
            QCOMPARE(d->Preview()->ToQImage(), committed);
            // A menu closed without a choice writes nothing.
            d->MenuResult(QString());
        });
        QCOMPARE(ed->EdtMode(), QString("読込"));
        QCOMPARE(pixels(*ed), before);
        // Refused below 24 bits: the message, no dialog.
        auto ed8 = loaded(false, 8);
        Prompt::Script::Clear();
        ed8->pcAct("効果", "詳細指定");
        QCOMPARE(Prompt::Script::Last().text, QString("ｴﾌｪｸﾄ処理は 24Bit Color 以上必要です"));
    }

    void reducedPreviewAppliesAtFullSize()
    {
        // A picture larger than the preview side is previewed reduced, and the
        // stacked operations run on the picture itself: the result is that of
        // the same operations at full size.
        spImgTab::PreviewSide = 30;
        auto ed = loaded(false);
        auto ref = loaded(false);
        run<spImgK>(*ed, "効果", [](spImgK* d) {
            QVERIFY(d->Scale() < 1.0);
            QCOMPARE(d->Preview()->Width(), 30);
            ::tab(d, "色反転");
            d->chRGB[1]->click();
            d->chRGB[2]->click();
            draw(d);
            ::tab(d, "ﾓｻﾞｲｸ");
            draw(d);
            d->MenuResult(spImgFrm::MenuUpdate());
        });
        ref->pcAct("色反転", "Green");
        ref->pcAct("色反転", "Blue");
        ref->pcAct("効果", "ﾓｻﾞｲｸ");
        QCOMPARE(ed->GetObject()->Width(), 60);
        QCOMPARE(pixels(*ed), pixels(*ref));
    }

    void engineKeepsValuesInRange()
    {
        // Values past the sliders: no division by zero, no endless effect.
        ImgEngine e;
        const int h = e.Import(picture(40, 30));
        e.Mode = 1;
        QVERIFY(e.Wave(QPolygon(), 0, 0, 10, 0.5));
        QVERIFY(e.Ripple(QPolygon(), 20, 0, 0.5, false));
        QVERIFY(e.Lens(QPolygon(), 0, false));
        QVERIFY(e.Swirl(QPolygon(), 1e9, 0));
        QVERIFY(e.Blur(QPolygon(), 1000000));
        QVERIFY(e.Motion(QPolygon(), 2, 1000000, 20));
        ImgEngine::Free(h);
    }
};

QTEST_MAIN(TestAdjust)
#include "test_adjust.moc"
