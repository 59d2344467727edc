// Tables, text frames and pictures stay whole when a paragraph style or the
// reformat rewrites the breaks of a page around them, and one undo brings the
// page back exactly.
#include "EditorHost.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {
// What a page holds besides its letters: each table with its cells' texts,
// each text frame with its text, the number of pictures.
QStringList structureOf(ptext::TxEngine& e)
{
    QStringList out;
    for (int t : e.tableIds()) {
        QString s = QStringLiteral("table %1x%2:").arg(e.rowCount(t)).arg(e.columnCount(t));
        for (int r = 1; r <= e.rowCount(t); ++r)
            for (int c = 1; c <= e.columnCount(t); ++c)
                s += QLatin1Char('|') + e.cellText(t, r, c);
        out << s;
    }
    for (int f : e.frameIds()) {
        e.activateFrame(f);
        out << QStringLiteral("frame:") + e.text();
        e.activateFrame(0);
    }
    out << QStringLiteral("pictures:%1").arg(e.pictureIds().size());
    return out;
}

// The letters of the page in order, breaks left out (a style may turn a
// paragraph end into a line break, but never touch a letter).
QString lettersOf(const ptext::TxEngine& e)
{
    QString t = e.text();
    t.remove(QChar(ptext::TxChar::Para)).remove(QChar(ptext::TxChar::Line)).remove(QChar(ptext::TxChar::Page));
    return t;
}

QByteArray redPng()
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

void addTable(ptext::TxEngine& e, int pos)
{
    e.setSelection(pos, 0);
    QVERIFY(e.insertTable(2, 2));
    const int t = e.tableIds().last();
    const char* cells[4] = {"abc", "def", "", "ghi"};
    for (int i = 0; i < 4; ++i)
        e.setCellText(t, 1 + i / 2, 1 + i % 2, QString::fromLatin1(cells[i]));
}

void addFrame(ptext::TxEngine& e, int pos)
{
    const int f = e.insertFrame(pos, 1, 0, 0, 2000, 1000, 3, 100, 100, 100, 100);
    QVERIFY(f > 0);
    e.activateFrame(f);
    e.setText(QStringLiteral("in the frame\nsecond line"));
    e.activateFrame(0);
}

enum Shape { Plain, TableInside, TableAtEnd, Frame, Picture, All };
} // namespace

class TestRestyle : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // The page of a shape: paragraphs of text with the structure placed among them.
    static std::unique_ptr<EditorHost> page(int shape)
    {
        const QString text = QStringLiteral("Mivoryへようこそ\nAAA\nBBB\n\nZZZ\nYYY");
        return hostWithPage(text, 2, [shape](ptext::TxEngine& e) {
            if (shape == TableAtEnd) {
                addTable(e, e.textLength());
                return;
            }
            if (shape == Picture || shape == All) {
                e.setSelection(13, 0); // inside "AAA"
                QVERIFY(e.insertPictureData(redPng()) > 0);
            }
            if (shape == TableInside || shape == All)
                addTable(e, 21); // the empty paragraph after "BBB"
            if (shape == Frame || shape == All)
                addFrame(e, 4);
        });
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
    }

    void commandsKeepStructure_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("arg");
        const char* shapes[] = {"plain", "table inside", "table at the end", "frame", "picture", "all three"};
        for (int s = Plain; s <= All; ++s) {
            for (int k = 0; k < 6; ++k)
                QTest::addRow("%s, F%d style %d", shapes[s], k + 2, k) << s << int(TxCmd::Style) << k;
            QTest::addRow("%s, reformat", shapes[s]) << s << int(TxCmd::Reformat) << 0;
        }
    }

    void commandsKeepStructure()
    {
        QFETCH(int, shape);
        QFETCH(int, cmd);
        QFETCH(int, arg);
        auto h = page(shape);
        ptext::TxEngine& e = *h->ed->engine();
        const QStringList structure = structureOf(e);
        const QString letters = lettersOf(e);
        const QString text = e.text();
        const QByteArray before = e.save(ptext::FmtSnapshot);

        h->ed->rtAct(TxCmd::SelectAll);
        if (cmd == TxCmd::Reformat)
            e.setSelection(0, 0);
        h->ed->rtAct(cmd, arg);
        QCOMPARE(structureOf(e), structure);
        QCOMPARE(lettersOf(e), letters);

        h->ed->rtAct(TxCmd::Undo);
        QCOMPARE(e.text(), text);
        QCOMPARE(structureOf(e), structure);
        QVERIFY(e.save(ptext::FmtSnapshot) == before);
    }
};

QTEST_MAIN(TestRestyle)
#include "test_restyle.moc"
