/*
 * Assembles the parts of a Word package from separate page documents. AddHeading and AddPage
 * append finished XML to m_sBody in call order, while sections, contents entries, relations and
 * pictures gather in lists beside it. Finish then wraps that body in a document root and writes
 * the parts that refer to one another by id and name. Bookmark and drawing numbers run on through
 * the whole book, because each page brings numbering of its own that would collide with the
 * others. The heading or break meant for a page has to be added before that page.
 */
#include "publish/books/DocxBook.h"

#include "platform/text/TxDocxNs.h"
#include "platform/text/TxZip.h"

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>

namespace {
using Writer = QXmlStreamWriter;
// Named by the section properties and declared in DocumentRels, so both must use the same id. It
// can't meet a page's id, since those begin with "rP".
const QString kFooterId = QStringLiteral("rIdFt1");
const QString kNsPackageRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// Text as a run may hold it: control characters other than the tab dropped.
QString printable(const QString& s)
{
    // XML 1.0 forbids most control characters, and one of them would spoil the whole part. Line
    // breaks go as well: "a", line feed, "b" becomes "ab".
    QString t;
    for (QChar c : s)
        if (c.unicode() >= 0x20 || c == '\t')
            t += c;
    return t;
}

void writeVal(Writer& w, const QString& sName, const QString& sVal)
{
    // The writer leaves an empty element's tag open until the next item is written, so attributes
    // can still follow it.
    w.writeEmptyElement(sName);
    w.writeAttribute(QStringLiteral("w:val"), sVal);
}

// The run properties of a size in half points (0: the document's own, none written).
void writeSize(Writer& w, int iHalfPt)
{
    if (!iHalfPt)
        return;
    w.writeStartElement(QStringLiteral("w:rPr"));
    writeVal(w, QStringLiteral("w:sz"), QString::number(iHalfPt));
    writeVal(w, QStringLiteral("w:szCs"), QString::number(iHalfPt));
    w.writeEndElement();
}

// A run of text in the given size (half points; 0 the document's own).
void writeRun(Writer& w, const QString& sText, int iHalfPt = 0)
{
    w.writeStartElement(QStringLiteral("w:r"));
    writeSize(w, iHalfPt);
    w.writeStartElement(QStringLiteral("w:t"));
    // Without this the word processor drops spaces at the start and end of the text.
    w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    w.writeCharacters(printable(sText));
    w.writeEndElement();
    w.writeEndElement();
}

void writeFieldChar(Writer& w, const QString& sType, int iHalfPt)
{
    // A field is a row of runs: begin, instruction, separate, shown result, end. Each mark stands
    // in a run of its own, so a field can start in one paragraph and end in another, as the
    // contents do.
    w.writeStartElement(QStringLiteral("w:r"));
    writeSize(w, iHalfPt);
    w.writeEmptyElement(QStringLiteral("w:fldChar"));
    w.writeAttribute(QStringLiteral("w:fldCharType"), sType);
    w.writeEndElement();
}

// A field's start: its instruction, up to where its shown result begins.
void writeFieldStart(Writer& w, const QString& sInstr, int iHalfPt = 0)
{
    writeFieldChar(w, QStringLiteral("begin"), iHalfPt);
    w.writeStartElement(QStringLiteral("w:r"));
    writeSize(w, iHalfPt);
    w.writeStartElement(QStringLiteral("w:instrText"));
    w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    w.writeCharacters(" " + sInstr + " ");
    w.writeEndElement();
    w.writeEndElement();
    writeFieldChar(w, QStringLiteral("separate"), iHalfPt);
}

void writeField(Writer& w, const QString& sInstr, const QString& sResult, int iHalfPt = 0)
{
    // sResult is only what shows until the word processor works the field out anew.
    writeFieldStart(w, sInstr, iHalfPt);
    writeRun(w, sResult, iHalfPt);
    writeFieldChar(w, QStringLiteral("end"), iHalfPt);
}

void writeBookmarkStart(Writer& w, int iId, const QString& sName)
{
    // The start and end elements are paired by iId, while links find the bookmark by its name.
    // Both must be unique in the document, which is why the ids come from m_nMark.
    w.writeEmptyElement(QStringLiteral("w:bookmarkStart"));
    w.writeAttribute(QStringLiteral("w:id"), QString::number(iId));
    w.writeAttribute(QStringLiteral("w:name"), printable(sName));
}

void writeBookmarkEnd(Writer& w, int iId)
{
    w.writeEmptyElement(QStringLiteral("w:bookmarkEnd"));
    w.writeAttribute(QStringLiteral("w:id"), QString::number(iId));
}

// One part of the package: the declaration, the root with the package's
// namespaces (or none for the package's own parts) and what body writes.
QByteArray part(const QString& sRoot, const std::function<void(Writer&)>& body, const QString& sDefaultNs = {})
{
    QByteArray out;
    Writer w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(sRoot);
    // The namespaces must follow the root's start tag directly, as they are written into it.
    // Package parts take a default namespace instead, so their elements carry no prefix.
    if (sDefaultNs.isEmpty())
        ptext::writeNamespaces(w);
    else
        w.writeDefaultNamespace(sDefaultNs);
    body(w);
    // Closes the root too, so body needs to close only what it opened itself.
    w.writeEndDocument();
    return out;
}

// A header or footer: one right-aligned paragraph in 9 point.
QByteArray headerFooter(const QString& sRoot, const std::function<void(Writer&)>& runs)
{
    return part(sRoot, [&](Writer& w) {
        w.writeStartElement(QStringLiteral("w:p"));
        w.writeStartElement(QStringLiteral("w:pPr"));
        writeVal(w, QStringLiteral("w:jc"), QStringLiteral("right"));
        w.writeStartElement(QStringLiteral("w:rPr"));
        // Sizes the paragraph mark alone, in half points; the runs have to bring the same 18
        // themselves.
        writeVal(w, QStringLiteral("w:sz"), QStringLiteral("18"));
        w.writeEndElement();
        w.writeEndElement();
        runs(w);
        w.writeEndElement();
    });
}

// A paragraph style based on Normal; pPr and rPr write their contents.
void writeStyle(Writer& w, const QString& sId, const QString& sName, const std::function<void()>& pPr,
                const std::function<void()>& rPr)
{
    w.writeStartElement(QStringLiteral("w:style"));
    w.writeAttribute(QStringLiteral("w:type"), QStringLiteral("paragraph"));
    w.writeAttribute(QStringLiteral("w:styleId"), sId);
    // The format fixes the order of a style's children: name, basedOn, next, qFormat, then the
    // paragraph and run properties.
    writeVal(w, QStringLiteral("w:name"), sName);
    writeVal(w, QStringLiteral("w:basedOn"), QStringLiteral("Normal"));
    writeVal(w, QStringLiteral("w:next"), QStringLiteral("Normal"));
    w.writeEmptyElement(QStringLiteral("w:qFormat"));
    w.writeStartElement(QStringLiteral("w:pPr"));
    pPr();
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("w:rPr"));
    rPr();
    w.writeEndElement();
    w.writeEndElement();
}

} // namespace

