#include "publish/books/DocxBook.h"
#include "platform/base/Esc.h"

#include "platform/text/TxDocxNs.h"
#include "platform/text/TxZip.h"

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
const QString kFooterId = QStringLiteral("rIdFt1");

// The root element's start tag with the package's namespaces.
QString rootTag(const QString& sName)
{
    QString s;
    QXmlStreamWriter w(&s);
    w.writeStartElement(sName);
    ptext::writeNamespaces(w);
    w.writeCharacters(QString()); // closes the start tag
    return s;
}

QString esc(const QString& s)
{
    QString t;
    for (QChar c : s)
        if (c.unicode() >= 0x20 || c == '\t')
            t += c;
    return Esc::text(t);
}

// A run of text in the given size (half points; 0 the document's own).
QString run(const QString& sText, int iHalfPt = 0)
{
    const QString rpr =
        iHalfPt ? QStringLiteral("<w:rPr><w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/></w:rPr>").arg(iHalfPt) : QString();
    return "<w:r>" + rpr + "<w:t xml:space=\"preserve\">" + esc(sText) + "</w:t></w:r>";
}

QString fieldRuns(const QString& sInstr, const QString& sResult, int iHalfPt = 0)
{
    const QString rpr =
        iHalfPt ? QStringLiteral("<w:rPr><w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/></w:rPr>").arg(iHalfPt) : QString();
    return "<w:r>" + rpr + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + rpr
        + "<w:instrText xml:space=\"preserve\"> " + sInstr + " </w:instrText></w:r><w:r>" + rpr
        + "<w:fldChar w:fldCharType=\"separate\"/></w:r>" + run(sResult, iHalfPt) + "<w:r>" + rpr
        + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
}

QString bookmark(int iId, const QString& sName)
{
    return QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/><w:bookmarkEnd w:id=\"%1\"/>")
        .arg(iId)
        .arg(esc(sName));
}

// A header or footer: one right-aligned paragraph in 9 point.
QByteArray headerFooter(const QString& sRoot, const QString& sRuns)
{
    return (kDecl + rootTag(sRoot) + "<w:p><w:pPr><w:jc w:val=\"right\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:pPr>"
            + sRuns + "</w:p></" + sRoot + ">")
        .toUtf8();
}

QString styleXml(const QString& sId, const QString& sName, const QString& sPPr, const QString& sRPr)
{
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + sId + "\"><w:name w:val=\"" + sName
        + "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr>" + sPPr + "</w:pPr><w:rPr>"
        + sRPr + "</w:rPr></w:style>";
}

// Copies one element with its attributes as written, the prefixes kept.
void copyStart(const QXmlStreamReader& r, QXmlStreamWriter& w)
{
    w.writeStartElement(r.qualifiedName().toString());
    for (const QXmlStreamAttribute& a : r.attributes())
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// Reads a page's w:sectPr to its end: its size and margins (pgSz, pgMar) go to
// its section; its own headers stay behind.
QString pageSizeOf(QXmlStreamReader& r)
{
    QString sPage;
    QXmlStreamWriter pw(&sPage);
    int d = 0;
    while (!r.atEnd() && d >= 0) {
        const QXmlStreamReader::TokenType st = r.readNext();
        if (st == QXmlStreamReader::StartElement) {
            const QString n = r.qualifiedName().toString();
            if (d == 0 && (n == QLatin1String("w:pgSz") || n == QLatin1String("w:pgMar"))) {
                copyStart(r, pw);
                pw.writeEndElement();
            }
            ++d;
        } else if (st == QXmlStreamReader::EndElement) {
            --d;
        }
    }
    return sPage;
}
} // namespace

void DocxBook::AddHeading(const QString& sText, int iLevel, int iPage)
{
    QString pPr = m_bBreak ? QStringLiteral("<w:pageBreakBefore/>") : QString();
    m_bBreak = false;
    if (sText.isEmpty()) {
        m_sBody += pPr.isEmpty() ? QStringLiteral("<w:p/>") : "<w:p><w:pPr>" + pPr + "</w:pPr></w:p>";
        return;
    }
    const QString sMark = "_Toc" + QString::number(m_toc.size() + 1);
    m_toc.append({sText, sMark, iLevel, iPage});
    const int id = ++m_nMark;
    m_sBody += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading%1\"/>").arg(iLevel) + pPr + "</w:pPr>"
        + QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/>").arg(id).arg(sMark) + run(sText)
        + QStringLiteral("<w:bookmarkEnd w:id=\"%1\"/>").arg(id) + "</w:p>";
}

