// Speed of the word-processing engine on a 50-page document with pictures and
// tables: document data load and save, HTML export and PDF export, beside
// QTextDocument's own toHtml/fromHtml on the same document as the baseline.
// Without --small also: large documents, PDF time per page as documents grow,
// and the pages of long tables beside Qt's whole layout (--no-baseline skips
// that baseline, which takes minutes at 20,000 rows; --tables runs the long
// tables alone).
#include "tests/text/TxFixture.h"
#include "platform/text/TxHtml.h"
#include "platform/text/TxZip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <ctime>
#include <memory>
#include <functional>

using namespace ptext;

static double timeMs(int runs, const std::function<void()>& fn)
{
    fn(); // warm-up
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        fn();
    return t.nsecsElapsed() / 1e6 / runs;
}

// A package of a table with `merged` merged cells (half across two columns,
// half down two rows), or the same table without merges.
static QByteArray mergedTable(int merged, bool merge)
{
    const int rows = merged * 2, cols = 4;
    QByteArray x =
        "<w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:tbl><w:tblGrid>";
    for (int c = 0; c < cols; ++c)
        x += "<w:gridCol w:w=\"1500\"/>";
    x += "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        x += "<w:tr>";
        auto cell = [&](const QByteArray& pr, const QByteArray& text) {
            x += "<w:tc><w:tcPr>" + pr + "</w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
        };
        if (merge) {
            // columns 0-1 joined across; column 2 joined down in pairs of rows
            cell("<w:gridSpan w:val=\"2\"/>", "across " + QByteArray::number(r));
            cell(r % 2 ? "<w:vMerge/>" : "<w:vMerge w:val=\"restart\"/>", r % 2 ? "" : "down");
        } else {
            cell({}, "across " + QByteArray::number(r));
            cell({}, {});
            cell({}, "down");
        }
        cell({}, "cell");
        x += "</w:tr>";
    }
    x += "</w:tbl><w:p/></w:body></w:document>";
    TxZipWriter z;
    z.add("word/document.xml", x);
    return z.finish();
}

// Load of many merged cells, and PDF export of one long paragraph beside the
// page count of the same document (the layout alone).
static void largeDocuments()
{
    QByteArray merged = mergedTable(2000, true), plain = mergedTable(2000, false);
    double loadMerged = timeMs(1, [&] {
        TxEngine r;
        r.load(merged, FmtDoc);
    });
    double loadPlain = timeMs(1, [&] {
        TxEngine r;
        r.load(plain, FmtDoc);
    });
    std::printf("%-28s %10.1f %13.2fx  (2,000 merged cells; baseline: the same table unmerged, %.1f ms)\n",
                "load merged table", loadMerged, loadMerged / loadPlain, loadPlain);

    QTemporaryDir dir;
    QString word = QString::fromUtf8("長い段落の文章 long paragraph text ");
    QString text;
    while (text.size() < 5 * 1024 * 1024 / 2)
        text += word; // 5 MB of UTF-16
    QElapsedTimer t;
    TxEngine e;
    e.setSelText(text);
    t.start();
    int pages = e.pageCount();
    double count = t.nsecsElapsed() / 1e6;
    t.restart();
    e.exportPdf(dir.path() + "/long.pdf");
    double pdf = t.nsecsElapsed() / 1e6;
    std::printf("%-28s %10.1f %13.2fx  (%d pages; baseline: page count, %.1f ms)\n", "PDF of a 5 MB paragraph", pdf,
                pdf / count, pages, count);
}

// A package of one table of `rows` x `cols` short cells.
static QByteArray longTable(int rows, int cols)
{
    QByteArray x =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:tbl>"
        "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr><w:tblGrid>";
    for (int c = 0; c < cols; ++c)
        x += "<w:gridCol w:w=\"" + QByteArray::number(9000 / cols) + "\"/>";
    x += "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        x += "<w:tr>";
        for (int c = 0; c < cols; ++c)
            x += "<w:tc><w:p><w:r><w:t>" + QByteArray::number(r) + "-" + QByteArray::number(c)
                + "</w:t></w:r></w:p></w:tc>";
        x += "</w:tr>";
    }
    x += "</w:tbl><w:p/></w:body></w:document>";
    TxZipWriter z;
    z.add("word/document.xml", x);
    return z.finish();
}

