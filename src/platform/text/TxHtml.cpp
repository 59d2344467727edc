/*
 * Writes the document of a TxEngine as an HTML page and reads HTML back into one. For export, an
 * Exporter walks the root frame recursively through tables, frames, lists and paragraphs,
 * appending to one output string and passing pictures through a content-hash table so that repeats
 * share a file. The page text is built the same way whether or not picture files are written.
 * Import first checks the page against a load budget, lets Qt parse it, then turns anchors into
 * field properties and, after that, image characters into engine pictures. The order of those two
 * passes matters, because the picture pass copies field properties the link pass has set.
 */
#include "platform/text/TxHtml.h"
#include "platform/base/Esc.h"

#include "platform/base/Codec.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxImage.h"
#include "platform/text/TxLoadBudget.h"
#include "platform/text/TxWalk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace ptext {
namespace {

// Line end of the exported page, used on every platform rather than the native one.
const QString kNl = QStringLiteral("\r\n");

// The factor 0.75 is 72 points over 96 pixels per inch. The result is rounded to hundredths, and
// the 'g' format leaves out trailing zeros: 13 px gives "9.75pt" and 20 px gives "15pt".
QString pt(double px)
{ // layout pixels to points, without needless decimals
    double v = std::round(px * 0.75 * 100) / 100;
    return QString::number(v, 'g', 10) + "pt";
}
// Twentieths of a point to points, rounded to hundredths, so 30 becomes "1.5pt". Elsewhere in the
// export the same unit is divided by 15 to get pixels (1440 against 96 per inch).
QString ptTw(double tw) { return QString::number(std::round(tw / 20.0 * 100) / 100, 'g', 10) + "pt"; }
// Gives "#RRGGBB"; QColor::name leaves the alpha channel out, so a translucent colour is written
// as its plain colour.
QString hex(const QColor& c) { return c.name().toUpper(); }

// Attribute values stand in double quotes, which Esc::text escapes; the single
// quotes of a style's font names stay as the converter reads them.
QString quotedValue(const QString& s) { return Esc::text(s); }

// A link whose target would run script is written as its text only.
bool scriptLink(const QString& href)
{
    // Blanks and control characters are left out and letters lowered before the scheme is
    // compared, so "Java Script:x" is tested as "javascript:x". Only this copy is changed; the
    // caller still writes the href as it was given.
    QString h;
    for (QChar c : href)
        if (c.unicode() > 0x20)
            h += c.toLower();
    return h.startsWith(QLatin1String("javascript:")) || h.startsWith(QLatin1String("vbscript:"));
}

// Text of a run, appended to out. The converter trims every text line, so a
// blank at either end of a run, or after another blank, is written as a fixed
// blank.
void escTo(QString& out, QStringView s)
{
    // Remembers where this run begins, because out may already hold earlier lines of the same span
    // and the closing step must not change their last character.
    const qsizetype start = out.size();
    // Starting with a blank makes a leading blank count as one that follows another. The text " a
    // b " comes out as "&nbsp;a &nbsp;b&nbsp;": the first of two inner blanks stays plain, so the
    // line can still wrap there.
    QChar prev = ' ';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
        case '<':
        case '>':
        case '"':
            out += Esc::text(QString(c));
            break;
        case '\t':
            out += "&nbsp;&nbsp;&nbsp;&nbsp;"_L1;
            break;
        case ' ':
            out += prev == ' ' ? "&nbsp;"_L1 : " "_L1;
            break;
        default:
            // Other control characters are dropped, and so is U+FFFC, the placeholder Qt keeps in
            // the text for an embedded object.
            if (c.unicode() >= 0x20 && c != QChar(0xFFFC))
                out += c;
        }
        prev = c;
    }
    // The loop can't know which blank is the last, so a plain one at the end is exchanged here. An
    // end that is already "&nbsp;" finishes with a semicolon and isn't matched.
    if (out.size() > start && out.endsWith(' '))
        out.replace(out.size() - 1, 1, "&nbsp;"_L1);
}

