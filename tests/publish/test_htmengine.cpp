// A page made in the word-processing engine goes through the engine's HTML export
// and the converter to the golden head and body.
#include "platform/text/TxEngine.h"
#include "publish/converter/yHtm.h"

#include "HtmFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

using namespace ptext;

namespace {
void field(TxEngine& e, const QString& sText, int iType, const QString& sData)
{
    const int f = e.insertField(sText);
    e.setFieldType(f, iType);
    e.setFieldData(f, sData);
}

// Heading look, coloured centred text, link, tag, tooltip, picture and table.
int buildPage(TxEngine& e, const QString& sDir)
{
    e.document()->setDefaultFont(QFont("IPAGothic", 10));
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(sDir + "/p.png");
    e.setFontSize(14);
    e.setAttr(TxAttr::IndentLeft, 120);
    e.setSelText(QString::fromUtf8("はじめに\n"));
    e.setFontSize(10);
    e.setAttr(TxAttr::IndentLeft, 0);
    e.setSelText(QString::fromUtf8("注意　です\n"));
    field(e, "link", 1, "http://example.com/");
    e.setSelText(" ");
    field(e, QString::fromUtf8("他"), 2, "TG_1005");
    e.setSelText(" ");
    field(e, QString::fromUtf8("東京"), 2, QString::fromUtf8("TP_首都"));
    e.setSelText("\n");
    const int pic = e.insertPicture(sDir + "/p.png");
    TxPicture p = e.picture(pic);
    p.insertSetting = 2;
    e.setPicture(pic, p);
    e.setSelText("\n");
    e.insertTable(1, 2);
    const int t = e.tableIds().last();
    e.setCellText(t, 1, 1, "A");
    e.setCellText(t, 1, 2, "B");
    e.setSelection(5, 5); // the second paragraph, coloured after typing
    e.setTextColor(0x0000FF);
    e.setBackColor(0x00FFFF);
    e.setAttr(TxAttr::Alignment, 2);
    return pic;
}
} // namespace

class TestHtmEngine : public QObject {
    Q_OBJECT
private slots:
    void init() { defaultFormats(); }

    void pageThroughEngine()
    {
        auto home = TestSupport::freshHome();
        const QString wk = home->path() + "/Wrk/";
        TxEngine e;
        const int pic = buildPage(e, home->path());
        yHtm h;
        h.cOn(0, &e, wk);
        h.HtmHd("Engine page", "", "", "", false, 0, 0);
        QString hd, bd;
        bool ok = false;
        h.CnvHtml(home->path() + "/Site/db/pub/1001.htm", hd, bd, QString::fromUtf8("東京\t首都\r"), ok);
        QVERIFY(ok);
        // The export is converted in memory: no copy of it is left in the work folder.
        QVERIFY(!QFile::exists(wk + "temp.htm"));
        // The export's picture moved beside the page under the page's name.
        QVERIFY(QDir(wk + "temp_Images").entryList(QDir::Files).isEmpty());
        const QString imgs = home->path() + "/Site/db/pub/Images/";
        QCOMPARE(QDir(imgs).entryList(QDir::Files), QStringList{"1001_001.jpg"});
        QVERIFY2(bd.contains("src=\"Images/1001_001.jpg\""), qPrintable(bd));
        QCOMPARE(e.picture(pic).insertSetting, 0);

        if (qEnvironmentVariableIsSet("MIVORY_UPDATE_GOLDEN")) {
            TestSupport::writeFile(TestSupport::sourceDir() + "/tests/publish/golden/engine.head.txt", hd.toUtf8());
            TestSupport::writeFile(TestSupport::sourceDir() + "/tests/publish/golden/engine.body.txt", bd.toUtf8());
        }
        QCOMPARE(hd, golden("engine.head.txt"));
        QCOMPARE(bd, golden("engine.body.txt"));

        // A page kept as PNG exports its pictures as PNG; the old pictures go.
        h.HtmHd("", "", "", "", true, 0, 0);
        h.CnvHtml(home->path() + "/Site/db/pub/1001.htm", hd, bd, "", ok);
        QVERIFY(ok);
        // Kept as PNG: the page's old JPEG goes, its PNG comes.
        QCOMPARE(QDir(imgs).entryList(QDir::Files), QStringList{"1001_001.png"});
        // An untitled page takes the text of its first indented paragraph.
        QVERIFY(hd.contains(QString::fromUtf8("<title>はじめに</title>")));
    }

    void emptyPage()
    {
        auto home = TestSupport::freshHome();
        TxEngine e;
        yHtm h;
        h.cOn(0, &e, home->path() + "/Wrk/");
        QString hd, bd;
        bool ok = false;
        h.CnvHtml(home->path() + "/Site/db/pub/1001.htm", hd, bd, "", ok);
        QVERIFY(ok);
        QVERIFY(hd.startsWith("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""));
        QVERIFY(bd.startsWith("\r\n<body>"));
        QVERIFY(bd.endsWith("\r\n</body>\r\n</html>"));
        // Nothing was written there: the work folder was not made.
        QVERIFY(!QFileInfo::exists(home->path() + "/Wrk"));
    }

    // A work folder that cannot be made fails the page without an exception.
    void unwritableWorkFolder()
    {
        auto home = TestSupport::freshHome();
        TestSupport::writeFile(home->path() + "/file", "x");
        TxEngine e;
        yHtm h;
        h.cOn(0, &e, home->path() + "/file/Wrk/");
        QString hd = "x", bd = "x";
        bool ok = true;
        h.CnvHtml(home->path() + "/Site/db/pub/1001.htm", hd, bd, "", ok);
        QVERIFY(!ok);
        QVERIFY(hd.isEmpty() && bd.isEmpty());
    }
};

QTEST_MAIN(TestHtmEngine)
#include "test_htmengine.moc"
