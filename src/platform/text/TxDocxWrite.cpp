// Writer of the document data package.
#include "platform/text/TxDocx.h"
#include "platform/text/TxDocxNs.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxImage.h"
#include "platform/text/TxLoadBudget.h"
#include "platform/text/TxWalk.h"
#include "platform/text/TxZip.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QCryptographicHash>
#include <QUrl>
#include <QXmlStreamWriter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace ptext {
namespace {

using W = QXmlStreamWriter;

QString num(double v) { return QString::number(v, 'g', 15); }
// Rounds to the nearest whole number, halves away from zero, for the attributes that take
// integers. Where the fraction matters the caller writes num() of the same value beside it.
QString inum(double v) { return QString::number(qint64(std::llround(v))); }
// QColor::name() gives "#rrggbb"; the markup wants the six digits without the hash, so #1a2b3c
// becomes "1A2B3C". Any alpha of the colour is dropped here.
QString hex6(const QColor& c) { return c.name().mid(1).toUpper(); }
// in the range of an int whose negation is one too
int twOf(double px) { return int(std::lround(std::clamp(pxToTw(px), -double(INT_MAX), double(INT_MAX)))); }

// One entry of a part's relationship list. An id has meaning only within the part that owns the
// list, so the same id may stand in several parts for different targets.
struct Rel {
    QString id, type, target;
    bool external;
};

// A properties element written only when something goes into it: what equals
// the style's default is left out, which keeps large pages within the
// reader's limits.
class Props {
public:
    // Keeps the name as a bare pointer and the writer and parent by reference or address, so all
    // three must outlive the object. Nothing is written yet.
    Props(QXmlStreamWriter& w, const char* name, Props* parent = nullptr) : m_w(w), m_name(name), m_parent(parent) { }
    // The end tag is written at scope exit, and only if something opened the element. Other output
    // meant to follow the element has to wait until the object is gone.
    ~Props()
    {
        if (m_open)
            m_w.writeEndElement();
    }
    // Opens the element on first use and returns the writer. Every first child must be reached
    // through this call; once the element is open, writing straight to the same writer is
    // equivalent.
    QXmlStreamWriter& operator()()
    {
        if (!m_open) {
            // The parent's start tag has to come first for the nesting to hold. A child that stays
            // empty leaves the parent unopened too.
            if (m_parent)
                (*m_parent)();
            m_w.writeStartElement(m_name);
        }
        m_open = true;
        return m_w;
    }

private:
    QXmlStreamWriter& m_w;
    const char* m_name;
    Props* m_parent;
    bool m_open = false;
};

// Writes the XML parts of one package. part() is called once per header, footer and body; the
// relationship lookup starts afresh in each call, while the picture tables and the drawing counter
// run on through the whole package.
class Writer {
public:
    Writer(const TxEngine& e) : m_e(e) { }

    QByteArray part(QTextDocument* d, const char* root, QList<Rel>& rels, bool body);
    void images(TxZipWriter& z) const;

private:
    void blocks(QTextFrame::iterator it, QTextFrame::iterator end, const QTextFrame* inFrame);
    void paragraph(const QTextBlock& b, const QTextFrame* inFrame);
    void paraProps(const QTextBlock& b, const QTextFrame* inFrame);
    void runProps(const QTextCharFormat& f, Props* paragraph = nullptr);
    void textRun(const QTextCharFormat& f, const QString& text);
    QByteArray writtenProps(const QTextCharFormat& f);
    void picture(const QTextImageFormat& f);
    void table(QTextTable* t, const QTextFrame* inFrame);
    void cellProps(const QTextTableCell& cell, int row, int span);
    void sectPr();
    QString relFor(const QString& type, const QString& target, bool external);
    // The line breaks keep type and target from running together, and the trailing "x" keeps an
    // external target apart from an internal one of the same text.
    static QString relKey(const Rel& r) { return r.type + '\n' + r.target + (r.external ? "\nx" : "\n"); }

    // Held by reference: the engine must outlive the writer, and its pictures and page are read
    // while parts are being written.
    const TxEngine& m_e;
    // Set only while part() runs; writtenProps() swaps it for a moment, so code that keeps its own
    // reference to the writer still points at the real output.
    W* m_w = nullptr;
    // The caller's list, which relFor() appends to. It must therefore be turned into XML after
    // part() has returned, not before.
    QList<Rel>* m_rels = nullptr;
    QHash<QString, QString> m_relIds; // the part's relationships by what they name: a page links many times
    QTextDocument* m_doc = nullptr;
    // Counts on across headers, footers and body without a reset, so that no two drawings in the
    // package share an id.
    int m_docPr = 0;
    QString mediaFor(int id);
    QHash<QByteArray, QString> m_mediaByHash; // content hash -> media part
public:
    // Filled by mediaFor() as pictures are met, so it is complete only once all parts are written.
    // Being sorted by name, it also gives the media files a fixed order in the package.
    std::map<QString, int> media; // media part -> a picture id holding its bytes
    // Must be filled before the body is written, since sectPr() at the body's end turns each entry
    // into a reference.
    std::map<int, QString> headerRels; // kind -> relationship id in document.xml.rels
};

// Returns the id of an existing relationship or appends a new one. Pictures and links both come
// through here, so a link target used fifty times costs one entry.
QString Writer::relFor(const QString& type, const QString& target, bool external)
{
    Rel rel{{}, type, target, external};
    QString& id = m_relIds[relKey(rel)];
    if (id.isEmpty()) {
        // The list grows by one with each id, so the numbers do not repeat. In an empty list the
        // first is rId10; in the body with one header the list already has four entries, which
        // gives rId14. The offset keeps clear of the fixed rId1 to rId3, and the header ids have a
        // prefix of their own.
        id = rel.id = QStringLiteral("rId%1").arg(m_rels->size() + 10);
        m_rels->append(rel);
    }
    return id;
}

// The character properties of a run: only those that differ from the
// document's defaults (no weight, no italic, the default font and size).
void Writer::runProps(const QTextCharFormat& f, Props* paragraph)
{
    // Opens only when one of the tests below passes. The elements follow the order
    // WordprocessingML lays down for w:rPr, so a new property must be put in its proper place
    // rather than at the end.
    Props w(*m_w, "w:rPr", paragraph);
    // The default font of the document being written, the same font stylesXml() puts into the
    // defaults when the body is written. What is omitted here is resolved from there.
    const QFont def = m_doc->defaultFont();
    QStringList fam = f.fontFamilies().toStringList();
    // Only the first family is compared and written; the fallback families after it do not reach
    // the file. The same name goes to all four script slots.
    if (!fam.isEmpty() && fam.first() != def.family()) {
        w().writeEmptyElement("w:rFonts");
        for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
            w().writeAttribute(a, fam.first());
    }
    // Weight is reduced to a yes or no: DemiBold and heavier become bold, anything lighter is left
    // out as normal.
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        w().writeEmptyElement("w:b");
    if (f.hasProperty(QTextFormat::FontItalic) && f.fontItalic())
        w().writeEmptyElement("w:i");
    if (f.hasProperty(QTextFormat::FontStrikeOut) && f.fontStrikeOut())
        w().writeEmptyElement("w:strike");
    if (f.hasProperty(QTextFormat::ForegroundBrush)) {
        w().writeEmptyElement("w:color");
        w().writeAttribute("w:val", hex6(f.foreground().color()));
    }
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() != def.pointSizeF()) {
        double pt = f.fontPointSize();
        w().writeEmptyElement("w:sz");
        // w:sz counts half points, so 10.5 pt is written as 21.
        w().writeAttribute("w:val", inum(pt * 2));
        // A size that is no multiple of a half point loses precision in w:sz: 10.3 pt gives 20.6,
        // written as 21, and the exact 10.3 goes into the extra attribute. This has to come before
        // w:szCs, because an attribute joins the element written last.
        if (std::fabs(pt * 2 - std::round(pt * 2)) > 1e-9)
            w().writeAttribute(kMvQ "sz", num(pt));
        w().writeEmptyElement("w:szCs");
        w().writeAttribute("w:val", inum(pt * 2));
    }
    // Qt may record an underline under either property, so both are looked at. Whatever its style,
    // the line is written as a plain single one.
    if ((f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline))
        && f.fontUnderline()) {
        w().writeEmptyElement("w:u");
        w().writeAttribute("w:val", "single");
    }
    // A brush that is set but empty means no background; without the style test its colour would
    // be written as a fill.
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
        w().writeEmptyElement("w:shd");
        w().writeAttribute("w:val", "clear");
        w().writeAttribute("w:color", "auto");
        w().writeAttribute("w:fill", hex6(f.background().color()));
    }
}