// Holds the state of one export: the growing page, the list still open, the picture numbering and
// the style caches. The caches are keyed by Qt's format indexes, so the document must not change
// while an Exporter is in use. It refers to the engine without owning it.
class Exporter {
public:
    // A path of "/a/b.c.html" gives the directory "/a" and the picture folder "b.c_Images". A
    // given pictureDir replaces the directory only, while the folder name still comes from path.
    // With an empty path m_dir stays empty, pictureDir is ignored and the page gets no base
    // address.
    Exporter(const TxEngine& e, const QString& path, bool writeFiles, const QString& pictureDir = QString())
        : m_e(e), m_writeFiles(writeFiles), m_def(e.document()->defaultFont())
    {
        if (!path.isEmpty()) {
            QFileInfo fi(path);
            m_dir = pictureDir.isEmpty() ? fi.absolutePath() : QDir::cleanPath(pictureDir);
            m_folder = fi.completeBaseName() + "_Images";
        } else {
            m_folder = "document_Images";
        }
    }

    QString run();
    // Message of the latest picture that couldn't be written; empty when there was no such
    // failure. A failure doesn't stop the export.
    QString error;
    // Counts distinct picture contents, not places of use. Pictures are counted even when no files
    // are written or a write fails.
    int pictures() const { return int(m_written.size()); }

private:
    void blocks(QTextFrame::iterator it, QTextFrame::iterator end, int depth);
    void paragraph(const QTextBlock& b, int depth);
    QString paraStyle(const QTextBlock& b) const;
    QString spanStyle(const QTextCharFormat& f) const;
    // The escaped style attribute values, made once per format of the document.
    const QString& spanAttr(const QTextFragment& fr);
    const QString& paraAttr(const QTextBlock& b);
    const QString& markAttr(const QTextBlock& b);
    QString image(const QTextImageFormat& f);
    void table(QTextTable* t, int depth);
    void textFrame(QTextFrame* f, int depth);
    void closeList(int depth);
    // Adds one indented line to the page. Paragraph text doesn't go through here but is appended
    // to m_out directly.
    void line(int depth, const QString& s) { m_out += QString(depth, ' ') + s + kNl; }
    void runText(const QTextFragment& fr);

    const TxEngine& m_e;
    bool m_writeFiles;
    const QFont m_def; // the document's default font, asked for once
    QString m_dir, m_folder, m_out;
    // Kept as a member so that its buffer can be reused from run to run; runText clears it first.
    QString m_span; // the text of the run being written
    // The list whose start tag has been written and whose end tag has not, or null. It is shared
    // by nested calls of blocks, so it must be closed before a table, cell or frame begins or
    // ends.
    QTextList* m_list = nullptr;
    int m_pictureNo = 0;
    QHash<QString, QString> m_written; // content hash -> file name
    QHash<int, QString> m_spanAttrs; // char format index -> style
    QHash<std::pair<int, int>, QString> m_paraAttrs; // block format, first char format -> style
    QHash<int, QString> m_markAttrs; // paragraph mark's char format index (-1: none of its own) -> style
};

// The returned reference points into the hash and may become invalid at the next insertion, so
// callers append it at once. The same holds for paraAttr and markAttr.
const QString& Exporter::spanAttr(const QTextFragment& fr)
{
    const int k = fr.charFormatIndex();
    auto it = m_spanAttrs.constFind(k);
    if (it == m_spanAttrs.cend())
        it = m_spanAttrs.insert(k, quotedValue(spanStyle(fr.charFormat())));
    return *it;
}

// A paragraph's style depends on its format and, for its line height, on the
// format of its first run (or of its mark when it has none).
const QString& Exporter::paraAttr(const QTextBlock& b)
{
    // Whatever paraStyle reads besides the block format must be part of this key, or two
    // paragraphs with the same block format but different font sizes would share one line height.
    const int first = b.begin() != b.end() ? b.begin().fragment().charFormatIndex()
        : ownsMarkFormat(b)                ? b.charFormatIndex()
                                           : -1;
    const std::pair<int, int> k(b.blockFormatIndex(), first);
    auto it = m_paraAttrs.constFind(k);
    if (it == m_paraAttrs.cend())
        it = m_paraAttrs.insert(k, quotedValue(paraStyle(b)));
    return *it;
}