// Reads a page's w:sectPr to its end: its size and margins (pgSz, pgMar) go to
// its section; its own headers stay behind.
QList<DocxBook::PageProp> DocxBook::PageSizeOf(QXmlStreamReader& r)
{
    QList<PageProp> page;
    // Counts the open elements below w:sectPr, whose start tag the caller has already read. A pgSz
    // takes it from 0 to 1 and back; the end of w:sectPr itself takes it to -1 and stops the loop,
    // leaving the reader just behind the section's properties. Only direct children, met at 0, are
    // kept.
    int d = 0;
    while (!r.atEnd() && d >= 0) {
        const QXmlStreamReader::TokenType st = r.readNext();
        if (st == QXmlStreamReader::StartElement) {
            const QString n = r.qualifiedName().toString();
            if (d == 0 && (n == QLatin1String("w:pgSz") || n == QLatin1String("w:pgMar")))
                page.append({n, r.attributes()});
            ++d;
        } else if (st == QXmlStreamReader::EndElement) {
            --d;
        }
    }
    return page;
}
void DocxBook::AddHeading(const QString& sText, int iLevel, int iPage)
{
    const bool bBreak = m_bBreak;
    // Cleared before the text is looked at, so an empty heading uses the break up as well and the
    // next heading doesn't repeat it.
    m_bBreak = false;
    // The writer appends to the end of m_sBody. The w: prefix is not declared in this fragment;
    // the root that Finish writes around it does that.
    Writer w(&m_sBody);
    w.writeStartElement(QStringLiteral("w:p"));
    if (sText.isEmpty()) {
        if (bBreak) {
            w.writeStartElement(QStringLiteral("w:pPr"));
            w.writeEmptyElement(QStringLiteral("w:pageBreakBefore"));
            w.writeEndElement();
        }
        w.writeEndElement();
        return;
    }
    // Numbered by contents entries, so the third heading with a text gets "_Toc3"; empty ones take
    // no number. WriteToc links to this name and asks for its page number.
    const QString sMark = "_Toc" + QString::number(m_toc.size() + 1);
    m_toc.append({sText, sMark, iLevel, iPage});
    const int id = ++m_nMark;
    w.writeStartElement(QStringLiteral("w:pPr"));
    // StylesXml defines Heading1 to Heading3, and TOC1 to TOC3 for the contents, so iLevel has to
    // stay within 1 to 3.
    writeVal(w, QStringLiteral("w:pStyle"), QStringLiteral("Heading%1").arg(iLevel));
    if (bBreak)
        w.writeEmptyElement(QStringLiteral("w:pageBreakBefore"));
    w.writeEndElement();
    writeBookmarkStart(w, id, sMark);
    writeRun(w, sText);
    writeBookmarkEnd(w, id);
    w.writeEndElement();
}