// Writes one w:r. Text is gathered in pieces and broken only at line breaks and tabs, which are
// elements: "a", tab, "b" becomes w:t, w:tab, w:t within the same run.
void Writer::textRun(const QTextCharFormat& f, const QString& text)
{
    W& w = *m_w;
    w.writeStartElement("w:r");
    runProps(f);
    QString run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        w.writeStartElement("w:t");
        // XML readers of this format may trim or fold blanks in w:t unless told otherwise. The
        // attribute is added only for text that would suffer: a blank at either end or two in a
        // row.
        if (run.front().isSpace() || run.back().isSpace() || run.contains(QLatin1String("  ")))
            w.writeAttribute("xml:space", "preserve");
        w.writeCharacters(run);
        w.writeEndElement();
        run.clear();
    };
    for (QChar c : text) {
        // U+2028 is how QTextDocument holds a line break inside a paragraph. The text gathered so
        // far must be flushed first, or the break would land ahead of it.
        if (c == QChar(0x2028)) {
            flush();
            w.writeEmptyElement("w:br");
        } else if (c == '\t') {
            flush();
            w.writeEmptyElement("w:tab");
        } else if (c.unicode() < 0x20 || c == QChar(0xFFFE) || c == QChar(0xFFFF))
            continue; // no place in XML
        else
            run += c;
    }
    // Text after the last break or tab is still held at this point and has to go out before the
    // run is closed.
    flush();
    w.writeEndElement();
}

void Writer::picture(const QTextImageFormat& f)
{
    W& w = *m_w;
    TxPicture p = TxImage::fromFormat(f);
    // A picture without an id or without bytes writes nothing. Leaving before mediaFor() and
    // relFor() also avoids a relationship to a media part that would be empty.
    if (p.id <= 0 || m_e.pictureBytes(p.id).isEmpty())
        return;
    QString part = mediaFor(p.id);
    QString ext = part.section('.', -1);
    QString rid = relFor(kRelImage, part, false);
    // Drawing sizes are in EMU: 914400 to the inch against 1440 twips, hence 635 for each twip. A
    // width of 1440 twips gives 914400. The 64-bit product matters, as an int would overflow
    // beyond about 3.38 million twips.
    qint64 cx = qint64(p.widthTw) * 635, cy = qint64(p.heightTw) * 635;
    ++m_docPr;
    w.writeStartElement("w:r");
    w.writeStartElement("w:drawing");
    // A positive position mode makes the picture float beside the text; otherwise it sits in the
    // line like a character. The choice also decides which children are written further down, so
    // the three tests on it have to agree.
    bool anchored = p.positionMode > 0;
    w.writeStartElement(anchored ? "wp:anchor" : "wp:inline");
    w.writeAttribute("distT", QString::number(qint64(p.gapT) * 635));
    w.writeAttribute("distB", QString::number(qint64(p.gapB) * 635));
    w.writeAttribute("distL", QString::number(qint64(p.gapL) * 635));
    w.writeAttribute("distR", QString::number(qint64(p.gapR) * 635));
    if (anchored) {
        // These attributes are required on wp:anchor and do not exist on wp:inline.
        for (auto [k, v] : {std::pair{"simplePos", "0"},
                            {"relativeHeight", "1"},
                            {"behindDoc", "0"},
                            {"locked", "0"},
                            {"layoutInCell", "1"},
                            {"allowOverlap", "1"}})
            w.writeAttribute(k, v);
    }
    // The raw settings go out as they are, since the standard markup keeps less: the anchor below,
    // for instance, has square wrapping whatever the text flow value is.
    w.writeAttribute(kMvQ "pid", QString::number(p.id));
    w.writeAttribute(kMvQ "mode", QString::number(p.positionMode));
    w.writeAttribute(kMvQ "flow", QString::number(p.textFlow));
    w.writeAttribute(kMvQ "align", QString::number(p.align));
    w.writeAttribute(kMvQ "ins", QString::number(p.insertSetting));
    w.writeAttribute(kMvQ "html", QString::number(p.htmlFormat));
    w.writeAttribute(kMvQ "save", QString::number(p.saveMode));
    w.writeAttribute(kMvQ "file", p.fileName);
    // Position, then extent, then wrapping, then docPr is the sequence the drawing schema demands
    // of an anchor, which is why the anchored branch is split around wp:extent.
    if (anchored) {
        w.writeEmptyElement("wp:simplePos");
        w.writeAttribute("x", "0");
        w.writeAttribute("y", "0");
        w.writeStartElement("wp:positionH");
        w.writeAttribute("relativeFrom", "column");
        // 2 is right and 3 is centre; every other value, zero included, falls to left.
        w.writeTextElement("wp:align", p.align == 2 ? "right" : p.align == 3 ? "center" : "left");
        w.writeEndElement();
        w.writeStartElement("wp:positionV");
        w.writeAttribute("relativeFrom", "paragraph");
        w.writeTextElement("wp:posOffset", "0");
        w.writeEndElement();
    }
    w.writeEmptyElement("wp:extent");
    w.writeAttribute("cx", QString::number(cx));
    w.writeAttribute("cy", QString::number(cy));
    if (anchored) {
        w.writeEmptyElement("wp:wrapSquare");
        w.writeAttribute("wrapText", "bothSides");
    }
    w.writeEmptyElement("wp:docPr");
    w.writeAttribute("id", QString::number(m_docPr));
    w.writeAttribute("name", QStringLiteral("Picture %1").arg(p.id));
    w.writeStartElement("a:graphic");
    w.writeStartElement("a:graphicData");
    w.writeAttribute("uri", kPicUri);
    w.writeStartElement("pic:pic");
    w.writeStartElement("pic:nvPicPr");
    w.writeEmptyElement("pic:cNvPr");
    w.writeAttribute("id", QString::number(m_docPr));
    // The name carries this picture's own id, while the media part may be named after another
    // picture with the same bytes. The link to the bytes is the r:embed id, not this name.
    w.writeAttribute("name", QStringLiteral("image%1.%2").arg(p.id).arg(ext));
    w.writeEmptyElement("pic:cNvPicPr");
    w.writeEndElement();
    w.writeStartElement("pic:blipFill");
    w.writeEmptyElement("a:blip");
    w.writeAttribute("r:embed", rid);
    w.writeStartElement("a:stretch");
    w.writeEmptyElement("a:fillRect");
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement("pic:spPr");
    w.writeStartElement("a:xfrm");
    w.writeEmptyElement("a:off");
    w.writeAttribute("x", "0");
    w.writeAttribute("y", "0");
    w.writeEmptyElement("a:ext");
    w.writeAttribute("cx", QString::number(cx));
    w.writeAttribute("cy", QString::number(cy));
    w.writeEndElement();
    w.writeStartElement("a:prstGeom");
    w.writeAttribute("prst", "rect");
    w.writeEmptyElement("a:avLst");
    w.writeEndElement();
    w.writeEndElement(); // spPr
    w.writeEndElement(); // pic
    w.writeEndElement(); // graphicData
    w.writeEndElement(); // graphic
    w.writeEndElement(); // inline/anchor
    w.writeEndElement(); // drawing
    w.writeEndElement(); // r
}