// The style of an empty paragraph's fixed blank: its mark's format.
const QString& Exporter::markAttr(const QTextBlock& b)
{
    const bool own = ownsMarkFormat(b);
    // The key -1 stands for every mark without a format of its own. Those get the style of an
    // empty character format, which spanStyle fills with the document's default font and black.
    const int k = own ? b.charFormatIndex() : -1;
    auto it = m_markAttrs.constFind(k);
    if (it == m_markAttrs.cend())
        it = m_markAttrs.insert(k, quotedValue(spanStyle(own ? b.charFormat() : QTextCharFormat())));
    return *it;
}

// Writes family, size and colour in every case, taking the document default or black where the
// format has none, so a span doesn't depend on inherited values. Only the first family of a list
// is kept.
QString Exporter::spanStyle(const QTextCharFormat& f) const
{
    const QFont& def = m_def;
    QStringList fam = f.fontFamilies().toStringList();
    QString s = "font-family:'" + Esc::fontFamily(fam.isEmpty() ? def.family() : fam.first()) + "';";
    double size = f.fontPointSize() > 0 ? f.fontPointSize() : def.pointSizeF();
    s += "font-size:" + QString::number(size, 'g', 10) + "pt;";
    s += "color:"
        + (f.hasProperty(QTextFormat::ForegroundBrush) ? hex(f.foreground().color()) : QStringLiteral("#000000")) + ";";
    // CSS gets just bold or nothing, so DemiBold (600) and everything heavier turn into bold.
    if (f.fontWeight() >= QFont::DemiBold)
        s += "font-weight:bold;";
    if (f.fontItalic())
        s += "font-style:italic;";
    // Both decorations have to stand in one declaration, since a second text-decoration would
    // replace the first.
    if (f.fontUnderline() && f.fontStrikeOut())
        s += "text-decoration:underline line-through;";
    else if (f.fontUnderline())
        s += "text-decoration:underline;";
    else if (f.fontStrikeOut())
        s += "text-decoration:line-through;";
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        s += "background-color:" + hex(f.background().color()) + ";";
    return s;
}

QString Exporter::paraStyle(const QTextBlock& b) const
{
    QTextBlockFormat bf = b.blockFormat();
    QString s = "margin-top:" + pt(bf.topMargin()) + ";margin-bottom:" + pt(bf.bottomMargin()) + ";margin-left:"
        + pt(bf.leftMargin()) + ";margin-right:" + pt(bf.rightMargin()) + ";text-indent:" + pt(bf.textIndent()) + ";";
    // Left alignment falls through all the tests and is written as nothing, leaving the reader's
    // default.
    Qt::Alignment a = bf.alignment();
    if (a & Qt::AlignRight)
        s += "text-align:right;";
    else if (a & Qt::AlignHCenter)
        s += "text-align:center;";
    else if (a & Qt::AlignJustify)
        s += "text-align:justify;";
    // With rule 1 the value is already a percentage. Under any other rule it is a height in
    // twentieths of a point and is converted to a percentage of the font size: 360 with a 12 pt
    // font gives 360 / 240, so "150%". A value of zero or less writes no line height.
    int rule = bf.intProperty(TxProp::LineRule), value = bf.intProperty(TxProp::LineValue);
    if (value > 0) {
        double percent = value;
        if (rule != 1) {
            // The size comes from the first run when there is one, otherwise from the paragraph
            // mark. A format without a size falls back to the default font, which also keeps the
            // divisor from being zero for lack of a size.
            QTextCharFormat first = markFormat(b);
            if (b.begin() != b.end())
                first = b.begin().fragment().charFormat();
            double size = first.fontPointSize() > 0 ? first.fontPointSize() : m_def.pointSizeF();
            percent = value / (size * 20.0) * 100.0;
        }
        s += "line-height:" + QString::number(int(std::lround(percent))) + "%;";
    }
    if (bf.hasProperty(QTextFormat::BackgroundBrush))
        s += "background-color:" + hex(bf.background().color()) + ";";
    if (bf.boolProperty(TxProp::PageBreak))
        s += "page-break-before:always;";
    return s;
}