// Writes nothing yet: the next AddHeading turns the flag into a property of its paragraph. Two
// calls in a row give one break, and a break with no heading after it leaves no trace.
void DocxBook::AddBreak() { m_bBreak = true; }

bool DocxBook::AddPage(const QByteArray& yDocx, const QString& sBookmark, const QString& sHeader)
{
    ptext::TxZipReader z(yDocx);
    QByteArray doc;
    if (!z.isOpen() || !z.read(QStringLiteral("word/document.xml"), doc))
        return false;
    // Counts from 1 and goes into the names of this page's relations and pictures. A page that
    // fails is never appended to m_sections, so the next one takes the same number.
    const int iPg = int(m_sections.size()) + 1;
    const PageRels page = ReadRels(z, iPg);

    const bool bMark = !sBookmark.isEmpty() && !m_marks.contains(sBookmark);
    // The number is used up even if the copy fails below, which only leaves a gap. The name is
    // entered in m_marks after success, so that a failed page doesn't block it for a later one.
    const Mark mark = bMark ? Mark{++m_nMark, sBookmark} : Mark{};
    QString out;
    Section section{sHeader, {}};
    // The copy goes to local variables, and m_sBody stays untouched until Append.
    if (!CopyBody(doc, page.ids, mark, out, section.page))
        return false;
    if (bMark)
        m_marks.insert(sBookmark);
    // Tried again on later pages until one yields styles. The numbering is read along with them,
    // so it comes from the same page.
    if (m_styles.isEmpty()) {
        z.read(QStringLiteral("word/styles.xml"), m_styles);
        z.read(QStringLiteral("word/numbering.xml"), m_numbering);
    }
    Append(out, section, page);
    return true;
}

