#pragma once
// Honest documents of each shape, as an office program writes them (the
// paragraph, run and cell properties LibreOffice gives every paragraph), at
// any size: short paragraphs, empty paragraphs, table rows, list items,
// pictures, links, notes and fields, and pages this engine stored packed whole,
// as its version before did. For the benchmark of load and save growth and the
// tests of the budget's margin.
#include "HostileShapes.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxImage.h"

#include <QImage>
#include <utility>

namespace office {

inline const QByteArray kParaProps =
    "<w:pPr><w:pStyle w:val=\"Normal\"/><w:bidi w:val=\"0\"/><w:jc w:val=\"left\"/><w:rPr></w:rPr></w:pPr>";

// A paragraph of office props holding the runs given.
inline QByteArray paragraph(const QByteArray& runs, const QByteArray& props = kParaProps)
{
    return "<w:p>" + props + runs + "</w:p>";
}

inline QByteArray textRun(const QByteArray& text) { return "<w:r><w:rPr></w:rPr><w:t>" + text + "</w:t></w:r>"; }

inline const QByteArray kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
inline QByteArray relationship(const QByteArray& id, const char* type, const QByteArray& target, bool external = false)
{
    return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        + type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

inline QByteArray documentWith(const QByteArray& body)
{
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
           " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
           " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><w:body>"
        + body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

inline QByteArray paragraphs(int count)
{
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += paragraph(textRun("Line " + QByteArray::number(i) + " of the text"));
    return hostile::packageOf({{"word/document.xml", documentWith(body)}});
}

inline QByteArray emptyParagraphs(int count)
{
    return hostile::packageOf(
        {{"word/document.xml", documentWith(paragraph("<w:r><w:rPr></w:rPr></w:r>").repeated(count))}});
}

// One table of six columns.
inline QByteArray tableRows(int rows)
{
    const QByteArray cellProps = "<w:tcPr><w:tcW w:w=\"1604\" w:type=\"dxa\"/><w:tcBorders><w:top w:val=\"single\" "
                                 "w:sz=\"2\" w:space=\"0\" w:color=\"000000\"/></w:tcBorders></w:tcPr>";
    QByteArray body = "<w:tbl><w:tblPr><w:tblW w:w=\"9638\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>"
        + QByteArray("<w:gridCol w:w=\"1606\"/>").repeated(6) + "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        body += "<w:tr>";
        for (int c = 0; c < 6; ++c)
            body += "<w:tc>" + cellProps + paragraph(textRun(QByteArray::number(r * 6 + c))) + "</w:tc>";
        body += "</w:tr>";
    }
    return hostile::packageOf({{"word/document.xml", documentWith(body + "</w:tbl>" + paragraph({}))}});
}

// One numbered list.
inline QByteArray listItems(int items)
{
    const QByteArray props = "<w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
                             "</w:numPr><w:bidi w:val=\"0\"/><w:jc w:val=\"left\"/><w:rPr></w:rPr></w:pPr>";
    QByteArray body;
    for (int i = 0; i < items; ++i)
        body += paragraph(textRun("Item " + QByteArray::number(i)), props);
    const QByteArray numbering =
        "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
    return hostile::packageOf({{"word/document.xml", documentWith(body)},
                               {"word/_rels/document.xml.rels",
                                kRels + relationship("rIdN", "numbering", "numbering.xml") + "</Relationships>"},
                               {"word/numbering.xml", numbering}});
}

// Pictures of their own, each in a paragraph between lines of text.
inline QByteArray pictures(int count)
{
    QList<std::pair<QString, QByteArray>> parts;
    QByteArray body, rels = kRels;
    for (int i = 0; i < count; ++i) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(QColor::fromRgb(quint32(0x102030 + i * 77)));
        const QByteArray png = ptext::TxImage::encode(img, "png");
        const QByteArray id = "rIdP" + QByteArray::number(i);
        parts.append({QStringLiteral("word/media/image%1.png").arg(i), png});
        rels += relationship(id, "image", "media/image" + QByteArray::number(i) + ".png");
        body += paragraph(textRun("Before picture " + QByteArray::number(i)))
            + paragraph("<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\""
                        "152400\" cy=\"152400\"/><wp:docPr id=\""
                        + QByteArray::number(i + 1) + "\" name=\"Image" + QByteArray::number(i)
                        + "\"/><a:graphic><a:graphicData><a:blip r:embed=\"" + id
                        + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
    }
    parts.append({"word/document.xml", documentWith(body)});
    parts.append({"word/_rels/document.xml.rels", rels + "</Relationships>"});
    return hostile::packageOf(parts);
}

// Paragraphs each holding a link to a page of the web.
inline QByteArray links(int count)
{
    QByteArray body, rels = kRels;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "rIdL" + QByteArray::number(i);
        rels += relationship(id, "hyperlink", "http://example.org/" + QByteArray::number(i), true);
        body += paragraph(textRun("See ") + "<w:hyperlink r:id=\"" + id + "\">"
                          + textRun("page " + QByteArray::number(i)) + "</w:hyperlink>");
    }
    return hostile::packageOf(
        {{"word/document.xml", documentWith(body)}, {"word/_rels/document.xml.rels", rels + "</Relationships>"}});
}

// Paragraphs each with a footnote of its own.
inline QByteArray notes(int count)
{
    QByteArray body,
        footnotes = "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
    for (int i = 1; i <= count; ++i) {
        body += paragraph(textRun("Noted line " + QByteArray::number(i)) + "<w:r><w:footnoteReference w:id=\""
                          + QByteArray::number(i) + "\"/></w:r>");
        footnotes += "<w:footnote w:id=\"" + QByteArray::number(i) + "\">"
            + paragraph(textRun("The note " + QByteArray::number(i))) + "</w:footnote>";
    }
    return hostile::packageOf({{"word/document.xml", documentWith(body)},
                               {"word/_rels/document.xml.rels",
                                kRels + relationship("rIdF", "footnotes", "footnotes.xml") + "</Relationships>"},
                               {"word/footnotes.xml", footnotes + "</w:footnotes>"}});
}

// Paragraphs each holding a field of this engine (a tag, a tip or a link), a
// third of them empty (a line break alone), which the page save removes.
inline QByteArray fields(int count)
{
    QByteArray body;
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray inside = i % 3 ? textRun("field " + n) : "<w:r><w:br/></w:r>";
        body += paragraph(textRun("Before ") + "<w:hyperlink mv:fid=\"" + n + "\" mv:data=\"TG_" + n
                          + "\" mv:type=\"2\" mv:edit=\"0\">" + inside + "</w:hyperlink>");
    }
    QByteArray doc = documentWith(body);
    doc.replace("<w:document ", "<w:document xmlns:mv=\"urn:mivory:text:1\" ");
    return hostile::packageOf({{"word/document.xml", doc}});
}

