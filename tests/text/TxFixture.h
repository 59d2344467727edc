/*
 * Builds documents by driving a TxEngine the way typing would: attributes are set, then text,
 * pictures, tables and frames go in at the current input position. One builder covers the engine's
 * features in a small document, the other repeats a chapter to reach a wanted length, and both
 * draw their pictures as files in the directory given. The engine's input position, attributes and
 * active frame carry over from one call to the next, so the order of the calls decides what the
 * document holds. The directory must exist beforehand, since saving an image creates none.
 */
#pragma once
// Documents built through the engine's API for the text tests and the benchmark.
#include "platform/text/TxEngine.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace txfixture {
using namespace ptext;

inline QString writePicture(const QString& dir, const QString& name, const QColor& c, const char* fmt, int w = 40,
                            int h = 30)
{
    // RGB32 has no alpha channel, so the same drawing can be written as PNG or as JPEG. The top
    // left quarter is white, 20 by 15 of the default 40 by 30, so the picture is not one flat
    // colour.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::white);
    // The painter lets go of the image before it is saved.
    p.end();
    QString path = dir + "/" + name;
    img.save(path, fmt);
    return path;
}

// The text ends no paragraph by itself; a caller that wants a new paragraph passes a line feed.
inline void para(TxEngine& e, const QString& text) { e.setSelText(text); }

// Every feature the engine holds, in one small document.
inline void buildFeatures(TxEngine& e, const QString& dir)
{
    TxPage pg;
    pg.width = 11906;
    pg.height = 16838;
    // The left margin is the one page measure that is not a whole number.
    pg.left = 850.5;
    pg.top = 1000;
    pg.right = 567;
    pg.bottom = 700;
    e.setPage(pg);
    // heading look
    e.setFontName("IPAGothic");
    e.setFontSize(14);
    e.setBold(true);
    e.setTextColor(0x505A85);
    e.setAttr(TxAttr::IndentLeft, 160);
    e.setAttr(TxAttr::SpaceBefore, 180);
    e.setAttr(TxAttr::SpaceAfter, 160);
    e.setLineSpacing(0, 336);
    e.setAttr(TxAttr::Frame19, 7936);
    // The emoji takes two QChars, so this text of six characters is seven positions long.
    para(e, QString::fromUtf8("見出し一 😀"));
    para(e, "\n");
    // What was set for the heading would carry on into the body text, so each look that should end
    // is reset by hand. The font name and the line spacing stay as set.
    e.setBold(false);
    e.setFontSize(10);
    e.setTextColor(0);
    e.setAttr(TxAttr::IndentLeft, 60);
    e.setAttr(TxAttr::SpaceBefore, 0);
    e.setAttr(TxAttr::SpaceAfter, 0);
    e.setAttr(TxAttr::Frame19, 0);
    e.setAttr(TxAttr::Kept48, 3);
    e.setAttr(TxAttr::Kept53, 5);
    para(e,
         QString::fromUtf8("本文の段落です。") + QChar(11)
             + QString::fromUtf8("改行の後 & <記号> \"引用\"  二つの空白"));
    para(e, "\n");
    // typed fields
    para(e, QString::fromUtf8("タグ:"));
    // The id returned is what ties the type, data and edit attribute to the field.
    int f1 = e.insertField(QString::fromUtf8("他の頁"));
    e.setFieldType(f1, 2);
    e.setFieldData(f1, "TG_1005");
    e.setFieldEditAttr(f1, 149);
    para(e, " ");
    int f2 = e.insertField(QString::fromUtf8("東京"));
    e.setFieldType(f2, 2);
    e.setFieldData(f2, QString::fromUtf8("TP_首都です"));
    e.setFieldEditAttr(f2, 149);
    para(e, " ");
    int f3 = e.insertField("link");
    e.setFieldType(f3, 1);
    // The space and the ampersand must come back unchanged, though XML needs the ampersand
    // escaped.
    e.setFieldData(f3, "http://example.com/a b?x=1&y=2");
    e.setFieldEditAttr(f3, 149);
    para(e, " ");
    int f4 = e.insertField("[FD]");
    e.setFieldType(f4, 1);
    e.setFieldData(f4, "@");
    e.setFieldEditAttr(f4, 149);
    para(e, " ");
    int f5 = e.insertField("two");
    e.setFieldType(f5, 2);
    e.setFieldData(f5, "TG_12_34");
    e.setFieldEditAttr(f5, 149);
    para(e, "\n");
    // coloured, centred paragraph with italic, underline, strike and background
    e.setAttr(TxAttr::Alignment, 2);
    e.setItalic(true);
    e.setUnderline(true);
    e.setStrike(true);
    e.setBackColor(0x00FFFF);
    para(e, QString::fromUtf8("色付き"));
    e.setItalic(false);
    e.setUnderline(false);
    e.setStrike(false);
    // The background is reset with -1, since 0 is itself a colour, black.
    e.setBackColor(-1);
    para(e, "\n");
    e.setAttr(TxAttr::Alignment, 0);
    // pictures: inline PNG and anchored JPEG
    e.insertPicture(writePicture(dir, "a.png", Qt::red, "PNG"));
    e.insertAnchoredPicture(writePicture(dir, "b.jpg", Qt::blue, "JPEG"), -1, 2, 0, 0, 100, 100, 3, 320, 320, 320, 320);
    // The anchored picture is found as the last id in the list. Its record is a copy, so the
    // changes count only once setPicture hands it back.
    int pid = e.pictureIds().last();
    TxPicture p = e.picture(pid);
    p.insertSetting = 2;
    p.htmlFormat = 4;
    p.saveMode = 1;
    e.setPicture(pid, p);
    para(e, "\n");
    // a table with a merged cell, a background and text
    e.insertTable(3, 3);
    int t = e.tableIds().last();
    e.setCellText(t, 1, 1, "A1");
    e.setCellText(t, 1, 2, QString::fromUtf8("表の中"));
    e.setCellText(t, 2, 3, "C2");
    // Rows and columns count from 1, and cellStart is one more than the position setSelection
    // takes. An empty selection in a cell picks the cell that the next calls format.
    e.setSelection(e.cellStart(t, 2, 1) - 1, 0);
    e.setCellBackground(0xCCFFCC);
    e.setSelection(e.cellStart(t, 1, 3) - 1, 0);
    e.setCellBorderWidth(30);
    e.setCellPadding(60);
    e.setCellVerticalAlign(1);
    e.setSelection(e.cellStart(t, 3, 1) - 1, 0);
    // The length reaches one position past the start of the second cell, so both cells are
    // touched. With starts 41 and 45 the selection is position 40, length 5, ending at 45, while
    // the second cell begins at 44.
    e.setSelection(e.cellStart(t, 3, 1) - 1, e.cellStart(t, 3, 2) - e.cellStart(t, 3, 1) + 1);
    e.mergeCells();
    // Without this the next text would go into the table.
    e.setSelStart(e.textLength());
    // lists
    para(e, "\n");
    e.setListSetting(2);
    // The last line feed leaves an empty paragraph, which the next list setting then turns into a
    // numbered one.
    para(e, "bullet one\nbullet two\n");
    e.setListSetting(3);
    para(e, "number one\n");
    e.setListSetting(1);
    // page break and a frame pair
    para(e, QString(QChar(12)) + "after page break\n");
    int fr = e.insertFrame(-1, 1, 0, 0, 6000, 1000, 2, 100, 100, 100, 100);
    TxFrame fs = e.frame(fr);
    fs.background = 0xFAFEFE;
    e.setFrame(fr, fs); // RGB(254,254,250)
    // Text goes into the active frame until activateFrame(0) returns the input to the body.
    e.activateFrame(fr);
    e.setFontSize(9);
    e.setSelText(QStringLiteral("[Iframe:%1]").arg(fr) + QChar(11) + "http://example.com/map");
    e.activateFrame(0);
    int sc = e.insertFrame(-1, 1, 0, 0, 6000, 1000, 2, 100, 100, 100, 100);
    TxFrame ss = e.frame(sc);
    // Red is the lowest byte, so 0xFEFAFE is red 254, green 250, blue 254.
    ss.background = 0xFEFAFE;
    e.setFrame(sc, ss);
    e.activateFrame(sc);
    e.setSelText(QStringLiteral("[Script:%1]").arg(sc) + QChar(11) + "alert(1);");
    e.activateFrame(0);
    e.setSelStart(e.textLength());
    // a plain frame holding a paragraph and a table
    int tf = e.insertFrame(-1, 2, 0, 0, 3000, 2000, 3, 100, 100, 100, 100);
    e.activateFrame(tf);
    e.setSelText(QString::fromUtf8("枠の中\n"));
    e.insertTable(1, 2);
    // The input position is inside the new table, so the engine can name it from there.
    int ft = e.tableAtInput();
    e.setCellText(ft, 1, 2, "cell");
    e.activateFrame(0);
    e.setSelStart(e.textLength());
    para(e, QString::fromUtf8("最後の段落"));
    // header and footer
    e.setHeaderFooterKinds(1 | 8);
    e.activateHeaderFooter(1);
    e.setAttr(TxAttr::Alignment, 1);
    e.setSelText("Header");
    e.activateHeaderFooter(8);
    e.setSelText(QString::fromUtf8("フッター"));
    e.activateHeaderFooter(0);
}