// The page's pictures and links under names of their own in the document.
DocxBook::PageRels DocxBook::ReadRels(ptext::TxZipReader& z, int iPg)
{
    QByteArray rels;
    z.read(QStringLiteral("word/_rels/document.xml.rels"), rels);
    PageRels page;
    QXmlStreamReader rr(rels);
    while (!rr.atEnd()) {
        if (rr.readNext() != QXmlStreamReader::StartElement || rr.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = rr.attributes();
        const QString sId = a.value("Id").toString(), sType = a.value("Type").toString(),
                      sTarget = a.value("Target").toString();
        const bool bExt = a.value("TargetMode") == QLatin1String("External");
        // "rId5" of page 3 becomes "rP3_rId5", apart from other pages' ids and from the document's
        // own rId1, rIdHd1 and rIdFt1.
        const QString sNew = QStringLiteral("rP%1_%2").arg(iPg).arg(sId);
        if (sType == QLatin1String(ptext::kRelImage) && !bExt) {
            QByteArray bytes;
            // A picture that can't be read gets no entry in ids, and CopyElement then drops the
            // references to it.
            if (!z.read("word/" + sTarget, bytes))
                continue;
            // "media/image1.png" of page 3 becomes "media/p3_image1.png", as pages tend to use the
            // same file names. The name is relative to "word/", like the relation's target.
            const QString part = QStringLiteral("media/p%1_").arg(iPg) + QFileInfo(sTarget).fileName();
            page.media.insert(part, bytes);
            page.rels.append({sNew, sType, part, false});
        } else if (sType == QLatin1String(ptext::kRelLink)) {
            page.rels.append({sNew, sType, sTarget, true});
        } else {
            // Styles, settings, headers and the like are left out, because the document has its
            // own.
            continue;
        }
        page.ids.insert(sId, sNew);
    }
    return page;
}

bool DocxBook::CopyBody(const QByteArray& doc, const QHash<QString, QString>& ids, const Mark& mark, QString& out,
                        QList<PageProp>& page)
{
    QXmlStreamWriter w(&out);
    // Elements are copied by their prefixed names, without the declarations of the page's root.
    // The prefixes used in a page must therefore be among those that Finish declares on the
    // document's root.
    QXmlStreamReader r(doc);
    // 0 nothing to place, 1 just inside the first paragraph, 2 inside its properties.
    int iMark = mark.sName.isEmpty() ? 3 : 0;
    // Stays at -1 outside the body, so what comes before and after it is skipped.
    int depth = -1; // below the body: 0 for its children
    // The depth of the first paragraph, which may lie inside a table: for table, row and cell
    // above it, it is 3, and its properties are looked for at 4.
    int markDepth = 0;
    auto writeMark = [&mark](Writer& to) {
        writeBookmarkStart(to, mark.iId, mark.sName);
        writeBookmarkEnd(to, mark.iId);
    };
    auto placeMark = [&] {
        writeMark(w);
        // 3 means done, or that no bookmark was asked for.
        iMark = 3;
    };
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString qn = r.qualifiedName().toString();
            if (depth < 0) {
                if (qn == QLatin1String("w:body"))
                    depth = 0;
                continue;
            }
            if (depth == 0 && qn == QLatin1String("w:sectPr")) {
                // PageSizeOf also consumes the end tag, so depth must not be raised for this
                // element.
                page = PageSizeOf(r);
                continue;
            }
            // The paragraph's properties have to stay its first child, so the bookmark waits until
            // they end. If the paragraph starts with something else, the bookmark goes in front of
            // that.
            if (iMark == 1 && !(qn == QLatin1String("w:pPr") && depth == markDepth + 1))
                placeMark();
            else if (iMark == 1)
                iMark = 2;
            CopyElement(r, w, ids);
            if (iMark == 0 && qn == QLatin1String("w:p")) {
                iMark = 1;
                markDepth = depth;
            }
            ++depth;
        } else if (t == QXmlStreamReader::EndElement) {
            // The end of the body, or of an element outside it. No start tag was written for it,
            // so no end tag may be either.
            if (depth <= 0) {
                depth = -1;
                continue;
            }
            --depth;
            // Two cases: the paragraph ends with nothing in it, or its properties end. With the
            // paragraph at depth 0, its own end brings depth to 0 and the end of its properties
            // brings it to 1.
            if ((iMark == 1 && depth == markDepth) || (iMark == 2 && depth == markDepth + 1)) {
                if (iMark == 2)
                    w.writeEndElement();
                placeMark();
                // The properties were closed above, so another end tag here would close the
                // paragraph too early. In the case of an empty paragraph the end tag is still due,
                // and is written below.
                if (iMark == 3 && depth == markDepth + 1)
                    continue;
            }
            w.writeEndElement();
        } else if (t == QXmlStreamReader::Characters && depth > 0) {
            w.writeCharacters(r.text().toString());
        }
    }
    // Broken or cut-off XML ends up here. What out holds by then is incomplete, and AddPage throws
    // it away.
    if (r.hasError())
        return false;
    if (iMark == 0) {
        // A page without a paragraph: the mark gets one of its own in front.
        QString first;
        Writer fw(&first);
        fw.writeStartElement(QStringLiteral("w:p"));
        writeMark(fw);
        fw.writeEndElement();
        // Goes in front of the copied text, so the bookmark still marks the page's start when that
        // holds, say, only a picture block.
        out.prepend(first);
    }
    return true;
}

