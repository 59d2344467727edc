// HTML export in the shape the page converter reads, checked against a golden
// file, and HTML import.
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/text/TxHtml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace ptext;

// Exports documents to HTML in a temporary folder and checks the page and the picture files beside
// it, then reads one such page back. build() makes the sample document for the golden comparison
// and for the import test, so a change there alters the golden file and the field order the import
// test relies on. The other two tests export a single picture to check the file format chosen
// through htmlFormat. All of them share the folder and count the files in their picture directory,
// so each export needs a path of its own.
class TestHtml : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // A coloured paragraph, a table, a link, a tag, a tooltip, a picture, an
    // inline frame and a script frame.
    void build(TxEngine& e)
    {
        // These settings act at the cursor and stay in force for the text that follows, which is
        // why each part below resets what the one before it set.
        e.setFontSize(14);
        e.setBold(true);
        e.setTextColor(0x505A85);
        e.setAttr(TxAttr::IndentLeft, 160);
        e.setAttr(TxAttr::SpaceBefore, 180);
        e.setLineSpacing(0, 336);
        e.setSelText(QString::fromUtf8("はじめに\n"));
        e.setFontSize(10);
        e.setBold(false);
        e.setTextColor(0);
        e.setAttr(TxAttr::IndentLeft, 60);
        e.setAttr(TxAttr::SpaceBefore, 0);
        e.setLineSpacing(0, 240);
        e.setAttr(TxAttr::Alignment, 2);
        // The text calls this paragraph yellow, which 0x00FFFF is only when blue stands in the
        // high byte and red in the low one.
        e.setBackColor(0x00FFFF);
        // The ampersand and the bracketed b must come out escaped. Character 11 breaks the line
        // without ending the paragraph.
        e.setSelText(QString::fromUtf8("黄色の段落 & <b>") + QChar(11) + "2nd line\n");
        e.setBackColor(-1);
        e.setAttr(TxAttr::Alignment, 0);
        e.setSelText(QString::fromUtf8("リンク: "));
        int l = e.insertField("example");
        e.setFieldData(l, "http://example.com/?a=1&b=2");
        e.setFieldType(l, 1);
        e.setSelText(QString::fromUtf8(" タグ: "));
        int t = e.insertField(QString::fromUtf8("別の頁"));
        e.setFieldData(t, "TG_1005");
        e.setFieldType(t, 2);
        e.setSelText(QString::fromUtf8(" ツールチップ: "));
        int p = e.insertField(QString::fromUtf8("東京"));
        e.setFieldData(p, QString::fromUtf8("TP_首都"));
        e.setFieldType(p, 2);
        e.setSelText("\n");
        int pic = e.insertPicture(txfixture::writePicture(m_dir.path(), "p.png", Qt::red, "PNG", 20, 10));
        // picture() hands out a copy, so the changed format counts only after setPicture().
        TxPicture pp = e.picture(pic);
        pp.htmlFormat = 3;
        e.setPicture(pic, pp);
        e.setSelText("\n");
        e.insertTable(2, 2);
        int tb = e.tableIds().last();
        e.setColumnWidth(tb, 1, 1500);
        e.setColumnWidth(tb, 2, 3000);
        e.setCellText(tb, 1, 1, "A");
        e.setCellText(tb, 1, 2, "B");
        // The empty selection places the cursor in the first cell of row 2, which is the cell the
        // background then applies to.
        e.setSelection(e.cellStart(tb, 2, 1) - 1, 0);
        e.setCellBackground(0xCCFFCC);
        e.setCellText(tb, 2, 1, "C");
        // Leaves the table, so that the frames are inserted in the body.
        e.setSelStart(e.textLength());
        int fr = e.insertFrame(-1, 1, 0, 0, 4000, 1000, 2, 100, 100, 100, 100);
        TxFrame f = e.frame(fr);
        f.background = 0xFAFEFE;
        e.setFrame(fr, f);
        e.activateFrame(fr);
        // The marker contains the frame's own id, so it can be written only after insertFrame()
        // has returned it. Text goes into the activated frame until activateFrame(0) returns to
        // the body.
        e.setSelText(QStringLiteral("[Iframe:%1]").arg(fr) + QChar(11) + "http://example.com/map?x=1&y=2");
        e.activateFrame(0);
        int sc = e.insertFrame(-1, 1, 0, 0, 4000, 1000, 2, 100, 100, 100, 100);
        TxFrame s = e.frame(sc);
        s.background = 0xFEFAFE;
        e.setFrame(sc, s);
        e.activateFrame(sc);
        e.setSelText(QStringLiteral("[Script:%1]").arg(sc) + QChar(11) + "document.write('x');");
        e.activateFrame(0);
        e.setSelStart(e.textLength());
        e.setListSetting(2);
        e.setSelText(QString::fromUtf8("項目"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void exportMatchesGolden()
    {
        TxEngine e;
        build(e);
        QString out = m_dir.path() + "/temp.htm";
        QVERIFY(e.saveFile(out, FmtHtml));
        QString html = QString::fromUtf8(TestSupport::readFile(out));
        QString base = QUrl::fromLocalFile(m_dir.path() + "/").toString();
        QVERIFY(html.contains("<base href=\"" + base + "\">"));
        // The base address contains the random temporary path, so it is replaced with a fixed one
        // before the comparison.
        html.replace(base, "file:///EXPORT/");
        QString goldenPath = TestSupport::sourceDir() + "/tests/text/golden/export.htm";
        // With this variable set, the new export becomes the golden file, and the comparison below
        // then passes by itself.
        if (qEnvironmentVariableIsSet("MIVORY_UPDATE_GOLDEN"))
            TestSupport::writeFile(goldenPath, html.toUtf8());
        QString golden = QString::fromUtf8(TestSupport::readFile(goldenPath));
        QCOMPARE(html, golden);
        // the pictures sit in "<name>_Images" beside the export
        QStringList pics = QDir(m_dir.path() + "/temp_Images").entryList(QDir::Files);
        QCOMPARE(pics.size(), 1);
        QVERIFY(pics.first().endsWith(".png"));
        QVERIFY(html.contains("src=\"temp_Images/" + pics.first() + "\""));
    }

    void jpegPictureAndSpacesInName()
    {
        TxEngine e;
        int pic = e.insertPicture(txfixture::writePicture(m_dir.path(), "q.png", Qt::blue, "PNG"));
        TxPicture p = e.picture(pic);
        p.htmlFormat = 4;
        e.setPicture(pic, p);
        QString out = m_dir.path() + "/My Report.htm";
        QVERIFY(e.saveFile(out, FmtHtml));
        QString html = QString::fromUtf8(TestSupport::readFile(out));
        QStringList pics = QDir(m_dir.path() + "/My Report_Images").entryList(QDir::Files);
        QCOMPARE(pics.size(), 1);
        QVERIFY(pics.first().endsWith(".jpg"));
        // The first two bytes prove that the PNG was really converted and not just renamed.
        QVERIFY(TestSupport::readFile(m_dir.path() + "/My Report_Images/" + pics.first()).startsWith("\xFF\xD8"));
        // The folder on disk has a plain space in its name, while the address in the page needs it
        // as %20.
        QVERIFY(html.contains("src=\"My%20Report_Images/" + pics.first() + "\""));
    }

    // A JPEG picture the converter marked for PNG is exported as PNG.
    void pictureMarkedForPngExportsAsPng()
    {
        TxEngine e;
        int a = e.insertPicture(txfixture::writePicture(m_dir.path(), "r.jpg", Qt::red, "JPEG"));
        TxPicture p = e.picture(a);
        p.htmlFormat = 3;
        e.setPicture(a, p);
        // Nothing here creates the conv folder, so the test relies on saveFile() to do it.
        QString out = m_dir.path() + "/conv/temp.htm";
        QVERIFY(e.saveFile(out, FmtHtml));
        QStringList pics = QDir(m_dir.path() + "/conv/temp_Images").entryList(QDir::Files);
        QCOMPARE(pics.size(), 1);
        QVERIFY(TestSupport::readFile(m_dir.path() + "/conv/temp_Images/" + pics.first()).startsWith("\x89PNG"));
    }

    // An HTML file reads back with its links as typed fields and its pictures.
    void importKeepsLinksAndPictures()
    {
        TxEngine e;
        build(e);
        QString out = m_dir.path() + "/round.htm";
        QVERIFY(e.saveFile(out, FmtHtml));
        TxEngine r;
        QVERIFY(r.loadFile(out, FmtHtml));
        QStringList data;
        for (int id : r.fieldIds())
            data << r.fieldData(id);
        QVERIFY(data.contains("TG_1005"));
        QVERIFY(data.contains(QString::fromUtf8("TP_首都")));
        QVERIFY(data.contains("http://example.com/?a=1&b=2"));
        QCOMPARE(r.pictureIds().size(), 1);
        // The second field is the tag, since build() inserts link, tag and tooltip in that order.
        // With fewer than two fields value(1) gives 0 instead of failing on the index.
        QCOMPARE(r.field(r.fieldIds().value(1)).type, 2);
    }
};

QTEST_MAIN(TestHtml)
#include "test_html.moc"
