// Pages of a document with long tables: the table is laid out in pieces, and the
// pages must still hold every row and picture once, in order, whole, with the
// text around the tables; printing leaves the user's document as it was.
#include "TestSupport.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxZip.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace ptext;

namespace {
QByteArray para(const QByteArray& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// A table of `rows` rows whose first cell says "<tag><row>"; every seventh row
// has `more` paragraphs more, and rows 100-101 share a cell in the last column.
QByteArray table(const QByteArray& tag, int rows, int cols, int more = 1)
{
    QByteArray x =
        "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr><w:tblGrid>";
    for (int c = 0; c < cols; ++c)
        x += "<w:gridCol w:w=\"2000\"/>";
    x += "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        x += "<w:tr>";
        for (int c = 0; c < cols; ++c) {
            QByteArray pr;
            if (c == cols - 1 && (r == 100 || r == 101))
                pr = r == 100 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
            x += "<w:tc><w:tcPr>" + pr + "</w:tcPr>";
            if (c == 0)
                x += para(tag + QByteArray::number(r).rightJustified(3, '0'));
            else
                x += para("c" + QByteArray::number(c));
            for (int i = 0; c == 0 && r % 7 == 3 && i < more; ++i)
                x += para("more");
            x += "</w:tc>";
        }
        x += "</w:tr>";
    }
    return x + "</w:tbl>";
}

QByteArray package(const QByteArray& body)
{
    TxZipWriter z;
    z.add("word/document.xml",
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body
              + "</w:body></w:document>");
    return z.finish();
}

QString run(const QString& prog, const QStringList& args)
{
    QProcess p;
    p.start(prog, args);
    p.waitForFinished(TestSupport::kToolBoundMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestPaged : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // A new table as wide as the text, at the start of the page, is drawn whole,
    // its right column ending with its border at the right margin: in the page
    // view and in a PDF.
    void newTableStaysWithinTheMargins_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<bool>("pdf");
        QTest::newRow("5 x 2, page view") << 5 << false;
        QTest::newRow("5 x 2, PDF") << 5 << true;
        QTest::newRow("2 x 2, page view") << 2 << false;
        QTest::newRow("9 x 2, page view") << 9 << false;
    }
    void newTableStaysWithinTheMargins()
    {
        QFETCH(int, cols);
        QFETCH(bool, pdf);
        TxEngine e;
        QVERIFY(e.insertTable(2, cols, 0));
        const int t = e.tableIds().first();
        for (int c = 1; c <= cols; ++c)
            e.setCellText(t, 1, c, QStringLiteral("列%1").arg(c));
        const TxPage pg = e.page();
        QImage page;
        if (pdf) {
            if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
                QSKIP("pdftoppm (poppler-utils) could not be installed");
            const QString file = m_dir.filePath("table.pdf");
            QVERIFY(e.exportPdf(file));
            QProcess p;
            p.start("pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", file, file});
            QVERIFY(p.waitForFinished(60000));
            page = QImage(file + ".png");
            QVERIFY(!page.isNull());
        } else {
            page = QImage(int(twToPx(pg.width)), int(twToPx(pg.height)), QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter p(&page);
            e.renderPage(p, 1, 100, true);
        }
        // The table's band: from the top margin down through its two rows.
        const int top = int(twToPx(pg.top)), bottom = top + 50;
        int rightmost = -1;
        for (int x = page.width() - 1; x >= 0 && rightmost < 0; --x)
            for (int y = top; y < bottom; ++y)
                if (qGray(page.pixel(x, y)) < 128) {
                    rightmost = x;
                    break;
                }
        const double edge = twToPx(pg.width - pg.right);
        QVERIFY2(rightmost >= edge - 4 && rightmost < page.width() - 1,
                 qPrintable(QStringLiteral("rightmost %1, margin at %2").arg(rightmost).arg(edge)));
        int border = 0;
        for (int y = top; y < bottom; ++y)
            border += qGray(page.pixel(rightmost, y)) < 128;
        QVERIFY2(border >= 20, qPrintable(QStringLiteral("right border: %1 dark pixels").arg(border)));
    }

    void longTablesKeepEveryRowOnceInOrder_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rowsA");
        QTest::addColumn<int>("rowsB");
        QTest::newRow("text around the tables")
            << para("BEFORE") + table("A", 450, 3) + para("BETWEEN") + table("B", 260, 2) + para("AFTER") << 450 << 260;
        QTest::newRow("tables first and last") << table("A", 450, 3) + table("B", 260, 2) << 450 << 260;
        // some rows longer than a page: pieces must grow past them
        QTest::newRow("rows taller than a page") << para("BEFORE") + table("A", 240, 2, 30) + para("AFTER") << 240 << 0;
    }

