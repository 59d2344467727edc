#pragma once
// TxPaged: the main text of an engine laid out in pages, for the page count,
// the page view, printing and PDF. It is a copy: the user's document, its
// saved data and its editing never see it.
//
// Qt's table layout walks every row of a table again and again while it breaks
// the table into pages, and looks each cell up through the whole document; a
// table of many thousand rows then takes minutes. So a long table is laid out
// in pieces, each piece in a document of its own that starts at the top of a
// page: a piece is laid out, its last page or pages (from the first row that
// starts a page of its own) are dropped, and the next piece begins with that
// row. Every page kept is drawn exactly as one whole layout would draw it.
#include <QHash>
#include <QSizeF>
#include <QTextDocument>
#include <memory>
#include <vector>

class QTextTable;

namespace ptext {

class TxPaged {
public:
    // images: the picture resources ("pic:<id>") of the source, by id
    TxPaged(const QTextDocument* src, const QSizeF& pageSize, const QHash<int, QByteArray>& images);
    ~TxPaged();

    // A table with more rows than this is laid out in pieces.
    static constexpr int kPieceRows = 200;

    int pageCount() const { return m_pages; }
    // The document that holds page n (1-based) and the page's number in it.
    QTextDocument* pageDocument(int n, int* localPage) const;

private:
    struct Part {
        std::unique_ptr<QTextDocument> doc;
        int firstPage = 1; // the part's page 1 is this page of the whole
        int pages = 0; // pages of the part that are kept
    };
    // A stretch of the source: root items [from, to) by position, or rows
    // [row, rowEnd) of a long table.
    struct Piece {
        int from = 0, to = 0;
        QTextTable* table = nullptr;
        int row = 0, rowEnd = 0;
        bool blockFirst = false; // the stretch starts with a paragraph (not a frame)
    };

    std::unique_ptr<QTextDocument> newDocument() const;
    void prepare(QTextDocument* d) const;
    std::vector<Piece> pieces() const;
    void append(QTextDocument* d, const Piece& p) const;
    int cutRow(QTextDocument* d, QTextTable* t, int* keptPages) const;

    const QTextDocument* m_src;
    QSizeF m_pageSize;
    QHash<int, QByteArray> m_images;
    std::vector<Part> m_parts;
    int m_pages = 1;
};

} // namespace ptext