void DocxBook::AddBreak() { m_bBreak = true; }

bool DocxBook::AddPage(const QByteArray& yDocx, const QString& sBookmark, const QString& sHeader)
{
    ptext::TxZipReader z(yDocx);
    QByteArray doc;
    if (!z.isOpen() || !z.read(QStringLiteral("word/document.xml"), doc))
        return false;
    const int iPg = int(m_sections.size()) + 1;
    const PageRels page = ReadRels(z, iPg);

    const bool bMark = !sBookmark.isEmpty() && !m_marks.contains(sBookmark);
    const QString sMarkXml = bMark ? bookmark(++m_nMark, sBookmark) : QString();
    QString out, sPage;
    if (!CopyBody(doc, page.ids, sMarkXml, out, sPage))
        return false;
    if (bMark)
        m_marks.insert(sBookmark);
    if (m_styles.isEmpty()) {
        z.read(QStringLiteral("word/styles.xml"), m_styles);
        z.read(QStringLiteral("word/numbering.xml"), m_numbering);
    }
    Append(out, {sHeader, sPage}, page);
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
        const QString sNew = QStringLiteral("rP%1_%2").arg(iPg).arg(sId);
        if (sType == QLatin1String(ptext::kRelImage) && !bExt) {
            QByteArray bytes;
            if (!z.read("word/" + sTarget, bytes))
                continue;
            const QString part = QStringLiteral("media/p%1_").arg(iPg) + QFileInfo(sTarget).fileName();
            page.media.insert(part, bytes);
            page.rels.append({sNew, sType, part, false});
        } else if (sType == QLatin1String(ptext::kRelLink)) {
            page.rels.append({sNew, sType, sTarget, true});
        } else {
            continue;
        }
        page.ids.insert(sId, sNew);
    }
    return page;
}

bool DocxBook::CopyBody(const QByteArray& doc, const QHash<QString, QString>& ids, const QString& sMarkXml,
                        QString& out, QString& sPage)
{
    QXmlStreamWriter w(&out);
    QXmlStreamReader r(doc);
    // 0 nothing to place, 1 just inside the first paragraph, 2 inside its properties.
    int iMark = sMarkXml.isEmpty() ? 3 : 0;
    int depth = -1; // below the body: 0 for its children
    int markDepth = 0;
    auto placeMark = [&] {
        w.writeCharacters(QString());
        out += sMarkXml;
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
                sPage = pageSizeOf(r);
                continue;
            }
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
            if (depth <= 0) {
                depth = -1;
                continue;
            }
            --depth;
            if ((iMark == 1 && depth == markDepth) || (iMark == 2 && depth == markDepth + 1)) {
                if (iMark == 2)
                    w.writeEndElement();
                placeMark();
                if (iMark == 3 && depth == markDepth + 1)
                    continue;
            }
            w.writeEndElement();
        } else if (t == QXmlStreamReader::Characters && depth > 0) {
            w.writeCharacters(r.text().toString());
        }
    }
    if (r.hasError())
        return false;
    w.writeCharacters(QString());
    if (iMark == 0)
        out.prepend("<w:p>" + sMarkXml + "</w:p>");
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
    const bool bTag = bLink && data.startsWith(QLatin1String("TG_"), Qt::CaseInsensitive);
    for (const QXmlStreamAttribute& a : r.attributes()) {
        const QString an = a.qualifiedName().toString();
        if (an.startsWith(QLatin1String("r:"))) {
            if (!bTag && ids.contains(a.value().toString()))
                w.writeAttribute(an, ids.value(a.value().toString()));
        } else if (qn == QLatin1String("wp:docPr") && an == QLatin1String("id")) {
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
    if (m_bSections && !m_sections.isEmpty())
        m_sBody += "<w:p><w:pPr>" + SectPr(int(m_sections.size()) - 1) + "</w:pPr></w:p>";
    m_sBody += sBody;
    m_sections.append(section);
    m_rels += page.rels;
    for (auto it = page.media.cbegin(); it != page.media.cend(); ++it)
        m_media.insert(it.key(), it.value());
}

QString DocxBook::SectPr(int iIdx) const
{
    QString s = QStringLiteral("<w:sectPr>");
    if (m_bSections)
        s += QStringLiteral("<w:headerReference w:type=\"default\" r:id=\"rIdHd%1\"/>").arg(iIdx + 1);
    s += "<w:footerReference w:type=\"default\" r:id=\"" + kFooterId + "\"/>";
    if (m_bSections)
        s += QStringLiteral("<w:type w:val=\"nextPage\"/>");
    return s + m_sections.value(m_bSections ? iIdx : 0).sPage + "</w:sectPr>";
}

int DocxBook::TextWidth() const
{
    QXmlStreamReader r(m_sections.value(0).sPage.toUtf8().prepend("<x xmlns:w=\"w\" xmlns:mv=\"mv\">").append("</x>"));
    int width = 11906, left = 1701, right = 1701;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute& a : r.attributes()) {
            const QString n = a.qualifiedName().toString();
            const int v = a.value().toInt();
            if (r.name() == QLatin1String("pgSz") && n == QLatin1String("w:w"))
                width = v;
            else if (r.name() == QLatin1String("pgMar") && n == QLatin1String("w:left"))
                left = v;
            else if (r.name() == QLatin1String("pgMar") && n == QLatin1String("w:right"))
                right = v;
        }
    }
    return std::max(2000, width - left - right);
}