// One media part per distinct picture, however many pictures show it.
QString Writer::mediaFor(int id)
{
    // The bytes themselves decide, not the id: if pictures 3 and 7 hold the same bytes and 3 is
    // met first, both get the part named image3. The table lasts for the whole package, so a
    // picture in a header and in the body is shared as well.
    const QByteArray bytes = m_e.pictureBytes(id);
    QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    QString part = m_mediaByHash.value(key);
    if (part.isEmpty()) {
        // The extension comes from the format found in the bytes, not from the picture's file
        // name. write() later collects these extensions for the content types.
        part = QStringLiteral("media/image%1.%2").arg(id).arg(TxImage::extensionOf(TxImage::formatOf(bytes)));
        m_mediaByHash.insert(key, part);
        // Remembers which id to fetch the bytes from when the package is put together.
        media.emplace(part, id);
    }
    return part;
}

// Writes w:pPr in the child order the schema asks for: page break, frame, numbering, shading,
// spacing, indents, alignment, and last the paragraph mark's run properties. A paragraph with none
// of these gets no w:pPr at all.
void Writer::paraProps(const QTextBlock& b, const QTextFrame* inFrame)
{
    QTextBlockFormat bf = b.blockFormat();
    Props pPr(*m_w, "w:pPr");
    if (bf.boolProperty(TxProp::PageBreak))
        pPr().writeEmptyElement("w:pageBreakBefore");
    W& w = *m_w;
    if (inFrame) {
        // Opens w:pPr before the plain writer is used; without it the frame element would become a
        // direct child of w:p.
        pPr();
        QTextFrameFormat ff = inFrame->frameFormat();
        int flow = ff.intProperty(TxProp::FrameFlow), align = ff.intProperty(TxProp::FrameAlign);
        w.writeEmptyElement("w:framePr");
        w.writeAttribute("w:w", QString::number(ff.intProperty(TxProp::FrameWidthTw)));
        w.writeAttribute("w:h", QString::number(ff.intProperty(TxProp::FrameHeightTw)));
        w.writeAttribute("w:hRule", "exact");
        // Flow values 2 and 3 let text run beside the frame; the others keep the lines next to it
        // free.
        w.writeAttribute("w:wrap", flow == 2 || flow == 3 ? "around" : "notBeside");
        w.writeAttribute("w:hAnchor", "text");
        w.writeAttribute("w:vAnchor", "text");
        w.writeAttribute("w:xAlign", align == 2 ? "right" : align == 3 ? "center" : "left");
        // The standard attributes have one horizontal and one vertical distance, filled here from
        // the left and top gaps. All four gaps stand in the attribute further down, in the order
        // left, top, right, bottom.
        w.writeAttribute("w:hSpace", QString::number(ff.intProperty(TxProp::FrameGapL)));
        w.writeAttribute("w:vSpace", QString::number(ff.intProperty(TxProp::FrameGapT)));
        w.writeAttribute(kMvQ "fid", QString::number(ff.intProperty(TxProp::FrameId)));
        w.writeAttribute(kMvQ "flow", QString::number(flow));
        w.writeAttribute(kMvQ "align", QString::number(align));
        w.writeAttribute(kMvQ "gaps",
                         QStringLiteral("%1,%2,%3,%4")
                             .arg(ff.intProperty(TxProp::FrameGapL))
                             .arg(ff.intProperty(TxProp::FrameGapT))
                             .arg(ff.intProperty(TxProp::FrameGapR))
                             .arg(ff.intProperty(TxProp::FrameGapB)));
        w.writeAttribute(
            kMvQ "off",
            QStringLiteral("%1,%2").arg(ff.intProperty(TxProp::FrameOffX)).arg(ff.intProperty(TxProp::FrameOffY)));
        if (ff.hasProperty(QTextFormat::BackgroundBrush))
            w.writeAttribute(kMvQ "bg", hex6(ff.background().color()));
    }
    if (QTextList* l = b.textList()) {
        // The number has to match the w:num entries of numberingXml(): 1 is the bullet list, 2 the
        // decimal one. Any style other than decimal becomes a bullet.
        int kind = l->format().style() == QTextListFormat::ListDecimal ? 2 : 1;
        pPr().writeStartElement("w:numPr");
        w.writeEmptyElement("w:ilvl");
        // Qt counts list indents from 1 and the markup levels from 0. Indent 1 gives level 0, and
        // indent 12 is held at 8, the last of the nine levels numberingXml() defines.
        w.writeAttribute("w:val", QString::number(std::clamp(l->format().indent() - 1, 0, 8)));
        w.writeEmptyElement("w:numId");
        w.writeAttribute("w:val", QString::number(kind));
        w.writeEndElement();
    }
    // A frame's background wins over the paragraph's own, as w:pPr takes a single w:shd.
    if (inFrame && inFrame->frameFormat().hasProperty(QTextFormat::BackgroundBrush)) {
        pPr().writeEmptyElement("w:shd");
        w.writeAttribute("w:val", "clear");
        w.writeAttribute("w:color", "auto");
        w.writeAttribute("w:fill", hex6(inFrame->frameFormat().background().color()));
    } else if (bf.hasProperty(QTextFormat::BackgroundBrush)) {
        pPr().writeEmptyElement("w:shd");
        w.writeAttribute("w:val", "clear");
        w.writeAttribute("w:color", "auto");
        w.writeAttribute("w:fill", hex6(bf.background().color()));
    }
    int rule = bf.intProperty(TxProp::LineRule), line = bf.intProperty(TxProp::LineValue);
    // Compared after rounding to twips, so a margin too small to make one twip counts as none.
    int before = twOf(bf.topMargin()), after = twOf(bf.bottomMargin());
    if (before || after || line > 0) {
        pPr().writeEmptyElement("w:spacing");
        if (before)
            w.writeAttribute("w:before", QString::number(before));
        if (after)
            w.writeAttribute("w:after", QString::number(after));
    }
    // These attributes belong to the w:spacing just opened, which is certain to exist because a
    // positive line value is one of the conditions above. Nothing may be written in between.
    if (line > 0) {
        // Under rule 1 the value is a percentage and the markup counts 240ths of a line: 150 gives
        // 360, one and a half lines. Under other rules it is passed on unscaled as a minimum
        // height. The raw pair follows, since the division drops fractions: 101 gives 242.
        w.writeAttribute("w:line", QString::number(rule == 1 ? qint64(line) * 240 / 100 : line));
        w.writeAttribute("w:lineRule", rule == 1 ? "auto" : "atLeast");
        w.writeAttribute(kMvQ "rule", QString::number(rule));
        w.writeAttribute(kMvQ "line", QString::number(line));
    }
    int left = twOf(bf.leftMargin()), right = twOf(bf.rightMargin()), first = twOf(bf.textIndent());
    if (left || right || first) {
        pPr().writeEmptyElement("w:ind");
        if (left)
            w.writeAttribute("w:left", QString::number(left));
        if (right)
            w.writeAttribute("w:right", QString::number(right));
        // The markup has no negative first line indent; it uses w:hanging with a positive amount,
        // so -420 becomes hanging 420. The negation cannot overflow, because twOf() stops at
        // -INT_MAX.
        if (first > 0)
            w.writeAttribute("w:firstLine", QString::number(first));
        else if (first < 0)
            w.writeAttribute("w:hanging", QString::number(-first));
    }
    // Written only when set on the block, so an explicit left stays distinct from no alignment at
    // all. The flags are tested one by one because the value may also hold vertical bits.
    if (bf.hasProperty(QTextFormat::BlockAlignment)) {
        Qt::Alignment a = bf.alignment();
        pPr().writeEmptyElement("w:jc");
        w.writeAttribute("w:val",
                         (a & Qt::AlignRight)         ? "right"
                             : (a & Qt::AlignHCenter) ? "center"
                             : (a & Qt::AlignJustify) ? "both"
                                                      : "left");
    }
    // The paragraph mark's format goes inside w:pPr. Passing pPr as parent opens it only if the
    // mark has something to say, and the inner element is closed on return, before pPr.
    runProps(markFormat(b), &pPr);
}