// Every part of a package packed, as the writer of the version before packed
// every page whatever it held.
inline QByteArray packedWhole(const QByteArray& package)
{
    ptext::TxZipReader in(package);
    ptext::TxZipWriter out;
    for (const QString& name : in.names()) {
        QByteArray bytes;
        if (!in.read(name, bytes))
            return {};
        out.add(name, bytes, true);
    }
    return out.finish();
}

// A page this engine saved of short lines, packed whole.
inline QByteArray storedLines(int count)
{
    ptext::TxEngine e;
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString::number(i);
    e.setText(lines.join('\n'));
    return packedWhole(e.save(ptext::FmtDoc));
}

// One table made in the engine as its user makes it: inserted, then grown a
// row at a time past what one insert makes.
inline bool makeTable(ptext::TxEngine& e, int rows, int cols)
{
    return e.insertTable(1, cols) && (rows == 1 || e.insertRows(2, rows - 1));
}

// A page this engine saved of one table of ten columns, packed whole.
inline QByteArray storedTable(int rows)
{
    ptext::TxEngine e;
    makeTable(e, rows, 10);
    return packedWhole(e.save(ptext::FmtDoc));
}

// What the page save does before it writes the document data: fields with no
// text (or a line break alone) go, text and all, and every picture is marked
// as kept in the page. Then the data itself; false when it could not be made.
inline bool pageSave(ptext::TxEngine& e)
{
    QList<int> empty;
    for (const ptext::TxField& f : e.fields())
        if (f.text.isEmpty() || f.text == QString(QChar(11)) || f.text == QString(QChar(10)))
            empty << f.id;
    e.removeFieldsWithText(empty);
    e.editPictures([](ptext::TxPicture& p) { return std::exchange(p.saveMode, 1) != 1; });
    bool ok = false;
    e.save(ptext::FmtDoc, false, &ok);
    return ok;
}

// Each shape by name, with the three sizes the benchmark loads (the largest the
// size every shape must load at).
struct Shape {
    const char* name;
    QByteArray (*make)(int);
    int sizes[3];
};

inline const QList<Shape>& shapes()
{
    static const QList<Shape> all = {
        {"paragraphs", paragraphs, {1000, 10000, 100000}},
        {"empty paragraphs", emptyParagraphs, {1000, 10000, 100000}},
        {"table rows of 6 cells", tableRows, {200, 2000, 20000}},
        {"list items", listItems, {2000, 20000, 100000}},
        {"pictures", pictures, {100, 1000, 10000}},
        {"links", links, {200, 2000, 20000}},
        {"notes", notes, {200, 2000, 20000}},
        {"fields", fields, {200, 2000, 20000}},
        {"stored page of lines", storedLines, {1000, 10000, 100000}},
        {"stored page of a table", storedTable, {200, 2000, 20000}},
    };
    return all;
}

} // namespace office