// One element of the page's body: relation ids renamed (a tag's dropped), drawings
// numbered on through the document, and a tag landing on its page's bookmark.
void DocxBook::CopyElement(const QXmlStreamReader& r, QXmlStreamWriter& w, const QHash<QString, QString>& ids)
{
    const QString qn = r.qualifiedName().toString();
    w.writeStartElement(qn);
    const bool bLink = qn == QLatin1String("w:hyperlink");
    const QString data = r.attributes().value(QLatin1String(ptext::kNsMv), QLatin1String("data")).toString();
    // With data "tg_5_12" the link gets the anchor "TG_12". It finds its page only if AddPage was
    // given exactly that bookmark name.
    const bool bTag = bLink && data.startsWith(QLatin1String("TG_"), Qt::CaseInsensitive);
    for (const QXmlStreamAttribute& a : r.attributes()) {
        const QString an = a.qualifiedName().toString();
        if (an.startsWith(QLatin1String("r:"))) {
            // An id without an entry in ids is left out, since no relation would stand behind it
            // in the new document. A tag loses its id because it jumps within the document.
            if (!bTag && ids.contains(a.value().toString()))
                w.writeAttribute(an, ids.value(a.value().toString()));
        } else if (qn == QLatin1String("wp:docPr") && an == QLatin1String("id")) {
            // Drawing ids have to differ throughout the document, while each page has numbers of
            // its own.
            w.writeAttribute(an, QString::number(++m_nDrawing));
        } else {
            w.writeAttribute(an, a.value().toString());
        }
    }
    // A tag lands on the bookmark of its page (the number after the last "_").
    if (bTag)
        w.writeAttribute(QStringLiteral("w:anchor"), "TG_" + data.section('_', -1));
}

// The page after the pages before it: in sections each page but the first
// closes the section before it.
void DocxBook::Append(const QString& sBody, const Section& section, const PageRels& page)
{
    // A section's properties stand in its last paragraph. When page 3 arrives, two sections are
    // listed, so index 1 is written and closes page 2. Whatever was put into m_sBody after page 2
    // still belongs to that page's section.
    if (m_bSections && !m_sections.isEmpty()) {
        Writer w(&m_sBody);
        w.writeStartElement(QStringLiteral("w:p"));
        w.writeStartElement(QStringLiteral("w:pPr"));
        WriteSectPr(w, int(m_sections.size()) - 1);
        w.writeEndElement();
        w.writeEndElement();
    }
    m_sBody += sBody;
    // Only now, because the index above counts on the list ending with the page before.
    m_sections.append(section);
    m_rels += page.rels;
    for (auto it = page.media.cbegin(); it != page.media.cend(); ++it)
        m_media.insert(it.key(), it.value());
}

void DocxBook::WriteSectPr(QXmlStreamWriter& w, int iIdx) const
{
    w.writeStartElement(QStringLiteral("w:sectPr"));
    // iIdx counts from 0 and header ids from 1: section 0 uses rIdHd1, the id that DocumentRels
    // ties to header1.xml.
    if (m_bSections) {
        w.writeEmptyElement(QStringLiteral("w:headerReference"));
        w.writeAttribute(QStringLiteral("w:type"), QStringLiteral("default"));
        w.writeAttribute(QStringLiteral("r:id"), QStringLiteral("rIdHd%1").arg(iIdx + 1));
    }
    w.writeEmptyElement(QStringLiteral("w:footerReference"));
    w.writeAttribute(QStringLiteral("w:type"), QStringLiteral("default"));
    w.writeAttribute(QStringLiteral("r:id"), kFooterId);
    if (m_bSections)
        writeVal(w, QStringLiteral("w:type"), QStringLiteral("nextPage"));
    // The heading layout has a single section for the whole book, so the first page's size and
    // margins hold for all pages there.
    for (const PageProp& p : m_sections.value(m_bSections ? iIdx : 0).page) {
        w.writeEmptyElement(p.sName);
        for (const QXmlStreamAttribute& a : p.attrs)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    }
    w.writeEndElement();
}

int DocxBook::TextWidth() const
{
    // In twentieths of a point, and used where the first page gives no value of its own: 11906 -
    // 1701 - 1701 = 8504.
    int width = 11906, left = 1701, right = 1701;
    for (const PageProp& p : m_sections.value(0).page)
        for (const QXmlStreamAttribute& a : p.attrs) {
            const QString n = a.qualifiedName().toString();
            const int v = a.value().toInt();
            if (p.sName == QLatin1String("w:pgSz") && n == QLatin1String("w:w"))
                width = v;
            else if (p.sName == QLatin1String("w:pgMar") && n == QLatin1String("w:left"))
                left = v;
            else if (p.sName == QLatin1String("w:pgMar") && n == QLatin1String("w:right"))
                right = v;
        }
    // The floor keeps the contents' tab stop at a usable place when the margins take up nearly the
    // whole width or more.
    return std::max(2000, width - left - right);
}