// The contents as the word processor writes them: a field over one entry
// paragraph per heading, each linked to its heading with its page number.
QString DocxBook::TocXml() const
{
    const QString sInstr = QStringLiteral("TOC \\o \"1-3\" \\h \\z \\u");
    const QString begin =
        QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> ")
        + sInstr + " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    const QString end = QStringLiteral("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    if (m_toc.isEmpty())
        return "<w:p>" + begin + end + "</w:p>";
    const int tocPages = 1 + int(m_toc.size()) / 40;
    QString s;
    for (int i = 0; i < m_toc.size(); ++i) {
        const TocEntry& e = m_toc[i];
        s += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"TOC%1\"/></w:pPr>").arg(e.iLevel);
        if (i == 0)
            s += begin;
        s += "<w:hyperlink w:anchor=\"" + e.sMark + "\" w:history=\"1\">" + run(e.sText) + "<w:r><w:tab/></w:r>"
            + fieldRuns("PAGEREF " + e.sMark + " \\h", QString::number(e.iPage + tocPages)) + "</w:hyperlink>";
        if (i == m_toc.size() - 1)
            s += end;
        s += "</w:p>";
    }
    return s;
}

QByteArray DocxBook::StylesXml() const
{
    QString s = m_styles.isEmpty() ? kDecl + rootTag("w:styles") + "</w:styles>" : QString::fromUtf8(m_styles);
    const int width = TextWidth();
    QString add;
    static const int sizes[] = {32, 28, 24};
    for (int k = 1; k <= 3; ++k) {
        add += styleXml(
            QStringLiteral("Heading%1").arg(k), QStringLiteral("heading %1").arg(k),
            QStringLiteral("<w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"%1\"/>")
                .arg(k - 1),
            QStringLiteral("<w:b/><w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(sizes[k - 1]));
        add += styleXml(
            QStringLiteral("TOC%1").arg(k), QStringLiteral("toc %1").arg(k),
            QStringLiteral(
                "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"%1\"/></w:tabs><w:ind w:left=\"%2\"/>")
                .arg(width)
                .arg((k - 1) * 240),
            QString());
    }
    s.insert(s.lastIndexOf(QLatin1String("</w:styles>")), add);
    return s.toUtf8();
}

QByteArray DocxBook::ContentTypes() const
{
    QString s = kDecl
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    QSet<QString> exts;
    for (auto it = m_media.cbegin(); it != m_media.cend(); ++it)
        exts.insert(it.key().section('.', -1).toLower());
    QStringList sorted(exts.cbegin(), exts.cend());
    sorted.sort();
    for (const QString& e : sorted)
        s += "<Default Extension=\"" + e + "\" ContentType=\"image/" + (e == "jpg" ? QStringLiteral("jpeg") : e)
            + "\"/>";
    const QString wml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    auto over = [&](const QString& part, const QString& type) {
        s += "<Override PartName=\"/word/" + part + "\" ContentType=\"" + wml + type + "\"/>";
    };
    over("document.xml", "document.main+xml");
    over("styles.xml", "styles+xml");
    over("numbering.xml", "numbering+xml");
    over("settings.xml", "settings+xml");
    over("footer1.xml", "footer+xml");
    if (m_bSections)
        for (int i = 1; i <= m_sections.size(); ++i)
            over(QStringLiteral("header%1.xml").arg(i), "header+xml");
    return (s + "</Types>").toUtf8();
}

QByteArray DocxBook::DocumentRels() const
{
    const QString base = QString::fromLatin1(ptext::kRelBase);
    QString s = kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    auto rel = [&](const QString& id, const QString& type, const QString& target, bool ext) {
        s += "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + Esc::attr(target) + "\""
            + (ext ? QStringLiteral(" TargetMode=\"External\"") : QString()) + "/>";
    };
    rel("rId1", base + "styles", "styles.xml", false);
    rel("rId2", base + "numbering", "numbering.xml", false);
    rel("rId3", base + "settings", "settings.xml", false);
    rel(kFooterId, base + "footer", "footer1.xml", false);
    if (m_bSections)
        for (int i = 1; i <= m_sections.size(); ++i)
            rel(QStringLiteral("rIdHd%1").arg(i), base + "header", QStringLiteral("header%1.xml").arg(i), false);
    for (const Rel& r : m_rels)
        rel(r.sId, r.sType, r.sTarget, r.bExternal);
    return (s + "</Relationships>").toUtf8();
}

QByteArray DocxBook::Finish() const
{
    if (m_sections.isEmpty())
        return {};
    QString doc = kDecl + rootTag("w:document") + "<w:body>";
    if (!m_bSections)
        doc += TocXml();
    doc += m_sBody + SectPr(int(m_sections.size()) - 1) + "</w:body></w:document>";
    // The heading layout asks the word processor to refresh the contents' page
    // numbers when it opens the document.
    const QString settings = kDecl + rootTag("w:settings") + "<w:defaultTabStop w:val=\"840\"/>"
        + (m_bSections ? QString() : QStringLiteral("<w:updateFields w:val=\"true\"/>")) + "<w:compat/></w:settings>";
    ptext::TxZipWriter z;
    z.add(QStringLiteral("[Content_Types].xml"), ContentTypes());
    z.add(QStringLiteral("_rels/.rels"),
          (kDecl
           + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\""
           + QString::fromLatin1(ptext::kRelBase) + "officeDocument\" Target=\"word/document.xml\"/></Relationships>")
              .toUtf8());
    z.add(QStringLiteral("word/document.xml"), doc.toUtf8());
    z.add(QStringLiteral("word/_rels/document.xml.rels"), DocumentRels());
    z.add(QStringLiteral("word/styles.xml"), StylesXml());
    z.add(QStringLiteral("word/numbering.xml"),
          m_numbering.isEmpty() ? (kDecl + rootTag("w:numbering") + "</w:numbering>").toUtf8() : m_numbering);
    z.add(QStringLiteral("word/settings.xml"), settings.toUtf8());
    z.add(QStringLiteral("word/footer1.xml"), headerFooter("w:ftr", fieldRuns(QStringLiteral("PAGE"), "1", 18)));
    if (m_bSections)
        for (int i = 0; i < m_sections.size(); ++i)
            z.add(QStringLiteral("word/header%1.xml").arg(i + 1),
                  headerFooter("w:hdr", run(m_sections[i].sHeader, 18)));
    for (auto it = m_media.cbegin(); it != m_media.cend(); ++it)
        z.add("word/" + it.key(), it.value(), false);
    bool ok = false;
    const QByteArray out = z.finish(&ok);
    return ok ? out : QByteArray();
}