void Writer::paragraph(const QTextBlock& b, const QTextFrame* inFrame)
{
    W& w = *m_w;
    w.writeStartElement("w:p");
    QTextBlockFormat bf = b.blockFormat();
    // Attributes must follow the start tag directly, so this comes before paraProps(). Zero and
    // unset are the same to intProperty() and both are left out.
    for (auto [prop, name] : {std::pair{int(TxProp::Attr17), "a17"},
                              {int(TxProp::Attr18), "a18"},
                              {int(TxProp::Attr19), "a19"},
                              {int(TxProp::Attr48), "a48"},
                              {int(TxProp::Attr53), "a53"}})
        if (bf.intProperty(prop))
            w.writeAttribute(QString(kMvQ) + name, QString::number(bf.intProperty(prop)));
    paraProps(b, inFrame);
    // Only opens the element; the matching end is written by the second callback given to
    // walkFields() below.
    auto openField = [&](const QTextCharFormat& f) {
        w.writeStartElement("w:hyperlink");
        QString data = f.stringProperty(TxProp::FieldData);
        // A field without data still becomes a w:hyperlink, but without r:id, as there is no
        // target to relate to.
        if (!data.isEmpty()) {
            // "%" is among the characters left alone, so data already encoded is not encoded
            // twice: "a b" becomes "a%20b" and "a%20b" stays as it is. Other characters are
            // encoded from their UTF-8 bytes. The unchanged data is written as an attribute as
            // well.
            QString target = QString::fromLatin1(QUrl::toPercentEncoding(data, "/:#?&=%@+,;~._-!$'()*"));
            w.writeAttribute("r:id", relFor(kRelLink, target, true));
        }
        w.writeAttribute(kMvQ "fid", QString::number(f.intProperty(TxProp::FieldId)));
        w.writeAttribute(kMvQ "data", data);
        w.writeAttribute(kMvQ "type", QString::number(f.intProperty(TxProp::FieldType)));
        w.writeAttribute(kMvQ "edit", QString::number(f.intProperty(TxProp::FieldEdit)));
    };
    // Text whose formats write the same properties goes out as one run: the
    // reader makes one fragment of it, and the next save must give the same bytes.
    QTextCharFormat heldFormat;
    // Text waiting to be written, not empty exactly when heldFormat is in use. It is held back
    // because the next fragment may still join it.
    QString heldText;
    std::optional<QByteArray> heldProps; // made only where a neighbour is compared
    const auto flush = [&] {
        if (!heldText.isEmpty())
            textRun(heldFormat, heldText);
        heldText.clear();
        // The cached bytes describe the text just written and would be compared with the wrong
        // format if they stayed.
        heldProps.reset();
    };
    auto run = [&](const QTextFragment& fr, const QTextCharFormat& f) {
        if (f.isImageFormat()) {
            // Held text stands before the picture in the paragraph, so it has to go out first.
            flush();
            // Qt joins neighbouring characters of equal format into one fragment, so one fragment
            // can stand for several pictures.
            for (const QTextImageFormat& im : fragmentImages(b, fr))
                picture(im);
            return;
        }
        QString t = fr.text();
        // U+FFFC is the placeholder Qt keeps for an embedded object. A fragment of nothing else is
        // skipped without disturbing the held text.
        t.remove(QChar(0xFFFC));
        if (t.isEmpty())
            return;
        if (!heldText.isEmpty()) {
            // The properties of the held text are worked out on the first comparison only.
            // Fragments A, A, B with equal properties in the first two go out as two runs, and A's
            // bytes are computed once for both comparisons.
            if (!heldProps)
                heldProps = writtenProps(heldFormat);
            QByteArray props = writtenProps(f);
            if (props == *heldProps) {
                heldText += t;
                return;
            }
            flush();
            // The new fragment becomes the held one, so its bytes are kept for the next
            // comparison. This must follow flush(), which clears them.
            heldProps = std::move(props);
        }
        heldFormat = f;
        heldText = t;
    };
    walkFields(
        b,
        [&](const QTextCharFormat& f) {
            // Flushing at both ends of a field keeps text from being joined across the border of
            // the w:hyperlink element.
            flush();
            openField(f);
        },
        [&] {
            flush();
            w.writeEndElement();
        },
        run);
    // The last run has no neighbour to push it out and would be lost without this.
    flush();
    w.writeEndElement();
}

