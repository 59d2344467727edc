/*
 * Loads and saves the settings records, one group of the store to each. The yIni instance is
 * shared and works on a current group, so every Read and Write selects its own with GetGtx before
 * touching a key; LEFT, for one, is used by both the main window and the thumbnail window. A Write
 * ends with SetGtx once its values are set. The two thumbnail records share readLayout and
 * writeLayout for the keys they have in common.
 */
#include "imageapp/FotrelSettings.h"

#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "imageapp/McrText.h"

namespace {
const QString kScreen = QStringLiteral("画面");
const QString kMacros = QStringLiteral("マクロ");
const QString kThumbList = QStringLiteral("THUMB_LIST");
const QString kThumbWindow = QStringLiteral("THUMB");
// The index is 0-based and the key 1-based: editor 0 is kept under PC_EXE1.
QString editorKey(int i) { return "PC_EXE" + QString::number(i + 1); }

// The list reads its numbers cut to whole ones, the window rounds them.
FotrelThumbLayout readLayout(const FotrelThumbLayout& def, qint32 (*whole)(double))
{
    // Reads from whatever group is current, so the caller must have selected its own first.
    yIni& ini = yIni::inst();
    FotrelThumbLayout l;
    l.columns = whole(ini.vGtVal("列数", def.columns));
    l.rows = whole(ini.vGtVal("行数", def.rows));
    l.size = whole(ini.vGtVal("PC_SIZE", def.size));
    l.names = ini.vGtVal("DISP_NAME", def.names);
    return l;
}

// Drops the fraction toward zero, 2.7 giving 2; the value must fit 32 bits, as the conversion is
// undefined beyond that.
qint32 cut(double v) { return qint32(v); }

// Neither selects the group nor calls SetGtx; the caller does both around it, so its own keys can
// go into the same group.
void writeLayout(const FotrelThumbLayout& l)
{
    yIni& ini = yIni::inst();
    ini.SetVal("列数", l.columns);
    ini.SetVal("行数", l.rows);
    ini.SetVal("PC_SIZE", l.size);
    ini.SetVal("DISP_NAME", l.names);
}
} // namespace

FotrelScreen FotrelScreen::Read(qint32 screenWidth, qint32 screenHeight)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kScreen);
    FotrelScreen s;
    // On a screen 15000 twips wide the defaults are a left of 1500 and a width of 10500.
    s.left = Vb::toInt32(ini.vGtVal("LEFT", screenWidth * 0.1));
    s.top = Vb::toInt32(ini.vGtVal("TOP", screenHeight * 0.1));
    s.width = Vb::toInt32(ini.vGtVal("WIDTH", screenWidth * 0.7));
    s.height = Vb::toInt32(ini.vGtVal("HEIGHT", screenHeight * 0.7));
    s.dirHeight = Vb::toInt32(ini.vGtVal("DIR_HI", 0));
    s.treeWidth = Vb::toInt32(ini.vGtVal("TRE_WD", 0));
    s.pictureHeight = Vb::toInt32(ini.vGtVal("PCE_HI", 0));
    s.stamp = ini.vGtVal("STAMP", QString());
    for (int i = 0; i < 3; ++i)
        s.editors[i] = ini.vGtVal(editorKey(i), QString());
    s.ranges = ini.vGtVal("PC_RNG", QString());
    s.thumbDrag = ini.vGtVal("TMB_DR", false);
    return s;
}

void FotrelScreen::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kScreen);
    ini.SetVal("LEFT", left);
    ini.SetVal("TOP", top);
    ini.SetVal("WIDTH", width);
    ini.SetVal("HEIGHT", height);
    ini.SetVal("DIR_HI", dirHeight);
    ini.SetVal("TRE_WD", treeWidth);
    ini.SetVal("PCE_HI", pictureHeight);
    ini.SetVal("STAMP", stamp);
    for (int i = 0; i < 3; ++i)
        ini.SetVal(editorKey(i), editors[i]);
    ini.SetVal("PC_RNG", ranges);
    ini.SetVal("TMB_DR", thumbDrag);
    ini.SetGtx();
}

FotrelMacros FotrelMacros::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kMacros);
    // The stored single line is turned back into CR LF text here, so the rest of the program never
    // handles the "~" form.
    return {McrText::FromStored(ini.vGtVal("COMMAND", QString()))};
}

void FotrelMacros::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kMacros);
    ini.SetVal("COMMAND", McrText::ToStored(text));
    ini.SetGtx();
}

FotrelThumbList FotrelThumbList::Read()
{
    yIni::inst().GetGtx(kThumbList);
    FotrelThumbList t;
    // The new record's own layout serves as the defaults: 1 column, 3 rows, size 100, no names.
    t.layout = readLayout(t.layout, cut);
    return t;
}

void FotrelThumbList::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kThumbList);
    writeLayout(layout);
    ini.SetGtx();
}

FotrelThumbWindow FotrelThumbWindow::Read()
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kThumbWindow);
    FotrelThumbWindow t;
    // Same keys as the list, but with this record's defaults of 3, 5 and 200.
    t.layout = readLayout(t.layout, Vb::toInt32);
    t.left = Vb::toInt32(ini.vGtVal("LEFT", 0));
    t.top = Vb::toInt32(ini.vGtVal("TOP", 0));
    t.width = Vb::toInt32(ini.vGtVal("WIDTH", 0));
    t.height = Vb::toInt32(ini.vGtVal("HEIGHT", 0));
    return t;
}

void FotrelThumbWindow::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kThumbWindow);
    ini.SetVal("LEFT", left);
    ini.SetVal("TOP", top);
    ini.SetVal("WIDTH", width);
    ini.SetVal("HEIGHT", height);
    writeLayout(layout);
    ini.SetGtx();
}
