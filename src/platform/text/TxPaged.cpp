// The main text laid out in pages; long tables are laid out piece by piece.
#include "platform/text/TxPaged.h"

#include "platform/text/TxDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace ptext {

namespace {
// The top of a block's first line, or the bottom of its last line, in the
// coordinates of the whole paged document.
double lineEdge(QAbstractTextDocumentLayout* lay, const QTextBlock& b, bool top)
{
    QTextLayout* tl = b.layout();
    QRectF r = lay->blockBoundingRect(b);
    if (!tl || tl->lineCount() == 0)
        return top ? r.top() : r.bottom();
    double base = r.top() - tl->boundingRect().top();
    QTextLine l = tl->lineAt(top ? 0 : tl->lineCount() - 1);
    return top ? base + l.y() : base + l.y() + l.height();
}

// True when a cell spanning several rows crosses the line between rows r-1 and r.
bool spanCrosses(QTextTable* t, int r)
{
    for (int c = 0; c < t->columns(); ++c)
        if (t->cellAt(r, c).row() != r)
            return true;
    return false;
}
} // namespace

TxPaged::TxPaged(const QTextDocument* src, const QSizeF& pageSize, const QHash<int, QByteArray>& images)
    : m_src(src), m_pageSize(pageSize), m_images(images)
{
    std::vector<Piece> all = pieces();
    bool anyLong = std::any_of(all.begin(), all.end(), [](const Piece& p) { return p.table; });
    if (!anyLong) {
        // a copy of our own document kind: Qt's own copy re-walks a long list for each item
        std::unique_ptr<QTextDocument> d = newDocument();
        for (const Piece& p : all)
            append(d.get(), p);
        prepare(d.get());
        m_pages = std::max(1, d->pageCount());
        m_parts.push_back({std::move(d), 1, m_pages});
        return;
    }
    size_t next = 0; // the piece the next part starts with
    int startRow = 0; // and its first row, when it is a long table
    int page = 1;
    // Qt's time for a table grows faster than its rows, so a piece holds a little
    // more than a page: the rows of the page kept before, and an eighth more.
    int want = kPieceRows;
    int grow = 1; // pieces grow while a piece holds no row that starts a page
    std::vector<bool> whole(all.size()); // tables whose end holds no such row
    for (;;) {
        std::unique_ptr<QTextDocument> d = newDocument();
        size_t last = all.size(); // the long table whose piece ends the part
        int lastFrom = 0;
        for (size_t i = next; i < all.size() && last == all.size(); ++i) {
            Piece p = all[i];
            if (p.table) {
                p.row = i == next ? startRow : 0;
                int rows = p.table->rows();
                p.rowEnd = whole[i] ? rows : std::min(rows, p.row + want * grow);
                while (p.rowEnd < rows && spanCrosses(p.table, p.rowEnd))
                    ++p.rowEnd;
                if (!whole[i]) {
                    last = i;
                    lastFrom = p.row;
                }
            }
            append(d.get(), p);
        }
        prepare(d.get());
        if (last == all.size()) {
            int n = std::max(1, d->pageCount());
            m_parts.push_back({std::move(d), page, n});
            m_pages = page + n - 1;
            return;
        }
        QTextTable* piece = nullptr;
        const QList<QTextFrame*> kids = d->rootFrame()->childFrames();
        if (!kids.isEmpty())
            piece = qobject_cast<QTextTable*>(kids.last());
        int kept = 0;
        int k = piece ? cutRow(d.get(), piece, &kept) : 0;
        if (k <= 0) {
            // no row of this piece starts a page: take more rows, or, at the end of
            // the table, the rest of the table and what follows it up to the next
            // long table
            if (lastFrom + want * grow >= all[last].table->rows())
                whole[last] = true;
            else
                grow *= 2;
            continue;
        }
        m_parts.push_back({std::move(d), page, kept});
        page += kept;
        next = last;
        startRow = lastFrom + k;
        want = std::max(8, k / kept + k / kept / 8 + 2);
        grow = 1;
    }
}

TxPaged::~TxPaged() = default;

QTextDocument* TxPaged::pageDocument(int n, int* localPage) const
{
    for (const Part& p : m_parts)
        if (n >= p.firstPage && n < p.firstPage + p.pages) {
            *localPage = n - p.firstPage + 1;
            return p.doc.get();
        }
    *localPage = 1;
    return m_parts.empty() ? nullptr : m_parts.back().doc.get();
}

std::unique_ptr<QTextDocument> TxPaged::newDocument() const
{
    std::unique_ptr<QTextDocument> d = std::make_unique<TxDocument>();
    d->setUndoRedoEnabled(false);
    d->setDefaultFont(m_src->defaultFont());
    d->setDefaultTextOption(m_src->defaultTextOption());
    d->setIndentWidth(m_src->indentWidth());
    d->setUseDesignMetrics(m_src->useDesignMetrics());
    d->setDefaultStyleSheet(m_src->defaultStyleSheet());
    d->rootFrame()->setFrameFormat(m_src->rootFrame()->frameFormat());
    return d;
}