// The run properties a format is written with, as bytes to compare.
QByteArray Writer::writtenProps(const QTextCharFormat& f)
{
    QByteArray out;
    W props(&out);
    // runProps() writes through m_w, so it is pointed at a scratch buffer for the length of the
    // call and put back after. A format with nothing but defaults gives an empty array, which
    // equals any other such format.
    W* const real = std::exchange(m_w, &props);
    runProps(f);
    m_w = real;
    return out;
}

// A cell's properties, only those that say something: the widths stand in the
// table's grid, so a long table of plain cells stays within the reader's limits.
void Writer::cellProps(const QTextTableCell& cell, int row, int span)
{
    W& w = *m_w;
    Props tcPr(w, "w:tcPr");
    const QTextTableCellFormat cf = cell.format().toTableCellFormat();
    if (span > 1) {
        tcPr().writeEmptyElement("w:gridSpan");
        w.writeAttribute("w:val", QString::number(span));
    }
    // cellAt() returns the same merged cell for each position it covers, so a row other than the
    // cell's own first row means this is a continuation from above.
    bool covered = cell.row() != row;
    // The top cell of a vertical merge says "restart"; the cells below have w:vMerge without a
    // value, which means continue. For a merge over three rows that is one restart and two
    // continuations.
    if (cell.rowSpan() > 1) {
        tcPr().writeEmptyElement("w:vMerge");
        if (!covered)
            w.writeAttribute("w:val", "restart");
    }
    if (cf.hasProperty(TxProp::CellBorderTw)) {
        int bw = cf.intProperty(TxProp::CellBorderTw);
        tcPr().writeStartElement("w:tcBorders");
        w.writeAttribute(kMvQ "cb", "1"); // the cell's own border width, set by the user
        for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) {
            w.writeEmptyElement(side);
            // A width of zero is a choice of no border and is written as "nil", which differs from
            // leaving the property out and following the table's borders.
            w.writeAttribute("w:val", bw > 0 ? "single" : "nil");
            // Border widths count eighths of a point and a twip is a twentieth: 15 twips give 6.
            // The floor of 2 keeps thin lines valid, as 4 twips would come to 1.
            if (bw > 0)
                w.writeAttribute("w:sz", QString::number(std::max<qint64>(2, qint64(bw) * 8 / 20)));
        }
        w.writeEndElement();
    }
    if (!covered && cf.hasProperty(QTextFormat::BackgroundBrush)) {
        tcPr().writeEmptyElement("w:shd");
        w.writeAttribute("w:val", "clear");
        w.writeAttribute("w:color", "auto");
        w.writeAttribute("w:fill", hex6(cf.background().color()));
    }
    // Cell padding is already in twips, which "dxa" names, so it is written unscaled to all four
    // sides.
    if (cf.hasProperty(TxProp::CellPaddingTw)) {
        int pd = cf.intProperty(TxProp::CellPaddingTw);
        tcPr().writeStartElement("w:tcMar");
        for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) {
            w.writeEmptyElement(side);
            w.writeAttribute("w:w", QString::number(pd));
            w.writeAttribute("w:type", "dxa");
        }
        w.writeEndElement();
    }
    if (cf.hasProperty(TxProp::CellVAlign)) {
        int va = cf.intProperty(TxProp::CellVAlign);
        tcPr().writeEmptyElement("w:vAlign");
        w.writeAttribute("w:val", va == 1 ? "center" : va == 2 ? "bottom" : "top");
    }
}

