// Binds the editor's dialog choices to the dialogs.
#include "imageedit/ImgDialogs.h"
#include "imageedit/spDpi.h"
#include "imageedit/spImgC.h"
#include "imageedit/spImgH.h"
#include "imageedit/spImgK.h"
#include "imageedit/spImgR.h"
#include "platform/image/ImgEngine.h"
#include "core/shared/Globals.h"

// Builds a table from choice number to a function that creates one dialog under gFmWnd, runs its
// Act and returns the ok flag. The entries share a signature, so each ignores the arguments its
// dialog doesn't need: 0 and 3 hand on the text, 1 and 2 the four numbers, 4 a resolution pair. ok
// starts false, so a dialog that never sets it counts as not accepted.
QHash<int, uPcE::DialogFn> ImgDialogs::BuiltIn()
{
    QHash<int, uPcE::DialogFn> d;
    d.insert(0, [](ImgEngine* e, int& view, QString& code, const std::array<int, 4>&) {
        spImgC dlg(gFmWnd);
        bool ok = false;
        dlg.Act(e, view, code, ok);
        return ok;
    });
    d.insert(1, [](ImgEngine* e, int& view, QString&, const std::array<int, 4>& rng) {
        spImgH dlg(gFmWnd);
        bool ok = false;
        dlg.Act(e, view, rng, ok);
        return ok;
    });
    d.insert(2, [](ImgEngine* e, int& view, QString&, const std::array<int, 4>& rng) {
        spImgK dlg(gFmWnd);
        bool ok = false;
        dlg.Act(e, view, rng, ok);
        return ok;
    });
    d.insert(3, [](ImgEngine* e, int& view, QString& code, const std::array<int, 4>&) {
        spImgR dlg(gFmWnd);
        bool ok = false;
        dlg.Act(e, view, code, ok);
        return ok;
    });
    // The resolution travels as "x,y"; the picture's size comes from the engine.
    d.insert(4, [](ImgEngine* e, int&, QString& pair, const std::array<int, 4>&) {
        // A part that is missing or not a number reads as 0: "300" gives x = 300, y = 0.
        int x = pair.section(',', 0, 0).toInt(), y = pair.section(',', 1, 1).toInt();
        spDpi dlg(gFmWnd);
        bool ok = false;
        dlg.Act(x, y, e->Width(), e->Height(), ok);
        if (ok)
            pair = QString::number(x) + "," + QString::number(y);
        return ok;
    });
    return d;
}