// Pictures, page size and the view-only marks of a paged document.
void TxPaged::prepare(QTextDocument* d) const
{
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        QUrl u(QStringLiteral("pic:%1").arg(it.key()));
        d->addResource(QTextDocument::ImageResource, u, m_src->resource(QTextDocument::ImageResource, u));
    }
    d->setDocumentMargin(0);
    // Paragraph and blank marks belong to the editing view, never to a page.
    QTextOption o = d->defaultTextOption();
    o.setFlags(o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators));
    d->setDefaultTextOption(o);
    d->setPageSize(m_pageSize);
    // a paragraph longer than a page keeps its shaped text from one page to the
    // next; otherwise every page would shape the whole paragraph again
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        if (b.length() > 2000)
            b.layout()->setCacheEnabled(true);
}

// The source's top level as stretches of items and long tables, in order.
std::vector<TxPaged::Piece> TxPaged::pieces() const
{
    std::vector<Piece> out;
    Piece run;
    bool open = false;
    for (auto it = m_src->rootFrame()->begin(); !it.atEnd(); ++it) {
        int from, to;
        if (QTextFrame* f = it.currentFrame()) {
            auto* t = qobject_cast<QTextTable*>(f);
            if (t && t->rows() > kPieceRows) {
                if (open)
                    out.push_back(run);
                open = false;
                Piece p;
                p.table = t;
                out.push_back(p);
                continue;
            }
            from = f->firstPosition() - 1;
            to = f->lastPosition() + 1;
        } else {
            QTextBlock b = it.currentBlock();
            from = b.position();
            to = b.position() + b.length() - 1;
        }
        if (!open) {
            run = Piece();
            run.from = from;
            run.blockFirst = !it.currentFrame();
            open = true;
        }
        run.to = to;
    }
    if (open)
        out.push_back(run);
    return out;
}

// Copies a piece of the source to the end of d.
void TxPaged::append(QTextDocument* d, const Piece& p) const
{
    QTextCursor dst(d);
    dst.movePosition(QTextCursor::End);
    QTextCursor c(const_cast<QTextDocument*>(m_src));
    if (!p.table) {
        int at = dst.position();
        if (p.to > p.from) {
            c.setPosition(p.from);
            c.setPosition(p.to, QTextCursor::KeepAnchor);
            dst.insertFragment(QTextDocumentFragment(c));
        }
        // a fragment's first paragraph joins the paragraph it is put into and
        // leaves its own formats behind
        if (p.blockFirst) {
            QTextBlock first = m_src->findBlock(p.from);
            QTextCursor b(d);
            b.setPosition(at);
            b.setBlockFormat(first.blockFormat());
            b.setBlockCharFormat(first.charFormat());
        }
        return;
    }
    QTextTable* t = p.table;
    c.setPosition(t->cellAt(p.row, 0).firstPosition());
    c.setPosition(t->cellAt(p.rowEnd - 1, t->columns() - 1).lastPosition(), QTextCursor::KeepAnchor);
    QTextTable* made = nullptr;
    if (c.hasComplexSelection()) {
        dst.insertFragment(QTextDocumentFragment(c));
        const QList<QTextFrame*> kids = d->rootFrame()->childFrames();
        if (!kids.isEmpty())
            made = qobject_cast<QTextTable*>(kids.last());
    } else { // one cell: a fragment of it would be its text alone
        made = dst.insertTable(1, 1, t->format());
        QTextTableCell from = t->cellAt(p.row, 0), to = made->cellAt(0, 0);
        to.setFormat(from.format());
        QTextCursor in = to.firstCursorPosition();
        in.insertFragment(QTextDocumentFragment(c));
    }
    // the fragment keeps the table's format but not its column widths
    if (made)
        made->setFormat(t->format());
}

// The last row of a laid-out piece that starts a page of its own (the rows
// above it end on an earlier page); keptPages is the number of pages before it.
// 0 when there is none.
int TxPaged::cutRow(QTextDocument* d, QTextTable* t, int* keptPages) const
{
    QAbstractTextDocumentLayout* lay = d->documentLayout();
    const double h = m_pageSize.height();
    auto pageOf = [h](double y) { return int(std::floor(y / h)); };
    auto rowEdge = [&](int r, bool top) {
        double v = top ? 1e300 : -1e300;
        for (int c = 0; c < t->columns(); ++c) {
            QTextTableCell cell = t->cellAt(r, c);
            QTextBlock b = d->findBlock(top ? cell.firstPosition() : cell.lastPosition());
            double e = lineEdge(lay, b, top);
            v = top ? std::min(v, e) : std::max(v, e);
        }
        return v;
    };
    for (int r = t->rows() - 1; r >= 1; --r) {
        if (spanCrosses(t, r))
            continue;
        int start = pageOf(rowEdge(r, true));
        if (start >= 1 && start > pageOf(rowEdge(r - 1, false) - 0.01)) {
            *keptPages = start;
            return r;
        }
    }
    return 0;
}

} // namespace ptext