    void longTablesKeepEveryRowOnceInOrder()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rowsA);
        QFETCH(int, rowsB);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) could not be installed");
        TxEngine e;
        QVERIFY(e.load(package(body), FmtDoc));
        TxPage pg = e.page();
        pg.height = 6000; // small pages: about twenty rows each
        e.setPage(pg);
        // red pictures after the text of some rows' last cells: each is drawn once
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        red.save(&buf, "PNG");
        const int table = e.tableIds().value(0), last = e.columnCount(table);
        int pictures = 0;
        QStringList tallRows; // a picture lifts its row's line above the other cells' text
        for (int r : {5, 150, 300, 301, 420})
            if (r <= rowsA) {
                QVERIFY(e.insertPictureData(png, e.cellStart(table, r, last) - 1 + e.cellTextLength(table, r, last))
                        > 0);
                ++pictures;
                tallRows << QString("A%1").arg(r - 1, 3, 10, QChar('0'));
            }
        const QByteArray before = e.save(FmtDoc);
        const QString text = e.text();

        // the same document laid out whole, in one piece: the pages drawn from the
        // pieces are the very pages of the whole layout
        std::unique_ptr<QTextDocument> whole(e.document()->clone());
        whole->setDocumentMargin(0);
        whole->setPageSize(QSizeF(twToPx(pg.width - pg.left - pg.right), twToPx(pg.height - pg.top - pg.bottom)));
        QCOMPARE(e.pageCount(), whole->pageCount());
        qsizetype redPixels = 0;
        for (int n = 1; n <= e.pageCount(); ++n) {
            QImage pieces(int(twToPx(pg.width)), int(twToPx(pg.height)), QImage::Format_RGB32);
            QImage one = pieces;
            one.fill(Qt::white);
            QPainter p(&pieces);
            e.renderPage(p, n, 100);
            p.end();
            p.begin(&one);
            // the page's height is cut, its width runs on to the paper's edges
            QRectF clip(-twToPx(pg.left), (n - 1) * whole->pageSize().height(), twToPx(pg.width),
                        whole->pageSize().height());
            p.translate(twToPx(pg.left), twToPx(pg.top) - clip.top());
            p.setClipRect(clip);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = clip.adjusted(0, 0.5, 0, -0.5);
            ctx.palette.setColor(QPalette::Text, Qt::black);
            whole->documentLayout()->draw(&p, ctx);
            p.end();
            QVERIFY2(pieces == one, qPrintable(QString("page %1 differs").arg(n)));
            for (int y = 0; y < pieces.height(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(pieces.constScanLine(y));
                redPixels += std::count(line, line + pieces.width(), qRgb(255, 0, 0));
            }
        }
        QCOMPARE(redPixels, qsizetype(pictures) * 40 * 30);

        const QString pdf = m_dir.path() + "/long.pdf";
        QVERIFY(e.saveFile(pdf, FmtPdf));
        QStringList rows; // "A000".. and "B000".. in page order
        QString around;
        int lastRowPage = 0;
        // pdftotext ends every page with a form feed
        const QStringList pages = run("pdftotext", {"-layout", pdf, "-"}).split(QChar(12));
        QCOMPARE(pages.size(), e.pageCount() + 1);
        for (int n = 1; n <= e.pageCount(); ++n) {
            for (const QString& line : pages[n - 1].split('\n')) {
                QRegularExpressionMatch m = QRegularExpression("^\\s*([AB]\\d{3})\\b").match(line);
                if (m.hasMatch()) {
                    rows << m.captured(1);
                    lastRowPage = n;
                    // a row's cells stay together: its first and second cells stand on
                    // one line (in two columns, row 101's second cell is joined to 100's)
                    if (!m.captured(1).endsWith("101") && !tallRows.contains(m.captured(1)))
                        QVERIFY2(line.contains("c1"), qPrintable(line));
                }
                for (const char* w : {"BEFORE", "BETWEEN", "AFTER"})
                    if (line.contains(w))
                        around += QString(w) + QString::number(n) + " ";
            }
        }
        QStringList expected;
        for (int r = 0; r < rowsA; ++r)
            expected << QString("A%1").arg(r, 3, 10, QChar('0'));
        for (int r = 0; r < rowsB; ++r)
            expected << QString("B%1").arg(r, 3, 10, QChar('0'));
        QCOMPARE(rows, expected);
        if (body.contains("BEFORE")) {
            QVERIFY2(around.startsWith("BEFORE1 "), qPrintable(around));
            QVERIFY2(around.contains("AFTER" + QString::number(e.pageCount())), qPrintable(around));
        }
        if (body.contains("BETWEEN"))
            QVERIFY2(around.contains("BETWEEN"), qPrintable(around));
        QVERIFY(lastRowPage >= e.pageCount() - 1);

        // printing and the PDF leave the user's document as it was
        QCOMPARE(e.text(), text);
        QCOMPARE(e.save(FmtDoc), before);
    }
};

QTEST_MAIN(TestPaged)
#include "test_paged.moc"
