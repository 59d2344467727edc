// Times one slider step of the corrections and effects dialogs on a 6000 x 4000
// picture (the preview is computed on a reduced copy, off the window's thread),
// beside the same Magick++ operation on the whole picture in the same run.
#include "imageedit/spImgH.h"
#include "imageedit/spImgK.h"
#include "imageedit/uSld.h"
#include "platform/base/Prompt.h"
#include "platform/image/ImgEngine.h"
#include "BenchUtil.h"

#include <Magick++.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <cstdio>
#include <functional>

using BenchUtil::timed;

namespace {
struct Case {
    bool effect; // the effects dialog, else the corrections dialog
    const char* tab;
    int slider;
    QStringList values; // one slider step each
    std::function<void(Magick::Image&)> direct;
};

// Average milliseconds of one slider step in the dialog.
double perStep(ImgEngine& editor, const Case& c)
{
    double total = 0;
    Prompt::Script::Dialog([&](QDialog* d) {
        auto* t = static_cast<spImgTab*>(d);
        for (int i = 0; i < t->TabS->count(); ++i)
            if (t->TabS->tabText(i) == c.tab)
                t->TabS->setCurrentIndex(i);
        t->ssRbn->setChecked(true);
        t->waitPreview();
        uSld* s = c.effect ? static_cast<spImgK*>(t)->Sld[c.slider] : static_cast<spImgH*>(t)->Sld[c.slider];
        for (const QString& v : c.values)
            total += timed([&] {
                s->txSld->setText(v);
                t->waitPreview();
            });
        t->MenuResult(QString());
        return int(QDialog::Rejected);
    });
    int view = 1;
    bool ok = false;
    if (c.effect) {
        spImgK k;
        k.Act(&editor, view, {0, 0, 0, 0}, ok);
    } else {
        spImgH h;
        h.Act(&editor, view, {0, 0, 0, 0}, ok);
    }
    return total / c.values.size();
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ImgEngine::Init();
    Prompt::Script::Enable(true);
    const QImage src = BenchUtil::picture(6000, 4000);
    Magick::Image base;
    base.read(size_t(src.width()), size_t(src.height()), "BGRA", Magick::CharPixel, src.constBits());
    base.matte(false);
    ImgEngine editor;
    editor.Import(src);

    const Case cases[] = {
        {false, "ぼかし", 3, {"3", "4", "5"}, [](Magick::Image& m) { m.blur(0, 4); }},
        {false, "彩度", 3, {"50", "100", "150"}, [](Magick::Image& m) { m.modulate(100, 200, 100); }},
        {false, "ｼｬｰﾌﾟ", 3, {"10", "20", "30"}, [](Magick::Image& m) { m.unsharpmask(0, 1.0, 4, 0); }},
        {true, "渦巻", 0, {"90", "180", "270"}, [](Magick::Image& m) { m.swirl(180); }},
        {true, "ﾓｰｼｮﾝ", 0, {"20", "40", "60"}, [](Magick::Image& m) { m.motionBlur(0, 13, 20); }},
    };
    std::printf("%-10s %16s %18s %8s\n", "operation", "preview ms/step", "Magick++ full ms", "ratio");
    for (const Case& c : cases) {
        const double step = perStep(editor, c);
        Magick::Image m = base;
        m.modifyImage();
        const double full = timed([&] { c.direct(m); });
        std::printf("%-10s %16.1f %18.1f %8.2f\n", c.tab, step, full, step / full);
    }
    return 0;
}