// The contents as the word processor writes them: a field over one entry
// paragraph per heading, each linked to its heading with its page number.
void DocxBook::WriteToc(QXmlStreamWriter& w) const
{
    const QString sInstr = QStringLiteral("TOC \\o \"1-3\" \\h \\z \\u");
    // Without headings the field stays in place with no result, for the word processor to fill.
    if (m_toc.isEmpty()) {
        w.writeStartElement(QStringLiteral("w:p"));
        writeFieldStart(w, sInstr);
        writeFieldChar(w, QStringLiteral("end"), 0);
        w.writeEndElement();
        return;
    }
    // Reckons 40 entries to a page of contents: 39 entries give 1 page, 40 give 2 and 85 give 3.
    // The headings' estimated pages move back by that much, so with 85 entries a heading expected
    // on page 5 shows 8.
    const int tocPages = 1 + int(m_toc.size()) / 40;
    for (int i = 0; i < m_toc.size(); ++i) {
        const TocEntry& e = m_toc[i];
        w.writeStartElement(QStringLiteral("w:p"));
        w.writeStartElement(QStringLiteral("w:pPr"));
        writeVal(w, QStringLiteral("w:pStyle"), QStringLiteral("TOC%1").arg(e.iLevel));
        w.writeEndElement();
        // The field opens in the first entry's paragraph and closes in the last one's, so it spans
        // them all. A single entry holds both ends.
        if (i == 0)
            writeFieldStart(w, sInstr);
        w.writeStartElement(QStringLiteral("w:hyperlink"));
        w.writeAttribute(QStringLiteral("w:anchor"), e.sMark);
        w.writeAttribute(QStringLiteral("w:history"), QStringLiteral("1"));
        writeRun(w, e.sText);
        w.writeStartElement(QStringLiteral("w:r"));
        // Jumps to the right-hand tab stop of the TOC style, where the page number stands behind a
        // dotted line.
        w.writeEmptyElement(QStringLiteral("w:tab"));
        w.writeEndElement();
        writeField(w, "PAGEREF " + e.sMark + " \\h", QString::number(e.iPage + tocPages));
        w.writeEndElement();
        if (i == m_toc.size() - 1)
            writeFieldChar(w, QStringLiteral("end"), 0);
        w.writeEndElement();
    }
}

// The first page's styles with the heading and contents styles added at their end.
QByteArray DocxBook::StylesXml() const
{
    const int width = TextWidth();
    auto addStyles = [width](Writer& w) {
        // In half points: headings of 16, 14 and 12 point.
        static const int sizes[] = {32, 28, 24};
        for (int k = 1; k <= 3; ++k) {
            writeStyle(
                w, QStringLiteral("Heading%1").arg(k), QStringLiteral("heading %1").arg(k),
                [&] {
                    w.writeEmptyElement(QStringLiteral("w:keepNext"));
                    w.writeEmptyElement(QStringLiteral("w:spacing"));
                    w.writeAttribute(QStringLiteral("w:before"), QStringLiteral("240"));
                    w.writeAttribute(QStringLiteral("w:after"), QStringLiteral("120"));
                    // Outline levels count from 0, so Heading1 has level 0.
                    writeVal(w, QStringLiteral("w:outlineLvl"), QString::number(k - 1));
                },
                [&] {
                    w.writeEmptyElement(QStringLiteral("w:b"));
                    writeVal(w, QStringLiteral("w:sz"), QString::number(sizes[k - 1]));
                    writeVal(w, QStringLiteral("w:szCs"), QString::number(sizes[k - 1]));
                });
            writeStyle(
                w, QStringLiteral("TOC%1").arg(k), QStringLiteral("toc %1").arg(k),
                [&] {
                    w.writeStartElement(QStringLiteral("w:tabs"));
                    w.writeEmptyElement(QStringLiteral("w:tab"));
                    w.writeAttribute(QStringLiteral("w:val"), QStringLiteral("right"));
                    w.writeAttribute(QStringLiteral("w:leader"), QStringLiteral("dot"));
                    // The tab stop sits at the right edge of the text, so the page numbers line up
                    // there.
                    w.writeAttribute(QStringLiteral("w:pos"), QString::number(width));
                    w.writeEndElement();
                    w.writeEmptyElement(QStringLiteral("w:ind"));
                    w.writeAttribute(QStringLiteral("w:left"), QString::number((k - 1) * 240));
                },
                [] {});
        }
    };
    // Without styles from a page, the part holds just the added ones.
    if (m_styles.isEmpty())
        return part(QStringLiteral("w:styles"), addStyles);
    // The page's part copied as written, the styles added before its root closes.
    QByteArray out;
    Writer w(&out);
    QXmlStreamReader r(m_styles);
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            w.writeStartDocument(QStringLiteral("1.0"), true);
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            w.writeStartElement(r.qualifiedName().toString());
            // The reader keeps namespace declarations apart from the attributes. They have to be
            // written out here, or the copied prefixes would mean nothing.
            for (const QXmlStreamNamespaceDeclaration& ns : r.namespaceDeclarations())
                w.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + ns.prefix().toString(),
                                 ns.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            // Depth reaches 0 at the end of the root alone, whose end tag is written right after
            // the new styles.
            if (--depth == 0)
                addStyles(w);
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            w.writeCharacters(r.text().toString());
            break;
        default:
            break;
        }
    }
    // If the part can't be read to its end, the page's own bytes are used whole, without the added
    // styles, rather than a copy that breaks off.
    return r.hasError() ? m_styles : out;
}

