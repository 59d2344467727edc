// Pages of the engine: pagination at the page setup, rendering of one page with
// its header and footer, printing and PDF.
#include "platform/text/TxEngine.h"
#include "platform/text/TxPaged.h"
#include "platform/base/Codec.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

namespace ptext {

const TxPaged& TxEngine::paged() const
{
    if (!m_paged)
        m_paged = std::make_unique<TxPaged>(m_doc,
                                            QSizeF(twToPx(m_page.width - m_page.left - m_page.right),
                                                   twToPx(m_page.height - m_page.top - m_page.bottom)),
                                            m_images);
    return *m_paged;
}

int TxEngine::pageCount() const
{
    if (m_pageCountCache < 0)
        m_pageCountCache = std::max(1, paged().pageCount());
    return m_pageCountCache;
}

void TxEngine::renderPage(QPainter& p, int page, double zoomPercent, bool withPaper) const
{
    int n = pageCount();
    if (page < 1 || page > n)
        return;
    int local = 1;
    QTextDocument* d = paged().pageDocument(page, &local);
    double s = zoomPercent / 100.0;
    QSizeF content = d->pageSize();
    p.save();
    p.scale(s, s);
    if (withPaper)
        p.fillRect(QRectF(0, 0, twToPx(m_page.width), twToPx(m_page.height)), Qt::white);
    p.save();
    p.translate(twToPx(m_page.left), twToPx(m_page.top));
    // Only the height is cut (the rest is the next page's); what is wider than the
    // text, a table's right column and border, runs on into the margin.
    QRectF clip(-twToPx(m_page.left), (local - 1) * content.height(), twToPx(m_page.width), content.height());
    p.translate(0, -clip.top());
    QAbstractTextDocumentLayout::PaintContext ctx;
    // Half a pixel inside the page, so that a paragraph starting on the next page
    // (or ending on the previous one) is not drawn clipped: its text would still be
    // in a PDF.
    ctx.clip = clip.adjusted(0, 0.5, 0, -0.5);
    ctx.palette.setColor(QPalette::Text, Qt::black);
    p.setClipRect(clip);
    d->documentLayout()->draw(&p, ctx);
    p.restore();
    auto drawPart = [&](int kind, bool header) {
        QTextDocument* src = m_hf.value(kind);
        if (!src)
            return;
        std::unique_ptr<QTextDocument> h(src->clone());
        for (auto it = m_images.begin(); it != m_images.end(); ++it) {
            QUrl u(QStringLiteral("pic:%1").arg(it.key()));
            h->addResource(QTextDocument::ImageResource, u, m_doc->resource(QTextDocument::ImageResource, u));
        }
        h->setDocumentMargin(0);
        h->setTextWidth(content.width());
        double band = twToPx(header ? m_page.top : m_page.bottom);
        double y = header ? std::max(0.0, band / 2 - h->size().height() / 2)
                          : twToPx(m_page.height) - band / 2 - h->size().height() / 2;
        p.save();
        p.translate(twToPx(m_page.left), y);
        h->drawContents(&p);
        p.restore();
    };
    int hk = headerFooterKinds();
    drawPart(page == 1 && (hk & 2) ? 2 : ((hk & 1) ? 1 : 0), true);
    drawPart(page == 1 && (hk & 8) ? 8 : ((hk & 4) ? 4 : 0), false);
    p.restore();
}

static bool paintPages(const TxEngine& e, QPagedPaintDevice& dev, int from, int to, int dpi)
{
    QPainter p;
    if (!p.begin(&dev))
        return false;
    int n = e.pageCount();
    if (to <= 0 || to > n)
        to = n;
    from = std::max(1, from);
    for (int i = from; i <= to; ++i) {
        if (i > from)
            dev.newPage();
        p.save();
        e.renderPage(p, i, dpi / 96.0 * 100.0);
        p.restore();
    }
    p.end();
    return true;
}

static QPageLayout layoutOf(const TxPage& pg)
{
    QSizeF mm(pg.width / 1440.0 * 25.4, pg.height / 1440.0 * 25.4);
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

bool TxEngine::print(QPrinter& printer, int from, int to) const
{
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(m_page));
    return paintPages(*this, printer, from, to, printer.resolution());
}

// Drawn in memory and written beside the file, then renamed over it: a full disk
// leaves an earlier file whole and the export fails.
bool TxEngine::exportPdf(const QString& path) const
{
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QPdfWriter w(&buf);
        w.setResolution(300);
        w.setPageLayout(layoutOf(m_page));
        w.setCreator("Mivory");
        if (!paintPages(*this, w, 1, 0, 300))
            return false;
    }
    return Codec::writeFileAtomic(path, bytes);
}

} // namespace ptext