// Returns the img tag and, the first time a content is seen, records its name and writes the file
// if files are wanted. A picture without bytes returns an empty string, so a paragraph holding
// nothing else still gets its fixed blank.
QString Exporter::image(const QTextImageFormat& f)
{
    TxPicture p = TxImage::fromFormat(f);
    QByteArray bytes = m_e.pictureBytes(p.id);
    if (bytes.isEmpty())
        return {};
    QString stored = TxImage::formatOf(bytes);
    QByteArray outBytes = bytes;
    QString ext = TxImage::extensionOf(stored);
    // Format 3 asks for PNG and 4 for JPEG. Format 0 keeps JPEG, GIF and PNG as stored and turns
    // other kinds into PNG, while the remaining values keep the stored kind. Bytes already in the
    // wanted format are passed on without being encoded again.
    bool wantPng = p.htmlFormat == 3 || (p.htmlFormat == 0 && stored != "jpeg" && stored != "gif" && stored != "png");
    bool wantJpeg = p.htmlFormat == 4;
    if (wantPng && stored != "png") {
        outBytes = TxImage::encode(TxImage::decode(bytes), "png");
        ext = "png";
    } else if (wantJpeg && stored != "jpeg") {
        outBytes = TxImage::encode(TxImage::decode(bytes), "jpeg");
        ext = "jpg";
    }
    // The hash is taken after conversion, so one source exported as both PNG and JPEG gives two
    // files, while equal output is written once and shared.
    QString key = QString::fromLatin1(QCryptographicHash::hash(outBytes, QCryptographicHash::Sha1).toHex());
    QString name = m_written.value(key);
    if (name.isEmpty()) {
        // The running number is padded to three digits and followed by ten hash digits, as in
        // "001_" plus the hash part and extension. The number rises only for new content and
        // simply grows wider past 999.
        name = QStringLiteral("%1_%2.%3").arg(++m_pictureNo, 3, 10, QChar('0')).arg(key.left(10)).arg(ext);
        m_written.insert(key, name);
        if (m_writeFiles) {
            // The folder is created only when a picture is really to be written, so a page without
            // pictures leaves no empty folder behind.
            QDir().mkpath(m_dir + "/" + m_folder);
            if (!Codec::writeFileAtomic(m_dir + "/" + m_folder + "/" + name, outBytes))
                error = QStringLiteral("画像ファイルを書き込めません: %1").arg(name);
        }
    }
    // The address is relative to m_dir, which the page names as its base when a path was given.
    QString src = Esc::urlPath(m_folder + "/" + name);
    QString tag = "<img src=\"" + quotedValue(src) + "\" width=\"" + QString::number(std::lround(p.widthTw / 15.0))
        + "\" height=\"" + QString::number(std::lround(p.heightTw / 15.0)) + "\" border=\"0\" alt=\"\"";
    if (p.positionMode > 0) {
        QString st;
        if (p.align == 1)
            st += "float:left;";
        else if (p.align == 2)
            st += "float:right;";
        // CSS reads four margin values as top, right, bottom, left, hence the order of the gaps.
        st += "margin:" + ptTw(p.gapT) + " " + ptTw(p.gapR) + " " + ptTw(p.gapB) + " " + ptTw(p.gapL) + ";";
        tag += " style=\"" + quotedValue(st) + "\"";
    }
    return tag + ">";
}

// A run's lines (split at the engine's line separator) as one span; a run of
// nothing but dropped characters writes nothing.
void Exporter::runText(const QTextFragment& fr)
{
    const QString t = fr.text();
    m_span.clear();
    for (qsizetype a = 0;;) {
        const qsizetype e = t.indexOf(QChar(0x2028), a);
        // Each line is escaped by itself, so blanks on either side of a "<br>" count as line ends
        // and become fixed ones.
        escTo(m_span, QStringView(t).mid(a, (e < 0 ? t.size() : e) - a));
        if (e < 0)
            break;
        m_span += "<br>"_L1;
        a = e + 1;
    }
    if (m_span.isEmpty())
        return;
    m_out += "<span style=\""_L1;
    m_out += spanAttr(fr);
    m_out += "\">"_L1;
    m_out += m_span;
    m_out += "</span>"_L1;
}