// Page count and PDF of long tables, beside Qt laying out the same document
// whole (how the pages were made before long tables were laid out in pieces),
// and the processor time per row of the load, the page count and the PDF (the
// machine's load left out): linear where it stays the same at 4x the rows.
static void longTables(bool withBaseline)
{
    QTemporaryDir dir;
    std::printf("\n%-22s %8s %6s %12s %9s %14s %14s %14s\n", "long table", "cells", "pages", "page count", "PDF",
                "load CPU/row", "count CPU/row", "PDF CPU/row");
    // milliseconds of processor time f takes
    auto cpu = [](const std::function<void()>& f) {
        const std::clock_t c = std::clock();
        f();
        return double(std::clock() - c) * 1000 / CLOCKS_PER_SEC;
    };
    auto wall = [](const std::function<void()>& f) {
        QElapsedTimer t;
        t.start();
        f();
        return t.nsecsElapsed() / 1e6;
    };
    for (int cols : {3, 10}) {
        {
            TxEngine warm; // fonts and the first layout, outside the times
            warm.load(longTable(300, cols), FmtDoc);
            warm.pageCount();
        }
        double first[3] = {}, per[3] = {};
        for (int rows : {5000, 10000, 20000}) {
            const QByteArray data = longTable(rows, cols);
            TxEngine e;
            int pages = 0;
            double count = 0, pdf = 0;
            per[0] = cpu([&] { e.load(data, FmtDoc); }) * 1000 / rows;
            per[1] = cpu([&] { count = wall([&] { pages = e.pageCount(); }); }) * 1000 / rows;
            per[2] = cpu([&] { pdf = wall([&] { e.exportPdf(dir.path() + "/table.pdf"); }); }) * 1000 / rows;
            if (rows == 5000)
                std::copy(per, per + 3, first);
            double old = -1;
            if (withBaseline) {
                std::unique_ptr<QTextDocument> whole(e.document()->clone());
                TxPage pg = e.page();
                whole->setDocumentMargin(0);
                whole->setPageSize(
                    QSizeF(twToPx(pg.width - pg.left - pg.right), twToPx(pg.height - pg.top - pg.bottom)));
                old = wall([&] { whole->pageCount(); });
            }
            std::printf("%5d rows x %2d cols    %8d %6d %9.0f ms %6.0f ms %11.1f us %11.1f us %11.1f us%s\n", rows,
                        cols, rows * cols, pages, count, pdf, per[0], per[1], per[2],
                        old > 0 ? QByteArray(" (whole layout " + QByteArray::number(old, 'f', 0) + " ms, "
                                             + QByteArray::number(old / count, 'f', 1) + "x)")
                                      .constData()
                                : "");
        }
        std::printf("%2d columns, CPU per row at 4x the rows: load %.2fx, page count %.2fx, PDF %.2fx\n", cols,
                    per[0] / first[0], per[1] / first[1], per[2] / first[2]);
    }
}