QByteArray DocxBook::ContentTypes() const
{
    // An extension may be declared once only, so a set gathers them: "media/p1_a.PNG" and
    // "media/p2_b.png" both give "png". Sorting then makes the order the same on each run, which a
    // hash set doesn't promise.
    QSet<QString> exts;
    for (auto it = m_media.cbegin(); it != m_media.cend(); ++it)
        exts.insert(it.key().section('.', -1).toLower());
    QStringList sorted(exts.cbegin(), exts.cend());
    sorted.sort();
    auto write = [&](Writer& w) {
        auto def = [&w](const QString& ext, const QString& type) {
            w.writeEmptyElement(QStringLiteral("Default"));
            w.writeAttribute(QStringLiteral("Extension"), ext);
            w.writeAttribute(QStringLiteral("ContentType"), type);
        };
        def(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        def(QStringLiteral("xml"), QStringLiteral("application/xml"));
        for (const QString& e : sorted)
            def(e, "image/" + (e == "jpg" ? QStringLiteral("jpeg") : e));
        const QString wml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
        // The parts named here must match those that Finish adds, including one header per
        // section.
        auto over = [&](const QString& partName, const QString& type) {
            w.writeEmptyElement(QStringLiteral("Override"));
            w.writeAttribute(QStringLiteral("PartName"), "/word/" + partName);
            w.writeAttribute(QStringLiteral("ContentType"), wml + type);
        };
        over(QStringLiteral("document.xml"), QStringLiteral("document.main+xml"));
        over(QStringLiteral("styles.xml"), QStringLiteral("styles+xml"));
        over(QStringLiteral("numbering.xml"), QStringLiteral("numbering+xml"));
        over(QStringLiteral("settings.xml"), QStringLiteral("settings+xml"));
        over(QStringLiteral("footer1.xml"), QStringLiteral("footer+xml"));
        if (m_bSections)
            for (int i = 1; i <= m_sections.size(); ++i)
                over(QStringLiteral("header%1.xml").arg(i), QStringLiteral("header+xml"));
    };
    return part(QStringLiteral("Types"), write,
                QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
}

QByteArray DocxBook::DocumentRels() const
{
    const QString base = QString::fromLatin1(ptext::kRelBase);
    auto write = [&](Writer& w) {
        auto rel = [&w](const QString& id, const QString& type, const QString& target, bool ext) {
            w.writeEmptyElement(QStringLiteral("Relationship"));
            w.writeAttribute(QStringLiteral("Id"), id);
            w.writeAttribute(QStringLiteral("Type"), type);
            w.writeAttribute(QStringLiteral("Target"), target);
            // Marks the target as an address; otherwise it would be looked up as a part of the
            // package.
            if (ext)
                w.writeAttribute(QStringLiteral("TargetMode"), QStringLiteral("External"));
        };
        rel(QStringLiteral("rId1"), base + "styles", QStringLiteral("styles.xml"), false);
        rel(QStringLiteral("rId2"), base + "numbering", QStringLiteral("numbering.xml"), false);
        rel(QStringLiteral("rId3"), base + "settings", QStringLiteral("settings.xml"), false);
        rel(kFooterId, base + "footer", QStringLiteral("footer1.xml"), false);
        if (m_bSections)
            for (int i = 1; i <= m_sections.size(); ++i)
                rel(QStringLiteral("rIdHd%1").arg(i), base + "header", QStringLiteral("header%1.xml").arg(i), false);
        for (const Rel& r : m_rels)
            rel(r.sId, r.sType, r.sTarget, r.bExternal);
    };
    return part(QStringLiteral("Relationships"), write, kNsPackageRels);
}

QByteArray DocxBook::Finish() const
{
    if (m_sections.isEmpty())
        return {};
    // The body's elements are written already; they go in between the contents
    // and the last section's properties.
    QString doc;
    Writer w(&doc);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("w:document"));
    ptext::writeNamespaces(w);
    w.writeStartElement(QStringLiteral("w:body"));
    if (!m_bSections)
        WriteToc(w);
    w.writeCharacters(QString()); // closes the start tag before the body goes in
    // The writer appends to the end of doc, so text added by hand lands in its proper place, and
    // the section properties follow it.
    doc += m_sBody;
    // The last section's properties belong directly under the body, not in a paragraph, which is
    // why Append never writes them.
    WriteSectPr(w, int(m_sections.size()) - 1);
    w.writeEndDocument();
    // The heading layout asks the word processor to refresh the contents' page
    // numbers when it opens the document.
    const QByteArray settings = part(QStringLiteral("w:settings"), [this](Writer& sw) {
        writeVal(sw, QStringLiteral("w:defaultTabStop"), QStringLiteral("840"));
        if (!m_bSections)
            writeVal(sw, QStringLiteral("w:updateFields"), QStringLiteral("true"));
        sw.writeEmptyElement(QStringLiteral("w:compat"));
    });
    const QByteArray packageRels = part(
        QStringLiteral("Relationships"),
        [](Writer& rw) {
            rw.writeEmptyElement(QStringLiteral("Relationship"));
            rw.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
            rw.writeAttribute(QStringLiteral("Type"), QString::fromLatin1(ptext::kRelBase) + "officeDocument");
            rw.writeAttribute(QStringLiteral("Target"), QStringLiteral("word/document.xml"));
        },
        kNsPackageRels);
    ptext::TxZipWriter z;
    z.add(QStringLiteral("[Content_Types].xml"), ContentTypes());
    z.add(QStringLiteral("_rels/.rels"), packageRels);
    z.add(QStringLiteral("word/document.xml"), doc.toUtf8());
    z.add(QStringLiteral("word/_rels/document.xml.rels"), DocumentRels());
    z.add(QStringLiteral("word/styles.xml"), StylesXml());
    // Written even when empty, as the relations and the content types name this part in any case.
    z.add(QStringLiteral("word/numbering.xml"),
          m_numbering.isEmpty() ? part(QStringLiteral("w:numbering"), [](Writer&) {}) : m_numbering);
    z.add(QStringLiteral("word/settings.xml"), settings);
    z.add(QStringLiteral("word/footer1.xml"), headerFooter(QStringLiteral("w:ftr"), [](Writer& fw) {
              writeField(fw, QStringLiteral("PAGE"), QStringLiteral("1"), 18);
          }));
    // File numbers count from 1 as in DocumentRels, so header1.xml carries the line of
    // m_sections[0].
    if (m_bSections)
        for (int i = 0; i < m_sections.size(); ++i)
            z.add(QStringLiteral("word/header%1.xml").arg(i + 1),
                  headerFooter(QStringLiteral("w:hdr"), [&](Writer& hw) { writeRun(hw, m_sections[i].sHeader, 18); }));
    for (auto it = m_media.cbegin(); it != m_media.cend(); ++it)
        z.add("word/" + it.key(), it.value(), false);
    // A package that couldn't be completed comes back empty, just like a book without pages.
    bool ok = false;
    const QByteArray out = z.finish(&ok);
    return ok ? out : QByteArray();
}