// The paragraph is written straight into the export: its start tag, its runs
// (links around the runs of a field), and a fixed blank when it has none.
void Exporter::paragraph(const QTextBlock& b, int depth)
{
    m_out += QString(depth, ' ');
    m_out += "<p style=\""_L1;
    m_out += paraAttr(b);
    m_out += "\">"_L1;
    // Comparing against this length afterwards shows whether anything was written between the
    // tags, including the case where runs existed but all came out empty.
    const qsizetype bodyAt = m_out.size();
    bool linkOpen = false;
    auto openField = [&](const QTextCharFormat& f) {
        QString data = f.stringProperty(TxProp::FieldData);
        // Tooltip and page-tag targets are in-page forms ("#TP_…", "#TG_…").
        QString href = data.startsWith("TP_", Qt::CaseInsensitive) || data.startsWith("TG_", Qt::CaseInsensitive)
            ? "#" + data
            : data;
        // For a script target no start tag is written, and the flag stays false so that the
        // closing callback leaves out "</a>" too.
        linkOpen = !scriptLink(href);
        if (linkOpen) {
            m_out += "<a href=\""_L1;
            m_out += quotedValue(href);
            m_out += "\">"_L1;
        }
    };
    auto run = [&](const QTextFragment& fr, const QTextCharFormat& f) {
        // An image fragment can stand for several pictures, since Qt joins neighbouring characters
        // of equal format; fragmentImages supplies them one by one.
        if (!f.isImageFormat()) {
            runText(fr);
            return;
        }
        for (const QTextImageFormat& im : fragmentImages(b, fr))
            m_out += image(im);
    };
    walkFields(
        b, openField,
        [&] {
            // Taking and clearing the flag in one step ties each end tag to one start tag.
            if (std::exchange(linkOpen, false))
                m_out += "</a>"_L1;
        },
        run);
    if (m_out.size() == bodyAt) {
        m_out += "<span style=\""_L1;
        m_out += markAttr(b);
        m_out += "\">&nbsp;</span>"_L1;
    }
    m_out += "</p>"_L1;
    m_out += kNl;
}

// Ends the open list, if there is one, and may be called when there is none. The test for
// ListDecimal must agree with the one in blocks, or the end tag wouldn't match the start tag.
void Exporter::closeList(int depth)
{
    if (!m_list)
        return;
    bool ordered = m_list->format().style() == QTextListFormat::ListDecimal;
    line(depth, ordered ? "</ol>" : "</ul>");
    m_list = nullptr;
}

void Exporter::table(QTextTable* t, int depth)
{
    QTextTableFormat tf = t->format();
    // Column widths and their sum are in twentieths of a point; the col elements get them in
    // pixels, 1500 becoming 100, and the styles in points.
    const auto [widths, total] = exportWidths(t);
    int border = int(std::lround(tf.border()));
    line(depth,
         QStringLiteral("<table border=\"%1\" cellspacing=\"0\" cellpadding=\"0\" cols=\"%2\" "
                        "style=\"border-collapse:collapse;width:%3;\">")
             .arg(border)
             .arg(t->columns())
             .arg(ptTw(total)));
    line(depth + 1, "<colgroup>");
    for (int i = 0; i < t->columns(); ++i)
        line(depth + 2, QStringLiteral("<col width=\"%1\"></col>").arg(QString::number(std::lround(widths[i] / 15.0))));
    line(depth + 1, "</colgroup>");
    for (int r = 0; r < t->rows(); ++r) {
        line(depth + 1, "<tr>");
        // The column advances by each cell's span, so a merged cell is met once per row, at its
        // left edge.
        for (int c = 0; c < t->columns();) {
            QTextTableCell cell = t->cellAt(r, c);
            int span = std::max(1, cell.columnSpan());
            // A cell spanning rows is returned by cellAt for every row it covers. It is written
            // only in its first row, where rowspan accounts for the rest, but its columns are
            // still stepped over in later rows.
            if (cell.row() == r) {
                int w = 0;
                for (int k = c; k < c + span && k < widths.size(); ++k)
                    w += widths[k];
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                // A width set on the cell wins, even zero. Otherwise a bordered table gives its
                // cells 15, which is one pixel, and a table without a border gives none.
                int bw =
                    cf.hasProperty(TxProp::CellBorderTw) ? cf.intProperty(TxProp::CellBorderTw) : (border > 0 ? 15 : 0);
                int pd = cf.hasProperty(TxProp::CellPaddingTw) ? cf.intProperty(TxProp::CellPaddingTw) : 30;
                // Padding per side: the page converter drops these four as cell defaults.
                const QString pad = ptTw(pd);
                QString st = "width:" + ptTw(w) + ";padding-top:" + pad + ";padding-right:" + pad
                    + ";padding-bottom:" + pad + ";padding-left:" + pad + ";";
                // Thin borders would round to zero pixels and vanish: 5 / 15 rounds to 0, which is
                // raised to 1.
                QString line1 = bw > 0 ? QStringLiteral("%1px solid #000000").arg(std::max(1L, std::lround(bw / 15.0)))
                                       : QStringLiteral("none");
                st += "border-top:" + line1 + ";border-left:" + line1 + ";border-bottom:" + line1
                    + ";border-right:" + line1 + ";";
                if (cf.hasProperty(QTextFormat::BackgroundBrush))
                    st += "background-color:" + hex(cf.background().color()) + ";";
                int va = cf.intProperty(TxProp::CellVAlign);
                st += QString("vertical-align:") + (va == 1 ? "middle" : va == 2 ? "bottom" : "top") + ";";
                QString attrs;
                if (cell.rowSpan() > 1)
                    attrs += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                if (span > 1)
                    attrs += QStringLiteral(" colspan=\"%1\"").arg(span);
                line(depth + 2, "<td" + attrs + " style=\"" + quotedValue(st) + "\">");
                blocks(cell.begin(), cell.end(), depth + 3);
                // A list may still be open after the cell's last paragraph. It has to end inside
                // the cell, or its end tag would land in a later one.
                closeList(depth + 3);
                line(depth + 2, "</td>");
            }
            c += span;
        }
        line(depth + 1, "</tr>");
    }
    line(depth, "</table>");
}