void Writer::table(QTextTable* t, const QTextFrame* inFrame)
{
    W& w = *m_w;
    QTextTableFormat tf = t->format();
    // One width per column, used for the grid below, and their table width. Cells carry no widths
    // of their own, so this grid is the only place they are given.
    const auto [widths, total] = exportWidths(t);
    w.writeStartElement("w:tbl");
    w.writeAttribute(kMvQ "tid", QString::number(tf.intProperty(TxProp::TableId)));
    // Inside a table the paragraphs are written without a frame, so the frame that holds the table
    // is named here by its id.
    if (inFrame)
        w.writeAttribute(kMvQ "inframe", QString::number(inFrame->frameFormat().intProperty(TxProp::FrameId)));
    w.writeStartElement("w:tblPr");
    w.writeEmptyElement("w:tblW");
    w.writeAttribute("w:w", QString::number(total));
    w.writeAttribute("w:type", "dxa");
    int border = twOf(tf.border());
    w.writeStartElement("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        w.writeEmptyElement(side);
        w.writeAttribute("w:val", border > 0 ? "single" : "nil");
        if (border > 0) {
            // The same conversion from twips to eighths of a point as in cellProps(), with the
            // same floor of 2.
            w.writeAttribute("w:sz", QString::number(std::max<qint64>(2, qint64(border) * 8 / 20)));
            w.writeAttribute("w:color", "000000");
        }
    }
    w.writeEndElement();
    // Fixed layout makes the grid widths binding; otherwise a reader may resize columns to fit
    // their content.
    w.writeEmptyElement("w:tblLayout");
    w.writeAttribute("w:type", "fixed");
    w.writeEmptyElement("w:tblCellMar");
    w.writeEndElement(); // tblPr
    w.writeStartElement("w:tblGrid");
    for (int i = 0; i < t->columns(); ++i) {
        w.writeEmptyElement("w:gridCol");
        w.writeAttribute("w:w", QString::number(widths[i]));
    }
    w.writeEndElement();
    for (int r = 0; r < t->rows(); ++r) {
        w.writeStartElement("w:tr");
        // Walks by cells, not columns: a cell spanning three columns is written once with a
        // gridSpan of 3 and moves c on by 3. The sum over a row thus equals the number of grid
        // columns.
        for (int c = 0; c < t->columns();) {
            QTextTableCell cell = t->cellAt(r, c);
            // At least 1, because the loop advances by this number and would not end on zero.
            int span = std::max(1, cell.columnSpan());
            w.writeStartElement("w:tc");
            cellProps(cell, r, span);
            if (cell.row() != r) { // covered by a cell merged from above
                // A w:tc must hold at least one paragraph, even where the merged cell's content
                // was written in its first row.
                w.writeEmptyElement("w:p");
            } else {
                bool lastWasTable = false;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (QTextFrame* f = it.currentFrame()) {
                        if (auto* inner = qobject_cast<QTextTable*>(f)) {
                            // Tables nest by recursion. The inner one gets no frame, since the
                            // frame's id belongs to the outermost table in it.
                            table(inner, nullptr);
                            lastWasTable = true;
                        }
                    } else {
                        paragraph(it.currentBlock(), nullptr);
                        lastWasTable = false;
                    }
                }
                // The format wants a paragraph as the last thing in a cell, so a cell ending in a
                // table is given an empty one.
                if (lastWasTable)
                    w.writeEmptyElement("w:p");
            }
            w.writeEndElement(); // tc
            c += span;
        }
        w.writeEndElement(); // tr
    }
    w.writeEndElement(); // tbl
}

// Walks a frame's content in document order. WordprocessingML has no element for a text frame, so
// its paragraphs are written in the same flow, with the frame handed down for paraProps() to
// repeat on each.
void Writer::blocks(QTextFrame::iterator it, QTextFrame::iterator end, const QTextFrame* inFrame)
{
    for (; it != end; ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f))
                table(t, inFrame);
            else
                blocks(f->begin(), f->end(), f); // a text frame: its paragraphs carry the frame
        } else {
            paragraph(it.currentBlock(), inFrame);
        }
    }
}

// The section properties, which must be the last child of w:body. The references come first, then
// page size, margins and title page, as the schema orders them.
void Writer::sectPr()
{
    W& w = *m_w;
    TxPage pg = m_e.page();
    w.writeStartElement("w:sectPr");
    // A bit set: 1 and 2 are headers, 4 and 8 footers, and 2 and 8 are those of a separate first
    // page.
    int kinds = m_e.headerFooterKinds();
    for (auto& [kind, rid] : headerRels) {
        w.writeEmptyElement(kind <= 2 ? "w:headerReference" : "w:footerReference");
        w.writeAttribute("w:type", (kind == 2 || kind == 8) ? "first" : "default");
        w.writeAttribute("r:id", rid);
        // a separate first page shows the every-page part when it has none of its own
        bool firstPage = kinds & (2 | 8);
        // Doubling a kind gives its first-page partner, 1 to 2 and 4 to 8. With kinds 1 and 8
        // present, header 1 is written as "default" and again as "first", because otherwise the
        // first page would show no header. The extra attribute marks the second reference as a
        // repeat.
        if (firstPage && (kind == 1 || kind == 4) && !(kinds & (kind * 2))) {
            w.writeEmptyElement(kind == 1 ? "w:headerReference" : "w:footerReference");
            w.writeAttribute("w:type", "first");
            w.writeAttribute("r:id", rid);
            w.writeAttribute(kMvQ "dup", "1");
        }
    }
    // The standard attributes take whole twips; the unrounded size goes into the two attributes
    // after them, so a fractional width is not lost.
    w.writeEmptyElement("w:pgSz");
    w.writeAttribute("w:w", inum(pg.width));
    w.writeAttribute("w:h", inum(pg.height));
    if (pg.landscape())
        w.writeAttribute("w:orient", "landscape");
    w.writeAttribute(kMvQ "w", num(pg.width));
    w.writeAttribute(kMvQ "h", num(pg.height));
    w.writeEmptyElement("w:pgMar");
    w.writeAttribute("w:top", inum(pg.top));
    w.writeAttribute("w:right", inum(pg.right));
    w.writeAttribute("w:bottom", inum(pg.bottom));
    w.writeAttribute("w:left", inum(pg.left));
    // Half an inch from the edge, or half the margin where that is less: a top margin of 1000
    // twips gives 500, one of 1701 gives 720. The header so starts inside the margin.
    w.writeAttribute("w:header", inum(std::min(720.0, pg.top / 2)));
    w.writeAttribute("w:footer", inum(std::min(720.0, pg.bottom / 2)));
    w.writeAttribute("w:gutter", "0");
    w.writeAttribute(kMvQ "m",
                     QStringLiteral("%1,%2,%3,%4").arg(num(pg.left), num(pg.top), num(pg.right), num(pg.bottom)));
    // Without w:titlePg the "first" references are ignored, so it is needed as soon as either
    // first-page kind exists.
    if (m_e.headerFooterKinds() & (2 | 8))
        w.writeEmptyElement("w:titlePg");
    w.writeEndElement();
}

