// Text written next to a picture is text: whether it comes through the engine's
// API or is typed in the view, it takes the paragraph's character format and not
// the picture's, in the document, in text(), in the document data and in HTML.
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/text/TxHtml.h"
#include "platform/text/TxView.h"

#include <QTest>
#include <QTextDocument>

using namespace ptext;

namespace {
enum Kind { Inline, Anchored, Data };

int insertPic(TxEngine& e, int kind, const QString& png, int pos = -1)
{
    switch (kind) {
    case Anchored:
        return e.insertAnchoredPicture(png, pos, 2, 0, 0, 100, 100, 3, 320, 320, 320, 320);
    case Data:
        return e.insertPictureData(TestSupport::readFile(png), pos);
    default:
        return e.insertPicture(png, pos);
    }
}

// Every character of [from, from + len) of the main text is plain text, bold
// and of the given size (the look of the text before the picture).
void verifyText(TxEngine& e, int from, int len, double size)
{
    QTextDocument* d = e.document();
    for (int p = from; p < from + len; ++p) {
        QTextCursor c(d);
        c.setPosition(p);
        c.setPosition(p + 1, QTextCursor::KeepAnchor);
        QVERIFY2(c.selectedText() != QString(QChar(0xFFFC)), qPrintable(QString::number(p)));
        QTextCharFormat f = c.charFormat();
        QVERIFY2(!f.isImageFormat(), qPrintable(QString::number(p)));
        QVERIFY2(!f.hasProperty(QTextFormat::ImageName), qPrintable(QString::number(p)));
        QVERIFY2(!f.hasProperty(TxProp::PicId), qPrintable(QString::number(p)));
    }
    e.setSelection(from, len);
    QVERIFY(e.bold());
    QCOMPARE(e.fontSize(), size);
    e.setSelection(e.textLength(), 0);
}
} // namespace

class TestPictureText : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_png;

    // "x" in bold 14 pt, then a picture of the given kind
    void build(TxEngine& e, int kind)
    {
        e.setFontSize(14);
        e.setBold(true);
        e.setSelText("x");
        QVERIFY(insertPic(e, kind, m_png) > 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_png = txfixture::writePicture(m_dir.path(), "p.png", Qt::red, "PNG");
    }

    void textAfterAPicture_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("how"); // 0 right after, 1 after moving the caret there, 2 after a format change
        for (int k : {int(Inline), int(Anchored), int(Data)})
            for (int how = 0; how < 3; ++how)
                QTest::addRow("kind%d-how%d", k, how) << k << how;
    }
    void textAfterAPicture()
    {
        QFETCH(int, kind);
        QFETCH(int, how);
        TxEngine e;
        build(e, kind);
        if (how == 1)
            e.setSelection(e.textLength(), 0);
        if (how == 2)
            e.setItalic(false);
        e.setSelText("abc");
        const QString expect = QString("x") + QChar(1) + "abc";
        QCOMPARE(e.text(), expect);
        QCOMPARE(e.plainText().trimmed(), QString("xabc"));
        QCOMPARE(e.pictureIds().size(), 1);
        verifyText(e, 2, 3, 14);
        // a new paragraph after the text keeps the text's look as well
        e.setSelText("\ndef");
        verifyText(e, 6, 3, 14);

        // the document data keeps the text and the one picture
        TxEngine back;
        QVERIFY(back.load(e.save(FmtDoc), FmtDoc));
        QCOMPARE(back.text(), expect + "\ndef");
        QCOMPARE(back.pictureIds().size(), 1);
        verifyText(back, 2, 3, 14);

        // the HTML has one picture, followed by the text
        QString html = TxHtml::exportHtml(e, m_dir.path() + "/t.htm");
        QCOMPARE(html.count("<img"), 1);
        int img = html.indexOf("<img");
        QVERIFY(html.indexOf("abc", img) > img);
        QVERIFY(html.indexOf("def", img) > img);
    }

    // text written before a picture that starts its paragraph is text too
    void textBeforeAPictureAtTheParagraphStart()
    {
        TxEngine e;
        e.setFontSize(14);
        e.setBold(true);
        e.setSelText("x\n");
        QVERIFY(insertPic(e, Inline, m_png) > 0);
        e.setSelection(2, 0);
        e.setSelText("abc");
        QCOMPARE(e.text(), QString("x\nabc") + QChar(1));
        verifyText(e, 2, 3, 14);
    }

    // typing in the view after a picture gives the same text as setSelText
    void typingInTheViewAfterAPicture_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("inline") << int(Inline);
        QTest::newRow("anchored") << int(Anchored);
    }
    void typingInTheViewAfterAPicture()
    {
        QFETCH(int, kind);
        TxEngine e;
        TxView v(&e);
        v.resize(400, 300);
        build(e, kind);
        QTest::keyClicks(&v, "abc");
        QCOMPARE(e.text(), QString("x") + QChar(1) + "abc");
        verifyText(e, 2, 3, 14);
        // and after the caret has been moved onto the picture's end by hand
        e.setSelection(1, 0);
        e.setSelection(2, 0);
        QTest::keyClicks(&v, "d");
        QCOMPARE(e.text(), QString("x") + QChar(1) + "dabc");
        verifyText(e, 2, 4, 14);
        // a new paragraph begun with Enter after a picture
        e.setSelection(e.textLength(), 0);
        QVERIFY(insertPic(e, kind, m_png) > 0);
        QTest::keyClick(&v, Qt::Key_Return);
        QTest::keyClicks(&v, "ef");
        QCOMPARE(e.text(), QString("x") + QChar(1) + "dabc" + QChar(1) + "\nef");
        verifyText(e, 8, 2, 14);
        // typing over a selected picture replaces it with text, in one undo step
        e.setSelection(1, 1);
        QTest::keyClicks(&v, "q");
        QCOMPARE(e.text(), QString("xqdabc") + QChar(1) + "\nef");
        verifyText(e, 1, 1, 14);
        QCOMPARE(e.pictureIds().size(), 1);
        e.undo();
        QCOMPARE(e.text(), QString("x") + QChar(1) + "dabc" + QChar(1) + "\nef");
        TxEngine back;
        QVERIFY(back.load(e.save(FmtDoc), FmtDoc));
        QCOMPARE(back.text(), e.text());
    }
};

QTEST_MAIN(TestPictureText)
#include "test_picturetext.moc"