// Writes a frame as a div of fixed width and height with its content inside. It floats only for
// flow 2 or 3, and then only with alignment 1 (left) or 2 (right).
void Exporter::textFrame(QTextFrame* f, int depth)
{
    QTextFrameFormat ff = f->frameFormat();
    int flow = ff.intProperty(TxProp::FrameFlow), align = ff.intProperty(TxProp::FrameAlign);
    QString st;
    if (ff.hasProperty(QTextFormat::BackgroundBrush))
        st += "background-color:" + hex(ff.background().color()) + ";";
    st += "width:" + ptTw(ff.intProperty(TxProp::FrameWidthTw))
        + ";height:" + ptTw(ff.intProperty(TxProp::FrameHeightTw)) + ";";
    if (flow == 2 || flow == 3) {
        if (align == 1)
            st += "float:left;";
        else if (align == 2)
            st += "float:right;";
    }
    line(depth, "<div style=\"" + quotedValue(st) + "\">");
    blocks(f->begin(), f->end(), depth + 1);
    closeList(depth + 1);
    line(depth, "</div>");
}

// Walks the children of a frame or cell in document order. Tables and frames come back here
// through table and textFrame for their own content, so nesting is followed to any depth.
void Exporter::blocks(QTextFrame::iterator it, QTextFrame::iterator end, int depth)
{
    for (; it != end; ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            // Closing first means the nested content starts with no open list. If the same list
            // goes on after the table or frame, it is written as a new list element.
            closeList(depth);
            if (auto* t = qobject_cast<QTextTable*>(f))
                table(t, depth);
            else
                textFrame(f, depth);
            continue;
        }
        QTextBlock b = it.currentBlock();
        QTextList* l = b.textList();
        // Lists are compared by object, so neighbouring paragraphs of one QTextList share an
        // element. Moving to another list, deeper ones included, closes the first, which makes the
        // exported lists flat.
        if (l != m_list) {
            closeList(depth);
            if (l) {
                bool ordered = l->format().style() == QTextListFormat::ListDecimal;
                line(depth, ordered ? "<ol>" : "<ul>");
                m_list = l;
            }
        }
        if (l) {
            line(depth + 1, "<li>");
            paragraph(b, depth + 2);
            line(depth + 1, "</li>");
        } else {
            paragraph(b, depth);
        }
    }
}