// Writes one whole part and returns its XML. The list passed in may already have entries; ids made
// for pictures and links are appended to it, so the caller writes the .rels file afterwards.
QByteArray Writer::part(QTextDocument* d, const char* root, QList<Rel>& rels, bool body)
{
    QByteArray out;
    W w(&out);
    m_w = &w;
    m_rels = &rels;
    // Ids belong to one part only; an entry left from the previous part would point at a
    // relationship this one does not have.
    m_relIds.clear();
    for (const Rel& r : std::as_const(rels)) // the first of the same name answers, as it always did
        if (const QString key = relKey(r); !m_relIds.contains(key))
            m_relIds.insert(key, r.id);
    m_doc = d;
    w.writeStartDocument("1.0", true);
    w.writeStartElement(root);
    writeNamespaces(w);
    if (body)
        w.writeStartElement("w:body");
    blocks(d->rootFrame()->begin(), d->rootFrame()->end(), nullptr);
    if (body) {
        sectPr();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The writer is local to this call, so the pointer must not outlive it.
    m_w = nullptr;
    return out;
}

// Writes the entries in list order. Internal targets are taken relative to the folder of the part
// they belong to, external ones as they stand.
QByteArray relsXml(const QList<Rel>& rels)
{
    QByteArray out;
    W w(&out);
    w.writeStartDocument("1.0", true);
    w.writeStartElement("Relationships");
    w.writeDefaultNamespace("http://schemas.openxmlformats.org/package/2006/relationships");
    for (const Rel& r : rels) {
        w.writeEmptyElement("Relationship");
        w.writeAttribute("Id", r.id);
        w.writeAttribute("Type", r.type);
        w.writeAttribute("Target", r.target);
        if (r.external)
            w.writeAttribute("TargetMode", "External");
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Tells a reader the type of each part: by extension for pictures and relationships, by full name
// for the WordprocessingML parts, which would otherwise count as plain XML.
QByteArray contentTypes(const QSet<QString>& exts, const QList<int>& hf)
{
    QByteArray out;
    W w(&out);
    w.writeStartDocument("1.0", true);
    w.writeStartElement("Types");
    w.writeDefaultNamespace("http://schemas.openxmlformats.org/package/2006/content-types");
    auto def = [&](const QString& ext, const QString& type) {
        w.writeEmptyElement("Default");
        w.writeAttribute("Extension", ext);
        w.writeAttribute("ContentType", type);
    };
    def("rels", "application/vnd.openxmlformats-package.relationships+xml");
    def("xml", "application/xml");
    // A QSet has no fixed order, and Qt may vary it from run to run; sorting keeps the bytes of
    // equal documents equal.
    QStringList sorted(exts.begin(), exts.end());
    sorted.sort();
    // Image types are named after their extension, as with "image/png"; only jpg differs, because
    // its type is image/jpeg.
    for (const QString& e : sorted)
        def(e, e == "jpg" ? "image/jpeg" : "image/" + e);
    auto over = [&](const QString& part, const QString& type) {
        w.writeEmptyElement("Override");
        w.writeAttribute("PartName", part);
        w.writeAttribute("ContentType", type);
    };
    const QString wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    over("/word/document.xml", wml + "document.main+xml");
    over("/word/styles.xml", wml + "styles+xml");
    over("/word/numbering.xml", wml + "numbering+xml");
    over("/word/settings.xml", wml + "settings+xml");
    // The names must match those write() gives the parts: kind 2 is header2.xml and kind 8 is
    // footer8.xml.
    for (int k : hf)
        over(QStringLiteral("/word/%1%2.xml").arg(k <= 2 ? "header" : "footer").arg(k),
             wml + (k <= 2 ? "header+xml" : "footer+xml"));
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The defaults that the body relies on when it leaves something out. A value changed here changes
// every run and paragraph that omits it.
QByteArray stylesXml(const QTextDocument* d)
{
    QByteArray out;
    W w(&out);
    w.writeStartDocument("1.0", true);
    w.writeStartElement("w:styles");
    writeNamespaces(w);
    w.writeStartElement("w:docDefaults");
    w.writeStartElement("w:rPrDefault");
    w.writeStartElement("w:rPr");
    w.writeEmptyElement("w:rFonts");
    for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
        w.writeAttribute(a, d->defaultFont().family());
    w.writeEmptyElement("w:sz");
    w.writeAttribute("w:val", inum(d->defaultFont().pointSizeF() * 2));
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement("w:pPrDefault");
    w.writeStartElement("w:pPr");
    w.writeEmptyElement("w:spacing");
    // paraProps() omits spacing that is zero, so zero has to be stated as the default; a reader's
    // own default could add space.
    w.writeAttribute("w:before", "0");
    w.writeAttribute("w:after", "0");
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement(); // docDefaults
    w.writeStartElement("w:style");
    w.writeAttribute("w:type", "paragraph");
    w.writeAttribute("w:default", "1");
    w.writeAttribute("w:styleId", "Normal");
    w.writeEmptyElement("w:name");
    w.writeAttribute("w:val", "Normal");
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Two list definitions, bullet and decimal, each with nine levels. All lists in the document refer
// to one of these two numbers.
QByteArray numberingXml()
{
    QByteArray out;
    W w(&out);
    w.writeStartDocument("1.0", true);
    w.writeStartElement("w:numbering");
    writeNamespaces(w);
    for (int k = 1; k <= 2; ++k) {
        w.writeStartElement("w:abstractNum");
        w.writeAttribute("w:abstractNumId", QString::number(k));
        for (int lvl = 0; lvl < 9; ++lvl) {
            w.writeStartElement("w:lvl");
            w.writeAttribute("w:ilvl", QString::number(lvl));
            w.writeEmptyElement("w:start");
            w.writeAttribute("w:val", "1");
            w.writeEmptyElement("w:numFmt");
            w.writeAttribute("w:val", k == 1 ? "bullet" : "decimal");
            w.writeEmptyElement("w:lvlText");
            // arg() replaces the "%1" within "%%1." and leaves the leading percent sign, so level
            // 0 gets "%1." and level 2 gets "%3.". In the markup that stands for the counter of
            // that level.
            w.writeAttribute("w:val", k == 1 ? QString(QChar(0x2022)) : QStringLiteral("%%1.").arg(lvl + 1));
            w.writeStartElement("w:pPr");
            w.writeEmptyElement("w:ind");
            // Each level moves in by 420 twips: 420 for the first, 3780 for the ninth. The hanging
            // part of the same size leaves room for the mark.
            w.writeAttribute("w:left", QString::number(420 * (lvl + 1)));
            w.writeAttribute("w:hanging", "420");
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // A second loop, because every w:abstractNum has to precede the first w:num.
    for (int k = 1; k <= 2; ++k) {
        w.writeStartElement("w:num");
        w.writeAttribute("w:numId", QString::number(k));
        w.writeEmptyElement("w:abstractNumId");
        w.writeAttribute("w:val", QString::number(k));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray settingsXml()
{
    QByteArray out;
    W w(&out);
    w.writeStartDocument("1.0", true);
    w.writeStartElement("w:settings");
    writeNamespaces(w);
    w.writeEmptyElement("w:defaultTabStop");
    w.writeAttribute("w:val", "840");
    w.writeEmptyElement("w:compat");
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The entry point of the package: a reader finds the main document through this relationship. The
// target is relative to the package root, hence the folder in it.
QByteArray rootRels()
{
    QList<Rel> r{{"rId1", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
                  "word/document.xml", false}};
    return relsXml(r);
}

} // namespace

// Elements of an XML text: every "<" that does not end an element or begin a
// declaration (text and attribute values hold "<" only escaped).
static qint64 elementCount(const QByteArray& xml)
{
    qint64 n = 0;
    const char* p = xml.constData();
    const char* end = p + xml.size();
    while ((p = static_cast<const char*>(memchr(p, '<', size_t(end - p))))) {
        // Stepping past the "<" first lets the search go on from there, and the bounds test covers
        // one at the very end. An XML declaration followed by <w:p><w:r/></w:p> counts 2: the
        // declaration and the end tag are left out.
        if (++p < end && *p != '/' && *p != '?' && *p != '!')
            ++n;
    }
    return n;
}

// The paragraphs of a document that stand in a list.
static qint64 listItems(const QTextDocument* d)
{
    qint64 n = 0;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        n += b.textList() != nullptr;
    return n;
}

// What a document asks of the reader's budget beyond its XML: its formats, its
// frames and tables, their grids and merged cells, its lists.
static void countFor(const QTextDocument* d, TxLoadBudget::Made& made)
{
    made.paragraphs += d->blockCount();
    made.formats += d->allFormats().size();
    made.listItems += listItems(d);
    QList<QTextFrame*> frames;
    collectFrames(d->rootFrame(), frames);
    made.frames += frames.size();
    for (QTextFrame* f : std::as_const(frames))
        if (auto* t = qobject_cast<QTextTable*>(f)) {
            // Widened before multiplying, as rows times columns could exceed an int.
            const qint64 grid = qint64(t->rows()) * t->columns();
            qint64 merged = 0;
            for (int r = 0; r < t->rows(); ++r)
                for (int col = 0; col < t->columns(); ++col) {
                    const QTextTableCell cell = t->cellAt(r, col);
                    // A merged cell answers for each position it covers, so it is counted only at
                    // its top left corner.
                    merged += cell.row() == r && cell.column() == col && (cell.rowSpan() > 1 || cell.columnSpan() > 1);
                }
            made.gridCells += grid;
            // Merged cells weigh by the size of their table: three of them in a table of 10 rows
            // by 4 columns add 120, while a table without any adds nothing.
            made.mergedGrid += merged * grid;
        }
}

// Whether the reader's budget takes the package: where it surely does, without
// a load; else by loading it once.
static bool readsBack(const QByteArray& package, const TxLoadBudget::Made& made)
{
    // The cheap answer first: the counts alone settle it for documents well within the budget, and
    // the full load below is skipped.
    if (TxLoadBudget::surelyAffords(made))
        return true;
    TxEngine back;
    QString why;
    // Only a refusal over the budget counts as no. A load that fails for another reason still
    // gives true, so it does not end in the message about size.
    return TxDocx::read(package, back, &why) || !why.startsWith(TxLoadBudget::refusal());
}

// Writes all parts to memory, checks their sizes, then packs them. A refusal returns an empty
// array with ok false and a message; both pointers may be null.
QByteArray TxDocx::write(const TxEngine& e, bool compress, bool* ok, QString* error)
{
    // Set at the start so that every early return reports failure.
    if (ok)
        *ok = false;
    const auto refuse = [&] {
        if (error)
            *error = QStringLiteral("文書が大きすぎるため保存できません。文書を分けて下さい。");
        return QByteArray();
    };
    TxLoadBudget::Made made;
    struct Part {
        QString name;
        QByteArray bytes;
        bool xml;
    };
    QList<Part> parts; // in the package's order
    const auto add = [&](const QString& name, const QByteArray& xml) {
        // Counted while adding, so that the totals for the reader's budget cover each XML part in
        // the package.
        const qint64 elements = elementCount(xml);
        made.xmlBytes += xml.size();
        made.elements += elements;
        parts.append({name, xml, true});
        // The part is appended even when it is over a limit; the result only tells. It is acted on
        // for headers, footers and the body, whose size depends on the user's content.
        return xml.size() <= kMaxPartBytes && elements < kMaxElements;
    };
    Writer wr(e);
    // Fixed entries with fixed ids. Headers are appended next, then whatever the body needs, all
    // into the same list.
    QList<Rel> docRels{{"rId1", kRelStyles, "styles.xml", false},
                       {"rId2", kRelNumbering, "numbering.xml", false},
                       {"rId3", kRelSettings, "settings.xml", false}};
    QList<int> hfKinds;
    for (int k : {1, 2, 4, 8}) {
        QTextDocument* d = e.headerFooter(k);
        if (!d)
            continue;
        hfKinds << k;
        countFor(d, made);
        QList<Rel> rels;
        QString name = QStringLiteral("%1%2.xml").arg(k <= 2 ? "header" : "footer").arg(k);
        if (!add("word/" + name, wr.part(d, k <= 2 ? "w:hdr" : "w:ftr", rels, false)))
            return refuse();
        // Has to follow wr.part(), which fills rels while writing.
        add("word/_rels/" + name + ".rels", relsXml(rels));
        QString rid = QStringLiteral("rIdHf%1").arg(k);
        docRels << Rel{rid, k <= 2 ? kRelHeader : kRelFooter, name, false};
        wr.headerRels[k] = rid;
    }
    // Written after the headers, because its section properties refer to them and its relationship
    // list must already hold their entries. It joins the package later, behind the content types.
    const QByteArray doc = wr.part(e.document(), "w:document", docRels, true);
    countFor(e.document(), made);
    QSet<QString> exts;
    qint64 total = doc.size();
    // Complete only now that every part has been written. Each shared picture appears once, so it
    // counts once towards the total.
    for (const auto& [part, id] : wr.media) {
        QByteArray bytes = e.pictureBytes(id);
        exts << part.section('.', -1);
        total += bytes.size();
        parts.append({"word/" + part, bytes, false});
    }
    if (total > kMaxPackageBytes)
        return refuse();
    // Must come after the loop over the media, which collects the extensions declared here.
    add("[Content_Types].xml", contentTypes(exts, hfKinds));
    add("_rels/.rels", rootRels());
    if (!add("word/document.xml", doc))
        return refuse();
    add("word/_rels/document.xml.rels", relsXml(docRels));
    add("word/styles.xml", stylesXml(e.document()));
    add("word/numbering.xml", numberingXml());
    add("word/settings.xml", settingsXml());
    const auto pack = [&](bool packXml, bool* built) {
        TxZipWriter z;
        // Pictures are added with the flag off in either mode, as their formats are mostly
        // compressed already; only XML follows the caller's wish.
        for (const Part& p : std::as_const(parts))
            z.add(p.name, p.bytes, packXml && p.xml);
        return z.finish(built);
    };
    bool built = false;
    const QByteArray package = pack(compress, &built);
    // A page is never saved in a form its reader refuses. The in-process
    // snapshot (stored unpacked) is not held to it: failing to make one would
    // lose more.
    if (built && compress && !readsBack(package, made))
        return refuse();
    // Success here means that the archive itself was finished, and for a compressed package also
    // that the check above let it through.
    if (ok)
        *ok = built;
    return package;
}

} // namespace ptext