// PDF time per page of documents of many short paragraphs and of one long
// paragraph, at two sizes, and the time to draw every page into a picture:
// drawing a page visits only that page's lines when the time per page stays
// the same as the document grows.
static void pdfPerPage()
{
    QTemporaryDir dir;
    std::printf("\n%-28s %6s %9s %13s %13s\n", "PDF", "pages", "PDF ms", "PDF per page", "draw per page");
    struct PerPage {
        double pdf, draw;
    };
    auto measure = [&](const char* what, const QString& text) {
        TxEngine e;
        e.setSelText(text);
        int pages = e.pageCount(); // the layout, outside the times
        QElapsedTimer t;
        t.start();
        e.exportPdf(dir.path() + "/p.pdf");
        double pdf = t.nsecsElapsed() / 1e6;
        QImage img(int(twToPx(e.page().width)), int(twToPx(e.page().height)), QImage::Format_RGB32);
        t.restart();
        for (int n = 1; n <= pages; ++n) {
            QPainter p(&img);
            e.renderPage(p, n, 100);
        }
        double draw = t.nsecsElapsed() / 1e6;
        std::printf("%-28s %6d %9.0f %10.2f ms %10.2f ms\n", what, pages, pdf, pdf / pages, draw / pages);
        return PerPage{pdf / pages, draw / pages};
    };
    QString line = QString::fromUtf8("短い段落の文章 short paragraph\n");
    QString word = QString::fromUtf8("長い段落の文章 long paragraph text ");
    PerPage s1 = measure("20,000 short paragraphs", line.repeated(20000));
    PerPage s2 = measure("80,000 short paragraphs", line.repeated(80000));
    PerPage l1 = measure("one paragraph of 1 MB", word.repeated(1024 * 1024 / 2 / word.size()));
    PerPage l2 = measure("one paragraph of 4 MB", word.repeated(4 * 1024 * 1024 / 2 / word.size()));
    std::printf(
        "per page at 4x the pages: short paragraphs PDF %.2fx, draw %.2fx; one paragraph PDF %.2fx, draw %.2fx\n",
        s2.pdf / s1.pdf, s2.draw / s1.draw, l2.pdf / l1.pdf, l2.draw / l1.draw);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (app.arguments().contains("--tables")) { // the long tables alone
        longTables(!app.arguments().contains("--no-baseline"));
        return 0;
    }
    QTemporaryDir dir;
    TxEngine e;
    txfixture::buildLong(e, dir.path(), 50, true);
    const int runs = 5;
    QByteArray data = e.save(FmtDoc);
    QString qtHtml = e.document()->toHtml();

    double save = timeMs(runs, [&] { data = e.save(FmtDoc); });
    double load = timeMs(runs, [&] {
        TxEngine r;
        r.load(data, FmtDoc);
    });
    double snap = timeMs(runs, [&] { e.save(FmtSnapshot); });
    double html = timeMs(runs, [&] { TxHtml::exportFile(e, dir.path() + "/page.htm"); });
    double pdf = timeMs(2, [&] { e.exportPdf(dir.path() + "/page.pdf"); });
    double qtTo = timeMs(runs, [&] { qtHtml = e.document()->toHtml(); });
    double qtFrom = timeMs(runs, [&] {
        QTextDocument d;
        d.setHtml(qtHtml);
    });

    std::printf("document: %d pages, %d pictures, %d tables, %lld bytes of document data\n", e.pageCount(),
                int(e.pictureIds().size()), int(e.tableIds().size()), qlonglong(data.size()));
    std::printf("%-28s %10s %14s\n", "operation", "ms", "vs Qt baseline");
    std::printf("%-28s %10.1f %13.2fx\n", "save document data", save, save / qtTo);
    std::printf("%-28s %10.1f %13.2fx\n", "load document data", load, load / qtFrom);
    std::printf("%-28s %10.1f %13.2fx\n", "save snapshot (format 3)", snap, snap / qtTo);
    std::printf("%-28s %10.1f %13.2fx\n", "HTML export with pictures", html, html / qtTo);
    std::printf("%-28s %10.1f %14s\n", "PDF export", pdf, "-");
    std::printf("%-28s %10.1f %14s\n", "baseline QTextDocument::toHtml", qtTo, "1.00x");
    std::printf("%-28s %10.1f %14s\n", "baseline QTextDocument::setHtml", qtFrom, "1.00x");
    if (!app.arguments().contains("--small")) {
        largeDocuments();
        pdfPerPage();
        longTables(!app.arguments().contains("--no-baseline"));
    }
    return 0;
}
