#pragma once
// One Word document (.docx) assembled from the document data of many pages:
// each page's body goes in as it was written, its pictures and links carried
// over, with a bookmark where the page begins. The pages are separated either
// by sections, each with a header line of its own, or by page breaks under
// heading paragraphs with a table of contents in front. Every page is numbered
// in the footer. Links to a page of the document ("TG_" tags) land on its
// bookmark.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

class QXmlStreamReader;
class QXmlStreamWriter;
namespace ptext {
class TxZipReader;
}

class DocxBook {
public:
    // bSections: a section per page with its header line; else page breaks,
    // heading paragraphs and a table of contents.
    explicit DocxBook(bool bSections) : m_bSections(bSections), m_bBreak(!bSections) { }

    // A heading paragraph (outline level 1-3) before the next page; with an empty
    // text an empty paragraph. iPage estimates the page it lands on, for the
    // contents' page numbers (the word processor updates them).
    void AddHeading(const QString& sText, int iLevel, int iPage);
    // A page's document data. sBookmark marks where it begins (given once per
    // name); sHeader is its section's header line. False when the data is no
    // readable document; nothing of it is added then.
    bool AddPage(const QByteArray& yDocx, const QString& sBookmark, const QString& sHeader);
    // A page break after the page added last (heading layout only).
    void AddBreak();
    int Pages() const { return int(m_sections.size()); }

    // The whole document; empty when no page was added.
    QByteArray Finish() const;

private:
    // An element of a page's own size and margins (w:pgSz, w:pgMar), as written.
    struct PageProp {
        QString sName;
        QXmlStreamAttributes attrs;
    };
    struct Section {
        QString sHeader;
        QList<PageProp> page;
    };
    // The bookmark where a page begins; no name: none.
    struct Mark {
        int iId = 0;
        QString sName;
    };
    struct TocEntry {
        QString sText, sMark;
        int iLevel, iPage;
    };
    struct Rel {
        QString sId, sType, sTarget;
        bool bExternal;
    };
    // A page's pictures and links under the names they take in the document:
    // the page's relation id -> the new one, the relations, the picture parts.
    struct PageRels {
        QHash<QString, QString> ids;
        QList<Rel> rels;
        QMap<QString, QByteArray> media;
    };
    // AddPage in steps: the page's relations, its body (a bookmark at the start
    // of its first paragraph; false when it is no readable XML), its elements
    // one by one, and the page appended to the document.
    static PageRels ReadRels(ptext::TxZipReader& z, int iPg);
    bool CopyBody(const QByteArray& doc, const QHash<QString, QString>& ids, const Mark& mark, QString& out,
                  QList<PageProp>& page);
    void CopyElement(const QXmlStreamReader& r, QXmlStreamWriter& w, const QHash<QString, QString>& ids);
    void Append(const QString& sBody, const Section& section, const PageRels& page);
    // Reads a page's w:sectPr to its end: its size and margins go to its section.
    static QList<PageProp> PageSizeOf(QXmlStreamReader& r);
    void WriteSectPr(QXmlStreamWriter& w, int iIdx) const;
    void WriteToc(QXmlStreamWriter& w) const;
    QByteArray StylesXml() const;
    QByteArray ContentTypes() const;
    QByteArray DocumentRels() const;
    int TextWidth() const;

    bool m_bSections;
    QString m_sBody; // body elements in order, each written whole by a stream writer
    QList<Section> m_sections;
    QList<TocEntry> m_toc;
    QSet<QString> m_marks; // bookmark names given
    int m_nMark = 0, m_nDrawing = 0;
    bool m_bBreak; // the next heading starts a new page (the first: after the contents)
    QList<Rel> m_rels; // the pages' pictures and links
    QMap<QString, QByteArray> m_media; // part name below "word/" -> bytes
    QByteArray m_styles, m_numbering; // of the first page
};