// A long document: pages of paragraphs, with a table and a picture every few pages.
inline void buildLong(TxEngine& e, const QString& dir, int pages, bool extras)
{
    // The picture is written once and inserted many times. Without extras no file is made and the
    // directory is not used.
    QString pic = extras ? writePicture(dir, "long.png", Qt::darkGreen, "PNG", 120, 80) : QString();
    for (int pg = 0; pg < pages; ++pg) {
        e.setFontSize(14);
        e.setBold(true);
        e.setSelText(QString::fromUtf8("第%1章 見出し\n").arg(pg + 1));
        e.setFontSize(10);
        e.setBold(false);
        for (int i = 0; i < 12; ++i)
            e.setSelText(
                QString::fromUtf8("これは%1頁目の%2番目の段落です。The quick brown fox jumps over the lazy dog.\n")
                    .arg(pg + 1)
                    .arg(i + 1));
        // Ten pages get the extras four times, at pg 0, 3, 6 and 9.
        if (extras && pg % 3 == 0) {
            e.insertPicture(pic);
            e.setSelText("\n");
            e.insertTable(3, 4);
            int t = e.tableIds().last();
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 4; ++c)
                    e.setCellText(t, r, c, QStringLiteral("%1-%2").arg(r).arg(c));
            e.setSelStart(e.textLength());
            e.setSelText("\n");
        }
        // Each chapter ends in a page break, the last one too, so the text closes with a break.
        e.setSelText(QString(QChar(12)));
    }
}
} // namespace txfixture