// Builds the whole page and returns it. Picture numbers and names carry over in the members, so an
// Exporter is made for each export.
QString Exporter::run()
{
    const QFont& def = m_def;
    m_out = "<html>" + kNl + "<head>" + kNl + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        + kNl;
    // The trailing slash makes the address a directory; without it relative picture addresses
    // would be resolved one level higher.
    if (!m_dir.isEmpty())
        m_out += "<base href=\"" + quotedValue(QUrl::fromLocalFile(m_dir + "/").toString()) + "\">" + kNl;
    m_out += "<title></title>" + kNl + "</head>" + kNl;
    m_out += "<body style=\""
        + quotedValue("font-family:'" + Esc::fontFamily(def.family())
                      + "';font-size:" + QString::number(def.pointSizeF(), 'g', 10) + "pt;")
        + "\">" + kNl;
    // rootFrame isn't a const method, so the const is cast away; the frame is only read from here
    // on.
    QTextFrame* root = const_cast<QTextDocument*>(m_e.document())->rootFrame();
    blocks(root->begin(), root->end(), 0);
    closeList(0);
    m_out += "</body>" + kNl + "</html>" + kNl;
    return m_out;
}

} // namespace

// Gives the page text alone. Picture names and addresses are worked out as in a full export, but
// no file or folder is created.
QString TxHtml::exportHtml(const TxEngine& e, const QString& path)
{
    Exporter x(e, path, false);
    return x.run();
}

// Writes the picture files and returns the page without saving it. The page is complete even when
// ok is false. The pointers error and pictures may be null, and error is left untouched on
// success.
QString TxHtml::exportPictures(const TxEngine& e, const QString& path, bool& ok, QString* error, int* pictures,
                               const QString& pictureDir)
{
    Exporter x(e, path, true, pictureDir);
    QString html = x.run();
    ok = x.error.isEmpty();
    if (pictures)
        *pictures = x.pictures();
    if (!ok && error)
        *error = x.error;
    return html;
}

// Saves the pictures first and the page last, so a failed picture keeps the page from being
// written. Pictures already written by then stay on disk.
bool TxHtml::exportFile(const TxEngine& e, const QString& path, QString* error)
{
    bool ok = false;
    const QString html = exportPictures(e, path, ok, error);
    if (!ok)
        return false;
    if (!Codec::writeFileAtomic(path, html.toUtf8())) {
        if (error)
            *error = QStringLiteral("ﾌｧｲﾙ: %1 に書き込めません｡").arg(path);
        return false;
    }
    return true;
}

namespace {
// Qt's HTML reader keeps a run's font as a list of names, and its format table
// hashes every list alike: each format of another font is compared with all
// the formats before it. The page pays for those comparisons from the budget
// its size gives, so a page naming far more fonts than any real one does is
// refused before it is read.
// The font names a page gives (styles' font-family and font, font elements'
// face), each as written up to the end of its value or of the attribute around it.
qsizetype fontNames(const QString& html)
{
    // Static, so the pattern is compiled once. A value runs up to a semicolon, closing brace or
    // ">", which may reach past the attribute; the loop below then cuts it at the quote.
    static const QRegularExpression given(QStringLiteral(R"((?:font(?:-family)?\s*:|\bface\s*=)\s*([^;}>]*))"),
                                          QRegularExpression::CaseInsensitiveOption);
    QSet<QString> names;
    for (auto it = given.globalMatch(html); it.hasNext();) {
        QStringView value = it.next().capturedView(1).trimmed();
        const QChar first = value.isEmpty() ? QChar() : value.front();
        // a quote other than the one the value opens with closes the attribute around it
        for (qsizetype i = 0; i < value.size(); ++i)
            if ((value[i] == u'"' || value[i] == u'\'') && value[i] != first) {
                value.truncate(i);
                break;
            }
        // Names are counted as spelled, so Arial with and without quotes makes two. In
        // style="font-family:Arial" the value opens with A, so it is cut at the closing double
        // quote and counted as Arial.
        names.insert(value.toString());
    }
    return names.size();
}
} // namespace

// Replaces the content of the engine's document with the page. It returns false only when the
// budget refuses the page, and the document is then left as it was.
bool TxHtml::import(const QString& html, const QString& baseDir, TxEngine& into, QString* error)
{
    TxLoadBudget budget;
    // Both checks come before setHtml, since the cost they limit arises while Qt reads the page.
    if (!budget.xml(html.size()) || !budget.fontLists(fontNames(html))) {
        if (error)
            *error = budget.message();
        return false;
    }
    QTextDocument* d = into.document();
    if (!baseDir.isEmpty())
        d->setBaseUrl(QUrl::fromLocalFile(baseDir + "/"));
    d->setHtml(html);
    // links become typed fields, pictures become pictures with ids
    QList<std::pair<int, int>> linkRanges;
    struct Pic {
        int pos;
        QString name;
        QTextImageFormat f;
    };
    QList<Pic> pics;
    // Positions are noted before the link pass, which changes formats but no text and so leaves
    // them valid. Equal neighbouring images can share one fragment, so each of its characters
    // becomes an entry.
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            QTextCharFormat f = fr.charFormat();
            if (f.isImageFormat()) {
                for (int i = 0; i < fr.length(); ++i)
                    pics.append({fr.position() + i, f.toImageFormat().name(), f.toImageFormat()});
            }
        }
    QString lastHref;
    int lastId = 0, lastEnd = -1;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            QTextCharFormat f = fr.charFormat();
            if (!f.isAnchor() || f.anchorHref().isEmpty())
                continue;
            QString href = f.anchorHref();
            if (href.startsWith("#TP_", Qt::CaseInsensitive) || href.startsWith("#TG_", Qt::CaseInsensitive))
                href = href.mid(1);
            // Qt splits a link into fragments where its formatting changes. A fragment that starts
            // where the last one ended, with the same target, continues that field: one at 10 of
            // length 5 ends at 15, and the next at 15 keeps the id. A paragraph break takes up a
            // position, so a link going on after it gets a new id.
            int id = (href == lastHref && fr.position() == lastEnd) ? lastId : into.newId();
            QTextCharFormat add;
            add.setProperty(TxProp::FieldId, id);
            add.setProperty(TxProp::FieldData, href);
            // Type 2 marks the in-page targets, whose "#" was taken off above and is put back by
            // the export; every other target is type 1.
            add.setProperty(
                TxProp::FieldType,
                href.startsWith("TG_", Qt::CaseInsensitive) || href.startsWith("TP_", Qt::CaseInsensitive) ? 2 : 1);
            add.setProperty(TxProp::FieldEdit, 0);
            QTextCursor c(d);
            c.setPosition(fr.position());
            c.setPosition(fr.position() + fr.length(), QTextCursor::KeepAnchor);
            c.mergeCharFormat(add);
            lastHref = href;
            lastId = id;
            lastEnd = fr.position() + fr.length();
        }
    for (const Pic& p : pics) {
        QUrl u(p.name);
        // File URLs are used directly and other names are looked up under baseDir with percent
        // escapes decoded. A scheme of one letter is taken as a drive, as in "C:/a.png", while a
        // longer one such as "https" gives no file, so nothing is fetched.
        QString file = u.isLocalFile() ? u.toLocalFile()
                                       : (baseDir.isEmpty() || u.scheme().size() > 1
                                              ? QString()
                                              : QDir(baseDir).filePath(QUrl::fromPercentEncoding(p.name.toUtf8())));
        QByteArray bytes = file.isEmpty() ? QByteArray() : TxImage::readFile(file, nullptr);
        QTextCursor c(d);
        c.setPosition(p.pos);
        c.setPosition(p.pos + 1, QTextCursor::KeepAnchor);
        if (bytes.isEmpty()) {
            c.removeSelectedText();
            continue;
        }
        TxPicture pic;
        pic.id = into.newId();
        QSize px = TxImage::pixelSize(bytes);
        // Pixels times 15 give twentieths of a point, so 100 becomes 1500. Width and height fall
        // back to the picture's own size separately, so giving just one of them doesn't scale the
        // other.
        pic.widthTw = int((p.f.width() > 0 ? p.f.width() : px.width()) * 15);
        pic.heightTw = int((p.f.height() > 0 ? p.f.height() : px.height()) * 15);
        into.registerImage(pic.id, bytes);
        QTextImageFormat nf = TxImage::toFormat(pic);
        // The cursor stands just after the image, so this is the image's current format, including
        // what the link pass merged in. The copy in p.f is older and lacks those properties. Since
        // setCharFormat replaces the whole format, they are carried over by hand to keep a linked
        // picture in its field.
        QTextCharFormat old = c.charFormat();
        for (int prop : {int(TxProp::FieldId), int(TxProp::FieldData), int(TxProp::FieldType), int(TxProp::FieldEdit)})
            if (old.hasProperty(prop))
                nf.setProperty(prop, old.property(prop));
        c.setCharFormat(nf);
    }
    // Without this, undo could step back into the half-converted states of the passes above.
    d->clearUndoRedoStacks();
    return true;
}

} // namespace ptext
