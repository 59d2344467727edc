// Reader of .docx packages: ours and those of other programs. The XML is read
// into a small bounded tree first (TxDocxDom.h), then turned into the engine's
// document.
#include "platform/text/TxDocx.h"
#include "platform/text/TxDocxDom.h"
#include "platform/text/TxDocxNs.h"
#include "platform/text/TxDocument.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxFontName.h"
#include "platform/text/TxImage.h"
#include "platform/text/TxLoadBudget.h"
#include "platform/text/TxZip.h"

#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ptext {
namespace {

constexpr int kMaxColumns = 63;
constexpr int kMaxRows = 20000;
constexpr int kMaxTableDepth = 16;
// Qt finds each new frame's place among all the frames before it, so their
// number costs its square: past this many, a framed paragraph is read as an
// ordinary one, its text kept.
constexpr int kMaxTextFrames = 1000;
// Ids read stay below this, so that the engine's new ids never run past an int;
// a larger one is given a new id.
constexpr int kMaxReadId = 1 << 30;

// Elements that only wrap content (content controls, custom XML, tracked
// insertions, markup alternatives): their content takes their place.
XNode* understoodAlternative(XNode* ac)
{
    // no choice's requirement is understood here: the fallback is what to read
    if (XNode* fb = ac->child("mc:Fallback"))
        return fb;
    return ac->child("mc:Choice");
}

template<class F> void eachContent(XNode* parent, F&& f);

// One child of a content container: itself, or what it wraps.
template<class F> void eachContentOf(XNode* k, F&& f)
{
    const XTag& t = k->tag;
    if (t == "w:sdt") {
        if (XNode* c = k->child("w:sdtContent"))
            eachContent(c, f);
    } else if (t == "w:customXml" || t == "w:ins" || t == "w:moveTo" || t == "w:smartTag" || t == "w:dir"
               || t == "w:bdo") {
        eachContent(k, f);
    } else if (t == "mc:AlternateContent") {
        if (XNode* a = understoodAlternative(k))
            eachContent(a, f);
    } else {
        f(k);
    }
}

template<class F> void eachContent(XNode* parent, F&& f)
{
    for (XNode* k : parent->kids())
        eachContentOf(k, f);
}

QString textOf(XNode* n)
{
    if (n->tag == "w:t")
        return n->text;
    QString s;
    for (XNode* k : n->kids())
        s += textOf(k);
    return s;
}

// Text boxes (VML and DrawingML) inside a run, outermost only.
void collectTextBoxes(XNode* n, QList<XNode*>& out)
{
    for (XNode* k : n->kids()) {
        if (k->tag == "w:txbxContent")
            out << k;
        else if (k->tag == "mc:AlternateContent") {
            if (XNode* a = understoodAlternative(k))
                collectTextBoxes(a, out);
        } else
            collectTextBoxes(k, out);
    }
}

int toInt(const QString& s, int def = 0)
{
    bool ok;
    int v = s.toInt(&ok);
    return ok ? v : def;
}

// A length or indent as the arithmetic on it can take: a value past a thousand
// inches (in twips, or in eighths of a point for a border) is a damaged part's.
constexpr int kMaxLength = 1'440'000;
int toLength(const QString& s, int def = 0) { return std::clamp(toInt(s, def), -kMaxLength, kMaxLength); }

// A number as QString::toDouble reads it. Plain decimals, which is what our
// writer puts, are read from their digits (the same correctly rounded value);
// anything else goes to Qt.
double toNumber(const QString& s)
{
    char digits[32];
    const qsizetype n = s.size();
    bool plain = n > 0 && n < qsizetype(sizeof digits);
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = s[i].unicode();
        plain = (c >= '0' && c <= '9') || (c == '-' && i == 0) || c == '.';
        digits[i] = char(c);
    }
    double v = 0;
    if (plain) {
        const auto [end, err] = std::from_chars(digits, digits + n, v);
        if (err == std::errc() && end == digits + n)
            return v;
    }
    return s.toDouble();
}

QColor hexColor(const QString& s)
{
    if (s.size() != 6)
        return QColor();
    QColor c(QStringLiteral("#") + s);
    return c;
}

bool onOff(const XNode* n)
{
    if (!n)
        return false;
    QString v = n->attr("w:val");
    return v.isEmpty() || (v != "0" && v != "false" && v != "off");
}

QString partFolder(const QString& part)
{
    int i = part.lastIndexOf('/');
    return i < 0 ? QString() : part.left(i + 1);
}

QString resolve(const QString& base, const QString& target)
{
    if (target.startsWith('/'))
        return target.mid(1);
    QStringList parts = (base + target).split('/');
    QStringList out;
    for (const QString& p : parts) {
        if (p == "..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (p != "." && !p.isEmpty())
            out << p;
    }
    return out.join('/');
}

struct Rels {
    QHash<QString, QString> target;
    QHash<QString, bool> external;
    QHash<QString, QString> type;
    bool overLimit = false;
};

// Parts most pages carry byte for byte (the package's relationships and
// styles, the links of pages alike): what was made of the same bytes lately on
// this thread serves again, so that only the part's bytes are compared.
template<class T> class Recent {
public:
    template<class Make> T of(const QByteArray& xml, Make&& make)
    {
        for (const auto& [bytes, value] : m_items)
            if (bytes == xml)
                return value;
        T value = make(xml);
        if (xml.size() <= kMaxBytes) {
            if (m_items.size() < kItems)
                m_items.push_back({xml, value});
            else
                m_items[m_next++ % kItems] = {xml, value};
        }
        return value;
    }

private:
    static constexpr size_t kItems = 4;
    static constexpr qsizetype kMaxBytes = 64 * 1024;
    std::vector<std::pair<QByteArray, T>> m_items;
    size_t m_next = 0;
};

Rels parseRels(const QByteArray& xml)
{
    Rels rels;
    XDom dom;
    if (!dom.parse(xml)) {
        rels.overLimit = dom.overLimit;
        return rels;
    }
    for (XNode* k : dom.root->kids()) {
        QString id = k->attr("Id");
        rels.target.insert(id, k->attr("Target"));
        rels.external.insert(id, k->attr("TargetMode").compare("External", Qt::CaseInsensitive) == 0);
        rels.type.insert(id, k->attr("Type"));
    }
    return rels;
}

QString relsPartOf(const QString& part)
{
    return partFolder(part) + "_rels/" + part.mid(part.lastIndexOf('/') + 1) + ".rels";
}

// The package's main part as its relationships name it; none when they do not.
std::optional<QString> mainPartOf(const QByteArray& rootRels)
{
    std::optional<QString> main;
    XDom dom;
    if (dom.parse(rootRels))
        for (XNode* k : dom.root->kids())
            if (k->attr("Type").endsWith("/officeDocument"))
                main = resolve(QString(), k->attr("Target"));
    return main;
}

// The styles part's tree: its styles by id, and the run settings of each of
// its document defaults in order (null where one has none).
struct StyleSheet {
    XDom dom;
    bool read = false;
    bool overLimit = false;
    QHash<QString, XNode*> styles;
    QList<XNode*> defaults;
};

std::shared_ptr<const StyleSheet> parseStyles(const QByteArray& xml)
{
    auto sheet = std::make_shared<StyleSheet>();
    sheet->dom.keepNodes();
    sheet->read = sheet->dom.parse(xml);
    sheet->overLimit = sheet->dom.overLimit;
    if (sheet->read)
        for (XNode* k : sheet->dom.root->kids()) {
            if (k->tag == "w:style")
                sheet->styles.insert(k->attr("w:styleId"), k);
            if (k->tag == "w:docDefaults")
                sheet->defaults << k->find("w:rPr");
        }
    return sheet;
}

// What the readers of one package share: each media part is read and decoded
// once for all its references, and the decoded pixels count against a budget;
// each part's relationships are read once however often they are asked for.
struct Media {
    struct Part {
        QByteArray bytes;
        QSize size;
    };
    QHash<QString, Part> parts;
    qint64 pixels = 0;
    QHash<QString, Rels> rels;
    QString numberingPart;
    std::optional<QHash<QString, bool>> decimalLists; // by list number
    QStringList leftOut; // a line for each part past the reader's limits
    TxLoadBudget budget; // what the whole load may build

    // The document loads without the part, and the load's message names it.
    void leaveOut(bool overLimit, const QString& what, const QString& part)
    {
        if (!overLimit)
            return;
        const QString line = QStringLiteral("文書の%1 (%2) が大きすぎるため読み込めませんでした。").arg(what, part);
        if (!leftOut.contains(line))
            leftOut << line;
    }
};

// Opening tags of a part: a bound from above on its elements (entities are
// refused), counted without a parse.
qsizetype startTags(const QByteArray& xml)
{
    qsizetype tags = 0;
    for (qsizetype i = xml.indexOf('<'); i >= 0 && i + 1 < xml.size(); i = xml.indexOf('<', i + 1)) {
        const char c = xml[i + 1];
        tags += c != '/' && c != '!' && c != '?';
    }
    return tags;
}

// An XML part of the package, its unpacked bytes and the elements its tags
// announce counted against the load's budget before any of it is parsed (the
// bytes as unpacked, not as declared: they are what grows the allowance).
// False also when the part is missing, damaged or past the package's limits.
bool readXml(TxZipReader& zip, Media& media, const QString& part, QByteArray& out)
{
    return zip.read(part, out) && media.budget.xml(out.size()) && media.budget.elements(startTags(out));
}

Rels readRels(TxZipReader& zip, Media& media, const QString& part)
{
    const QString name = relsPartOf(part);
    QByteArray xml;
    if (!readXml(zip, media, name, xml))
        return {};
    thread_local Recent<Rels> recent;
    return recent.of(xml, parseRels);
}

QHash<QString, bool> readDecimalLists(TxZipReader& zip, Media& media, const QString& part)
{
    QHash<QString, bool> decimal;
    QByteArray numXml;
    XDom dom;
    if (!readXml(zip, media, part, numXml))
        return decimal;
    if (!dom.parse(numXml)) {
        media.leaveOut(dom.overLimit, QStringLiteral("段落番号"), part);
        return decimal;
    }
    QHash<QString, bool> abstractDecimal;
    for (XNode* k : dom.root->kids())
        if (k->tag == "w:abstractNum") {
            XNode* lvl = k->child("w:lvl");
            XNode* fmt = lvl ? lvl->child("w:numFmt") : nullptr;
            abstractDecimal.insert(k->attr("w:abstractNumId"),
                                   fmt && fmt->attr("w:val") != "bullet" && fmt->attr("w:val") != "none");
        }
    for (XNode* k : dom.root->kids())
        if (k->tag == "w:num")
            if (XNode* a = k->child("w:abstractNumId"))
                decimal.insert(k->attr("w:numId"), abstractDecimal.value(a->attr("w:val")));
    return decimal;
}

// Whether a list counts with numbers; the numbering part is read the first
// time a paragraph of the package stands in a list, most pages have none.
bool isDecimalList(TxZipReader& zip, Media& shared, const QString& numId)
{
    if (!shared.decimalLists)
        shared.decimalLists = readDecimalLists(zip, shared, shared.numberingPart);
    return shared.decimalLists->value(numId);
}

const Rels& relsOf(TxZipReader& zip, Media& shared, const QString& part)
{
    auto it = shared.rels.find(part);
    if (it == shared.rels.end()) {
        it = shared.rels.insert(part, readRels(zip, shared, part));
        shared.leaveOut(it->overLimit, QStringLiteral("リンクと画像の参照先"), relsPartOf(part));
    }
    return it.value();
}

// Foot- and endnotes: their text goes, marked, to the end of the page.
struct Notes {
    QString part;
    QHash<QString, XNode*> byId;
    std::unique_ptr<XDom> dom;
    QHash<XNode*, qint64> elements; // of each note referred to, counted once

    qint64 elementsOf(XNode* note)
    {
        auto it = elements.find(note);
        if (it == elements.end()) {
            qint64 n = 0;
            const std::function<void(XNode*)> count = [&](XNode* k) {
                ++n;
                for (XNode* c : k->kids())
                    count(c);
            };
            count(note);
            it = elements.insert(note, n);
        }
        return *it;
    }
};

class Reader {
public:
    Reader(TxEngine& e, TxZipReader& zip, Media& media) : m_e(e), m_zip(zip), m_media(media) { }

    bool readPart(const QString& part, QTextDocument* doc, bool body, XNode** sectPr);
    QHash<QString, XNode*> styles; // style id -> w:style of the package's styles part
    QString error;
    QTextCharFormat runFormat(XNode* rPr) const;
    Notes* footnotes = nullptr;
    Notes* endnotes = nullptr;
    QString partKind; // what a part read on its own is to the document, for the load's message

private:
    void block(XNode* k, bool topLevel);
    void blocks(XNode* parent, bool topLevel);
    bool readBody(XDom& dom, const QByteArray& xml, XNode** sectPr);
    void paragraph(XNode* p, bool topLevel);
    void runs(XNode* parent, const QTextCharFormat* field);
    void run(XNode* r, const QTextCharFormat* field);
    void ruby(XNode* ruby, const QTextCharFormat* field);
    void picture(XNode* drawing, const QTextCharFormat& base);
    bool mediaPart(const QString& path, Media::Part& out);
    void noteReference(XNode* ref, Notes* notes, const QTextCharFormat& f);
    void writeNotes();
    void symbol(XNode* sym, QTextCharFormat f);
    void table(XNode* tbl, bool topLevel);
    void tableAsParagraphs(XNode* tbl);
    QTextBlockFormat blockFormat(XNode* pPr) const;
    QList<XNode*> styleChain(const QString& id) const;
    QTextCharFormat styledRun(XNode* rPr) const;
    QTextBlockFormat styledBlock(XNode* pPr) const;
    const QTextCharFormat& styleRun(const QString& id) const;
    const QTextBlockFormat& styleBlock(const QString& id) const;
    mutable QHash<QString, QTextCharFormat> m_styleRuns;
    mutable QHash<QString, QTextBlockFormat> m_styleBlocks;
    QString m_paraStyle;
    QTextCharFormat fieldFormat(const QString& data, int id, int type, int edit);
    void enterFrame(XNode* framePr, XNode* pPr, const QString& key);
    void leaveFrame();
    void newBlockIfNeeded(const QTextBlockFormat& bf, const QTextCharFormat& cf);
    int uniqueId(int wanted);
    void insertText(const QString& t, const QTextCharFormat& f);
    bool afford(bool withinBudget);
    void payFormats();

    TxEngine& m_e;
    TxZipReader& m_zip;
    Media& m_media;
    bool m_failed = false;
    QList<XNode*> m_boxes; // text boxes met in the paragraph being read
    struct NoteRef {
        QString mark;
        Notes* notes;
        XNode* note;
    };
    QList<NoteRef> m_noteRefs;
    bool m_inNotes = false;
    QString m_pendingMark; // a note's mark, put before its first paragraph
    Rels m_rels;
    QString m_part;
    QTextCursor m_cur;
    bool m_needNew = false;
    QTextFrame* m_frame = nullptr;
    QString m_frameKey;
    QHash<QString, QTextList*> m_lists;
    int m_tableDepth = 0;
    int m_textFrames = 0;
    qsizetype m_formats = 0; // distinct formats of the document paid for
    QSet<int> m_used;
    // complex field state
    int m_fldDepth = 0;
    bool m_fldInstr = false;
    QString m_fldCode;
    QTextCharFormat m_fldFormat;
    bool m_fldActive = false;
    std::vector<std::unique_ptr<XDom>> m_keep;
};

// False once the load's budget is spent: the read stops there, refused.
bool Reader::afford(bool withinBudget)
{
    if (!withinBudget && !m_failed) {
        m_failed = true;
        error = m_media.budget.message();
    }
    return !m_failed;
}

// Formats the document holds beyond those paid for: each distinct one costs
// Qt far more than a run of a format it has.
void Reader::payFormats()
{
    const qsizetype now = m_cur.document()->allFormats().size(); // shares Qt's list, copies nothing
    if (now > m_formats) {
        const qsizetype added = now - m_formats;
        m_formats = now;
        afford(m_media.budget.formats(added));
    }
}

int Reader::uniqueId(int wanted)
{
    afford(m_media.budget.object());
    if (wanted > 0 && wanted <= kMaxReadId && !m_used.contains(wanted)) {
        m_used << wanted;
        m_e.noteId(wanted);
        return wanted;
    }
    int id = m_e.newId();
    while (m_used.contains(id))
        id = m_e.newId();
    m_used << id;
    return id;
}

QTextCharFormat Reader::runFormat(XNode* rPr) const
{
    QTextCharFormat f;
    if (!rPr)
        return f;
    for (XNode* k : rPr->kids()) {
        if (k->tag == "w:rFonts") {
            QString fam = k->attr("w:eastAsia");
            if (fam.isEmpty())
                fam = k->attr("w:ascii");
            if (fam.isEmpty())
                fam = k->attr("w:hAnsi");
            if (!fam.isEmpty())
                setFontName(f, fam);
        } else if (k->tag == "w:b") {
            f.setFontWeight(onOff(k) ? QFont::Bold : QFont::Normal);
        } else if (k->tag == "w:i") {
            f.setFontItalic(onOff(k));
        } else if (k->tag == "w:strike") {
            f.setFontStrikeOut(onOff(k));
        } else if (k->tag == "w:u") {
            QString v = k->attr("w:val");
            f.setFontUnderline(!v.isEmpty() && v != "none");
        } else if (k->tag == "w:color") {
            QColor c = hexColor(k->attr("w:val"));
            if (c.isValid())
                f.setForeground(c);
        } else if (k->tag == "w:sz") {
            double pt = k->has("mv:sz") ? toNumber(k->attr("mv:sz")) : toInt(k->attr("w:val")) / 2.0;
            if (pt > 0 && pt < 2000)
                f.setFontPointSize(pt);
        } else if (k->tag == "w:shd") {
            QColor c = hexColor(k->attr("w:fill"));
            if (c.isValid())
                f.setBackground(c);
        } else if (k->tag == "w:highlight") {
            QColor c(k->attr("w:val"));
            if (c.isValid())
                f.setBackground(c);
        }
    }
    return f;
}

QTextBlockFormat Reader::blockFormat(XNode* pPr) const
{
    QTextBlockFormat bf;
    if (!pPr)
        return bf;
    for (XNode* k : pPr->kids()) {
        if (k->tag == "w:pageBreakBefore" && onOff(k)) {
            bf.setProperty(TxProp::PageBreak, true);
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        } else if (k->tag == "w:spacing") {
            if (k->has("w:before"))
                bf.setTopMargin(twToPx(toLength(k->attr("w:before"))));
            if (k->has("w:after"))
                bf.setBottomMargin(twToPx(toLength(k->attr("w:after"))));
            int rule = k->has("mv:rule")                                             ? toInt(k->attr("mv:rule"))
                : k->attr("w:lineRule") == "auto" || k->attr("w:lineRule").isEmpty() ? 1
                                                                                     : 0;
            int line = k->has("mv:line") ? toInt(k->attr("mv:line"))
                : rule == 1              ? toLength(k->attr("w:line")) * 100 / 240
                                         : toLength(k->attr("w:line"));
            if (line > 0 && line < 100000) {
                bf.setProperty(TxProp::LineRule, rule);
                bf.setProperty(TxProp::LineValue, line);
                if (rule == 1)
                    bf.setLineHeight(line, QTextBlockFormat::ProportionalHeight);
                else
                    bf.setLineHeight(twToPx(line), QTextBlockFormat::MinimumHeight);
            }
        } else if (k->tag == "w:ind") {
            QString left = k->has("w:left") ? k->attr("w:left") : k->attr("w:start");
            QString right = k->has("w:right") ? k->attr("w:right") : k->attr("w:end");
            bf.setLeftMargin(twToPx(toLength(left)));
            bf.setRightMargin(twToPx(toLength(right)));
            if (k->has("w:hanging"))
                bf.setTextIndent(twToPx(-toLength(k->attr("w:hanging"))));
            else
                bf.setTextIndent(twToPx(toLength(k->attr("w:firstLine"))));
        } else if (k->tag == "w:jc") {
            QString v = k->attr("w:val");
            Qt::Alignment a = v == "right" || v == "end" ? Qt::AlignRight
                : v == "center"                          ? Qt::AlignHCenter
                : v == "both" || v == "distribute"       ? Qt::AlignJustify
                                                         : Qt::AlignLeft;
            bf.setAlignment(a | Qt::AlignAbsolute);
        } else if (k->tag == "w:shd" && !pPr->child("w:framePr")) {
            QColor c = hexColor(k->attr("w:fill"));
            if (c.isValid())
                bf.setBackground(c);
        }
    }
    return bf;
}

// Styles of other programs' packages: a paragraph takes the formats of its
// style and the styles it is based on, a run those and its character style's.
QList<XNode*> Reader::styleChain(const QString& id) const
{
    QList<XNode*> chain;
    QString cur = id;
    while (!cur.isEmpty() && chain.size() < 10) {
        XNode* st = styles.value(cur);
        if (!st || chain.contains(st))
            break;
        chain.prepend(st);
        XNode* based = st->child("w:basedOn");
        cur = based ? based->attr("w:val") : QString();
    }
    return chain;
}

// A style's formats are resolved once a part: its properties may be many,
// and every paragraph and run of the part asks for them again.
const QTextBlockFormat& Reader::styleBlock(const QString& id) const
{
    auto it = m_styleBlocks.constFind(id);
    if (it == m_styleBlocks.cend()) {
        QTextBlockFormat bf;
        for (XNode* st : styleChain(id))
            bf.merge(blockFormat(st->child("w:pPr")));
        it = m_styleBlocks.insert(id, bf);
    }
    return *it;
}

const QTextCharFormat& Reader::styleRun(const QString& id) const
{
    auto it = m_styleRuns.constFind(id);
    if (it == m_styleRuns.cend()) {
        QTextCharFormat f;
        for (XNode* st : styleChain(id))
            f.merge(runFormat(st->child("w:rPr")));
        it = m_styleRuns.insert(id, f);
    }
    return *it;
}

QTextBlockFormat Reader::styledBlock(XNode* pPr) const
{
    QTextBlockFormat bf = styleBlock(m_paraStyle);
    bf.merge(blockFormat(pPr));
    return bf;
}

QTextCharFormat Reader::styledRun(XNode* rPr) const
{
    QTextCharFormat f = styleRun(m_paraStyle);
    if (rPr)
        if (XNode* rs = rPr->child("w:rStyle"))
            f.merge(styleRun(rs->attr("w:val")));
    f.merge(runFormat(rPr));
    return f;
}

void Reader::insertText(const QString& t, const QTextCharFormat& f)
{
    if (!afford(m_media.budget.text(t.size())))
        return;
    const auto isKept = [](QChar c) { return c.unicode() >= 0x20 || c == '\t' || c == QChar(0x2028); };
    if (std::all_of(t.cbegin(), t.cend(), isKept)) {
        if (!t.isEmpty())
            m_cur.insertText(t, f);
    } else {
        QString clean;
        clean.reserve(t.size());
        for (QChar c : t)
            if (isKept(c))
                clean += c;
        if (!clean.isEmpty())
            m_cur.insertText(clean, f);
    }
    payFormats();
}

QTextCharFormat Reader::fieldFormat(const QString& data, int id, int type, int edit)
{
    QTextCharFormat f;
    f.setProperty(TxProp::FieldId, uniqueId(id));
    f.setProperty(TxProp::FieldData, data);
    if (type < 0)
        type = (data.startsWith("TG_", Qt::CaseInsensitive) || data.startsWith("TP_", Qt::CaseInsensitive)) ? 2 : 1;
    f.setProperty(TxProp::FieldType, type);
    f.setProperty(TxProp::FieldEdit, edit);
    return f;
}

void Reader::newBlockIfNeeded(const QTextBlockFormat& bf, const QTextCharFormat& cf)
{
    if (!afford(m_media.budget.paragraph()))
        return;
    if (m_needNew) {
        m_cur.insertBlock(bf, cf);
    } else {
        m_cur.setBlockFormat(bf);
        if (ownsMarkFormat(m_cur.block()))
            m_cur.setBlockCharFormat(cf);
    }
    m_needNew = true;
    payFormats();
}

void Reader::enterFrame(XNode* fp, XNode* pPr, const QString& key)
{
    TxFrame s;
    s.id = uniqueId(toInt(fp->attr("mv:fid")));
    s.widthTw = toInt(fp->attr("w:w"), 2000);
    s.heightTw = toInt(fp->attr("w:h"), 1000);
    s.textFlow = fp->has("mv:flow") ? toInt(fp->attr("mv:flow")) : fp->attr("w:wrap") == "notBeside" ? 1 : 3;
    QString xa = fp->attr("w:xAlign");
    s.align = fp->has("mv:align") ? toInt(fp->attr("mv:align")) : xa == "right" ? 2 : xa == "center" ? 3 : 1;
    QStringList gaps = fp->attr("mv:gaps").split(',');
    if (gaps.size() == 4) {
        s.gapL = toInt(gaps[0]);
        s.gapT = toInt(gaps[1]);
        s.gapR = toInt(gaps[2]);
        s.gapB = toInt(gaps[3]);
    } else {
        s.gapL = s.gapR = toInt(fp->attr("w:hSpace"));
        s.gapT = s.gapB = toInt(fp->attr("w:vSpace"));
    }
    QStringList off = fp->attr("mv:off").split(',');
    if (off.size() == 2) {
        s.offX = toInt(off[0]);
        s.offY = toInt(off[1]);
    }
    QColor bg = hexColor(fp->attr("mv:bg"));
    if (!bg.isValid() && pPr)
        if (XNode* shd = pPr->child("w:shd"))
            bg = hexColor(shd->attr("w:fill"));
    if (bg.isValid())
        s.background = colorToWin(bg);
    QTextFrameFormat ff = TxEngine::frameFormatFor(s);
    if (!afford(m_media.budget.frame()))
        return;
    // a frame, like a table, ends the paragraph the cursor stands in
    m_frame = m_cur.insertFrame(ff);
    m_frameKey = key;
    m_needNew = false;
}

void Reader::leaveFrame()
{
    if (!m_frame)
        return;
    m_cur.setPosition(m_frame->lastPosition() + 1);
    m_frame = nullptr;
    m_frameKey.clear();
    m_needNew = false;
}

void Reader::paragraph(XNode* p, bool topLevel)
{
    XNode* pPr = p->child("w:pPr");
    XNode* fp = pPr ? pPr->child("w:framePr") : nullptr;
    if (topLevel) {
        QString key;
        if (fp) {
            key = fp->attr("mv:fid");
            if (key.isEmpty())
                for (const auto& a : fp->attrs)
                    key += a.first + '=' + a.second + ';';
        }
        if (key != m_frameKey) {
            leaveFrame();
            if (fp && m_textFrames < kMaxTextFrames) {
                ++m_textFrames;
                enterFrame(fp, pPr, key);
            }
        }
    }
    m_paraStyle = pPr && pPr->child("w:pStyle") ? pPr->child("w:pStyle")->attr("w:val") : QString();
    QTextBlockFormat bf = styledBlock(pPr);
    for (auto [prop, name] : {std::pair{int(TxProp::Attr17), "mv:a17"},
                              {int(TxProp::Attr18), "mv:a18"},
                              {int(TxProp::Attr19), "mv:a19"},
                              {int(TxProp::Attr48), "mv:a48"},
                              {int(TxProp::Attr53), "mv:a53"}})
        if (p->has(XName(name)))
            bf.setProperty(prop, toInt(p->attr(XName(name))));
    QTextCharFormat mark = styledRun(pPr ? pPr->child("w:rPr") : nullptr);
    newBlockIfNeeded(bf, mark);
    // the engine's fields end with their paragraph: a field result that runs on
    // is a field of its own here, as it is when the saved page is read again
    if (m_fldActive)
        m_fldFormat.setProperty(TxProp::FieldId, uniqueId(0));
    if (XNode* numPr = pPr ? pPr->child("w:numPr") : nullptr) {
        QString numId = numPr->child("w:numId") ? numPr->child("w:numId")->attr("w:val") : QString();
        int lvl = numPr->child("w:ilvl") ? toInt(numPr->child("w:ilvl")->attr("w:val")) : 0;
        if (!numId.isEmpty() && numId != "0") {
            QString key = numId + '/' + QString::number(lvl);
            QTextList* l = m_lists.value(key);
            if (!l) {
                QTextListFormat lf;
                lf.setStyle(isDecimalList(m_zip, m_media, numId) ? QTextListFormat::ListDecimal
                                                                 : QTextListFormat::ListDisc);
                lf.setIndent(std::clamp(lvl, 0, 8) + 1);
                l = m_cur.createList(lf);
                m_lists.insert(key, l);
            } else if (afford(m_media.budget.listItem())) {
                l->add(m_cur.block());
            }
        }
    }
    if (!m_pendingMark.isEmpty())
        insertText(std::exchange(m_pendingMark, QString()), mark);
    runs(p, nullptr);
    // the text of text boxes anchored in the paragraph follows it
    const QList<XNode*> boxes = std::exchange(m_boxes, {});
    for (XNode* box : boxes)
        blocks(box, false);
}

void Reader::runs(XNode* parent, const QTextCharFormat* field)
{
    eachContent(parent, [&](XNode* k) {
        if (k->tag == "w:r") {
            run(k, field);
        } else if (k->tag == "w:hyperlink" && !field) {
            QString data = k->attr("mv:data");
            if (!k->has("mv:data")) {
                QString rid = k->attr("r:id");
                if (!rid.isEmpty())
                    data = QUrl::fromPercentEncoding(m_rels.target.value(rid).toUtf8());
                else if (k->has("w:anchor"))
                    data = '#' + k->attr("w:anchor");
            }
            QTextCharFormat ff =
                fieldFormat(data, toInt(k->attr("mv:fid")), k->has("mv:type") ? toInt(k->attr("mv:type")) : -1,
                            toInt(k->attr("mv:edit")));
            runs(k, &ff);
        } else if (k->tag == "w:fldSimple" && !field) {
            QString instr = k->attr("w:instr").trimmed();
            if (instr.startsWith("HYPERLINK", Qt::CaseInsensitive)) {
                QString target = instr.section('"', 1, 1);
                QTextCharFormat ff = fieldFormat(target, 0, -1, 0);
                runs(k, &ff);
            } else {
                runs(k, field);
            }
        } else if (k->tag == "w:hyperlink" || k->tag == "w:fldSimple") {
            runs(k, field);
        } else if (k->tag == "w:ruby") {
            ruby(k, field);
        }
    });
}

// Furigana, wherever it stands (Word writes it inside a run): the base text,
// then its reading in brackets, since the engine shows no ruby.
void Reader::ruby(XNode* ruby, const QTextCharFormat* field)
{
    if (XNode* base = ruby->child("w:rubyBase"))
        runs(base, field);
    XNode* rt = ruby->child("w:rt");
    QString reading = rt ? textOf(rt).trimmed() : QString();
    if (!reading.isEmpty())
        insertText(QString::fromUtf8("（") + reading + QString::fromUtf8("）"), m_cur.charFormat());
}

void Reader::run(XNode* r, const QTextCharFormat* field)
{
    QTextCharFormat f = styledRun(r->child("w:rPr"));
    if (field)
        f.merge(*field);
    else if (m_fldActive)
        f.merge(m_fldFormat);
    eachContent(r, [&](XNode* k) {
        const XTag& t = k->tag;
        if (t == "w:fldChar") {
            QString type = k->attr("w:fldCharType");
            if (type == "begin") {
                if (++m_fldDepth == 1) {
                    m_fldInstr = true;
                    m_fldCode.clear();
                }
            } else if (type == "separate" && m_fldDepth == 1) {
                m_fldInstr = false;
                QString code = m_fldCode.trimmed();
                if (code.startsWith("HYPERLINK", Qt::CaseInsensitive) && !field) {
                    QString target = code.section('"', 1, 1);
                    if (code.contains("\\l"))
                        target = '#' + code.section('"', 3, 3);
                    m_fldFormat = fieldFormat(target, 0, -1, 0);
                    m_fldActive = true;
                }
            } else if (type == "end" && m_fldDepth > 0) {
                if (--m_fldDepth == 0) {
                    m_fldActive = false;
                    m_fldInstr = false;
                }
            }
            return;
        }
        if (m_fldInstr) {
            if (t == "w:instrText" && m_fldDepth == 1 && m_fldCode.size() < 10000)
                m_fldCode += k->text;
            return;
        }
        if (t == "w:t")
            insertText(k->text, f);
        else if (t == "w:tab")
            insertText("\t", f);
        else if (t == "w:noBreakHyphen")
            insertText("-", f);
        else if (t == "w:cr")
            insertText(QString(QChar(0x2028)), f);
        else if (t == "w:br") {
            if (k->attr("w:type") == "page") {
                if (!afford(m_media.budget.paragraph()))
                    return;
                QTextBlockFormat bf = m_cur.blockFormat();
                bf.setProperty(TxProp::PageBreak, true);
                bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                m_cur.insertBlock(bf, m_cur.blockCharFormat());
            } else {
                insertText(QString(QChar(0x2028)), f);
            }
        } else if (t == "w:drawing") {
            picture(k, f);
            collectTextBoxes(k, m_boxes);
        } else if (t == "w:pict" || t == "w:object") {
            collectTextBoxes(k, m_boxes);
        } else if (t == "w:ruby") {
            ruby(k, field);
        } else if (t == "w:softHyphen") {
            insertText(QString(QChar(0x00AD)), f);
        } else if (t == "w:sym") {
            symbol(k, f);
        } else if (t == "w:footnoteReference") {
            noteReference(k, footnotes, f);
        } else if (t == "w:endnoteReference") {
            noteReference(k, endnotes, f);
        }
    });
}

// A symbol-font character: codes F000-F0FF stand for the font's own 00-FF.
void Reader::symbol(XNode* sym, QTextCharFormat f)
{
    bool ok = false;
    uint code = sym->attr("w:char").toUInt(&ok, 16);
    if (!ok || code == 0 || code > 0xFFFF)
        return;
    if (code >= 0xF000 && code <= 0xF0FF)
        code -= 0xF000;
    QString font = sym->attr("w:font");
    if (!font.isEmpty())
        setFontName(f, font);
    insertText(QString(QChar(char16_t(code))), f);
}

void Reader::noteReference(XNode* ref, Notes* notes, const QTextCharFormat& f)
{
    if (m_inNotes || !notes)
        return;
    XNode* note = notes->byId.value(ref->attr("w:id"));
    // each reference copies its note: the copy is paid for before it is made
    if (!note || !afford(m_media.budget.noteCopy(notes->elementsOf(note))))
        return;
    QString mark = QStringLiteral("[%1]").arg(m_noteRefs.size() + 1);
    m_noteRefs.append({mark, notes, note});
    insertText(mark, f);
}

// The notes' text at the end of the page, each note behind its mark.
void Reader::writeNotes()
{
    if (m_noteRefs.isEmpty())
        return;
    m_inNotes = true;
    QString part = m_part;
    Rels rels = m_rels;
    for (const NoteRef& n : std::as_const(m_noteRefs)) {
        m_part = n.notes->part;
        m_rels = relsOf(m_zip, m_media, m_part);
        m_pendingMark = n.mark + ' ';
        blocks(n.note, false);
        m_pendingMark.clear();
    }
    m_part = part;
    m_rels = rels;
    m_inNotes = false;
}

void Reader::picture(XNode* drawing, const QTextCharFormat& base)
{
    XNode* holder = drawing->child("wp:inline");
    bool anchored = false;
    if (!holder) {
        holder = drawing->child("wp:anchor");
        anchored = holder != nullptr;
    }
    if (!holder)
        return;
    XNode* blip = holder->find("a:blip");
    if (!blip)
        return;
    QString target = m_rels.target.value(blip->attr("r:embed"));
    if (target.isEmpty() || m_rels.external.value(blip->attr("r:embed")))
        return;
    Media::Part media;
    if (!mediaPart(resolve(partFolder(m_part), target), media))
        return;
    const QByteArray& bytes = media.bytes;
    TxPicture p;
    p.id = uniqueId(toInt(holder->attr("mv:pid")));
    if (XNode* ext = holder->child("wp:extent")) {
        p.widthTw = int(ext->attr("cx").toLongLong() / 635);
        p.heightTw = int(ext->attr("cy").toLongLong() / 635);
    }
    if (p.widthTw <= 0 || p.heightTw <= 0) {
        QSize px = media.size;
        p.widthTw = px.width() * 15;
        p.heightTw = px.height() * 15;
    }
    p.gapL = int(holder->attr("distL").toLongLong() / 635);
    p.gapT = int(holder->attr("distT").toLongLong() / 635);
    p.gapR = int(holder->attr("distR").toLongLong() / 635);
    p.gapB = int(holder->attr("distB").toLongLong() / 635);
    p.positionMode = holder->has("mv:mode") ? toInt(holder->attr("mv:mode")) : anchored ? 1 : 0;
    QString align;
    if (XNode* ph = holder->child("wp:positionH"))
        if (XNode* al = ph->child("wp:align"))
            align = al->text.trimmed();
    p.align = holder->has("mv:align") ? toInt(holder->attr("mv:align"))
        : align == "right"            ? 2
        : align == "center"           ? 3
        : anchored                    ? 1
                                      : 0;
    p.textFlow = holder->has("mv:flow") ? toInt(holder->attr("mv:flow")) : anchored ? 3 : 0;
    p.insertSetting = toInt(holder->attr("mv:ins"));
    p.htmlFormat = toInt(holder->attr("mv:html"));
    p.saveMode = holder->has("mv:save") ? toInt(holder->attr("mv:save")) : 1;
    p.fileName = holder->attr("mv:file");
    m_e.registerImage(p.id, bytes);
    if (m_cur.document() != m_e.document())
        m_cur.document()->addResource(
            QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(p.id)),
            m_e.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(p.id))));
    QTextImageFormat f = TxImage::toFormat(p);
    for (int prop : {int(TxProp::FieldId), int(TxProp::FieldData), int(TxProp::FieldType), int(TxProp::FieldEdit)})
        if (base.hasProperty(prop))
            f.setProperty(prop, base.property(prop));
    m_cur.insertImage(f);
}

// One read and one size check per media part, however many references it
// has; false for a missing, damaged or oversized picture, or past the
// document's pixel budget (which refuses the whole load).
bool Reader::mediaPart(const QString& path, Media::Part& out)
{
    auto it = m_media.parts.constFind(path);
    if (it != m_media.parts.constEnd()) {
        out = it.value();
        return !out.bytes.isEmpty();
    }
    Media::Part part;
    if (m_zip.read(path, part.bytes))
        part.size = TxImage::pixelSize(part.bytes);
    if (part.size.isEmpty())
        part.bytes.clear();
    m_media.parts.insert(path, part);
    if (part.bytes.isEmpty())
        return false;
    m_media.pixels += qint64(part.size.width()) * part.size.height();
    if (m_media.pixels > TxDocx::kMaxDocumentPixels) {
        m_failed = true;
        error = QStringLiteral("文書の画像が大きすぎるため読み込めません。");
        return false;
    }
    out = part;
    return true;
}

// A table the engine cannot hold (too deep, too wide, too long) keeps its
// text as paragraphs, cell after cell.
void Reader::tableAsParagraphs(XNode* tbl)
{
    eachContent(tbl, [&](XNode* tr) {
        if (tr->tag != "w:tr")
            return;
        eachContent(tr, [&](XNode* tc) {
            if (tc->tag == "w:tc")
                blocks(tc, false);
        });
    });
}

// A table's cells as its rows place them on its grid: a cell's row, first grid
// column and columns spanned, and whether it continues the cell above it.
struct TableCell {
    XNode* tc;
    int row, col, span;
    bool cont;
};
struct TableCells {
    QList<int> grid; // column widths in twips
    QList<TableCell> cells;
    int rows = 0, cols = 0;
};

TableCells tableCells(XNode* tbl)
{
    TableCells t;
    if (XNode* g = tbl->child("w:tblGrid"))
        for (XNode* c : g->kids())
            if (c->tag == "w:gridCol")
                t.grid << std::max(1, toLength(c->attr("w:w"), 1440));
    t.cols = int(t.grid.size());
    eachContent(tbl, [&](XNode* tr) {
        if (tr->tag != "w:tr")
            return;
        int col = 0;
        if (XNode* trPr = tr->child("w:trPr"))
            if (XNode* gb = trPr->child("w:gridBefore"))
                col = std::clamp(toInt(gb->attr("w:val")), 0, kMaxColumns);
        eachContent(tr, [&](XNode* tc) {
            if (tc->tag != "w:tc")
                return;
            XNode* tcPr = tc->child("w:tcPr");
            int span = 1;
            bool cont = false;
            if (tcPr) {
                if (XNode* gs = tcPr->child("w:gridSpan"))
                    span = std::clamp(toInt(gs->attr("w:val"), 1), 1, kMaxColumns);
                if (XNode* vm = tcPr->child("w:vMerge"))
                    cont = vm->attr("w:val") != "restart";
            }
            t.cells.append({tc, t.rows, col, span, cont});
            col += span;
        });
        t.cols = std::max(t.cols, col);
        ++t.rows;
    });
    return t;
}

// The table's format: collapsed borders as thick as its top border, its grid's widths.
QTextTableFormat tableFormat(XNode* tbl, const QList<int>& grid, int cols)
{
    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    tf.setBorderCollapse(true);
    tf.setBorderBrush(Qt::black);
    int border = 0;
    if (XNode* pr = tbl->child("w:tblPr"))
        if (XNode* b = pr->child("w:tblBorders"))
            if (XNode* top = b->child("w:top"))
                if (top->attr("w:val") != "nil" && top->attr("w:val") != "none")
                    border = std::max(1, toLength(top->attr("w:sz"), 4) * 20 / 8);
    tf.setBorder(border > 0 ? twToPx(border) : 0);
    QVariantList wv;
    QList<QTextLength> wl;
    for (int w : grid.mid(0, cols)) {
        wv << w;
        wl << QTextLength(QTextLength::FixedLength, twToPx(w));
    }
    tf.setProperty(TxProp::ColWidthsTw, wv);
    tf.setColumnWidthConstraints(wl);
    return tf;
}

// The rows each cell covers, by the index of the cell that starts it: a continued
// cell lengthens the cell that starts above it.
QHash<int, int> rowSpans(const TableCells& tc)
{
    QHash<int, int> spanRows; // index of origin cell -> rows covered
    QHash<int, int> openAt; // column -> origin cell index
    for (int i = 0; i < tc.cells.size(); ++i) {
        const TableCell& c = tc.cells[i];
        if (c.cont && openAt.contains(c.col))
            spanRows[openAt[c.col]]++;
        else {
            openAt[c.col] = i;
            spanRows[i] = 1;
        }
    }
    return spanRows;
}

// Each cell that covers more than its own place on the grid, by its index.
QList<int> mergedCells(const TableCells& tc, const QHash<int, int>& spanRows)
{
    QList<int> merged;
    for (auto it = spanRows.cbegin(); it != spanRows.cend(); ++it) {
        const TableCell& c = tc.cells[it.key()];
        if (c.col < tc.cols && (it.value() > 1 || std::min(c.span, tc.cols - c.col) > 1))
            merged << it.key();
    }
    std::sort(merged.begin(), merged.end());
    return merged;
}

// A cell's shading, vertical alignment, own border and padding.
void readCellFormat(XNode* tcPr, QTextTableCellFormat& cf)
{
    if (XNode* shd = tcPr->child("w:shd")) {
        QColor col = hexColor(shd->attr("w:fill"));
        if (col.isValid())
            cf.setBackground(col);
    }
    if (XNode* va = tcPr->child("w:vAlign")) {
        QString v = va->attr("w:val");
        int a = v == "center" ? 1 : v == "bottom" ? 2 : 0;
        cf.setProperty(TxProp::CellVAlign, a);
        cf.setVerticalAlignment(a == 1       ? QTextCharFormat::AlignMiddle
                                    : a == 2 ? QTextCharFormat::AlignBottom
                                             : QTextCharFormat::AlignTop);
    }
    if (XNode* b = tcPr->child("w:tcBorders"))
        if (b->attr("mv:cb") == "1")
            if (XNode* top = b->child("w:top")) {
                int bw = top->attr("w:val") == "nil" ? 0 : toLength(top->attr("w:sz"), 4) * 20 / 8;
                cf.setProperty(TxProp::CellBorderTw, bw);
                cf.setBorder(twToPx(bw));
                cf.setBorderBrush(Qt::black);
            }
    if (XNode* mar = tcPr->child("w:tcMar"))
        if (XNode* top = mar->child("w:top")) {
            int pd = toLength(top->attr("w:w"));
            cf.setProperty(TxProp::CellPaddingTw, pd);
            cf.setPadding(twToPx(pd));
        }
}

void Reader::table(XNode* tbl, bool topLevel)
{
    if (topLevel) {
        QString key = tbl->attr("mv:inframe");
        if (key != m_frameKey)
            leaveFrame();
    }
    if (m_tableDepth >= kMaxTableDepth) {
        tableAsParagraphs(tbl);
        return;
    }
    TableCells tc = tableCells(tbl);
    if (tc.rows == 0 || tc.cols == 0)
        return;
    if (tc.cols > kMaxColumns || tc.rows > kMaxRows) {
        tableAsParagraphs(tbl);
        return;
    }
    const QHash<int, int> spanRows = rowSpans(tc);
    const QList<int> merged = mergedCells(tc, spanRows);
    const qint64 grid = qint64(tc.rows) * tc.cols;
    if (!afford(m_media.budget.frame() && m_media.budget.cells(grid) && m_media.budget.merges(merged.size(), grid)))
        return;
    while (tc.grid.size() < tc.cols)
        tc.grid << (tc.grid.isEmpty() ? 1440 : tc.grid.last());
    QTextTableFormat tf = tableFormat(tbl, tc.grid, tc.cols);
    tf.setProperty(TxProp::TableId, uniqueId(toInt(tbl->attr("mv:tid"))));
    QTextTable* t = m_cur.insertTable(tc.rows, tc.cols, tf);
    for (int i : merged) {
        const TableCell& c = tc.cells[i];
        t->mergeCells(c.row, c.col, spanRows[i], std::min(c.span, tc.cols - c.col));
    }
    // Qt rebuilds a table's whole grid to find a cell after any change to it:
    // every cell is found first, then filled
    QList<QTextTableCell> cells(tc.cells.size());
    for (int i = 0; i < tc.cells.size(); ++i)
        if (spanRows.contains(i) && tc.cells[i].col < tc.cols)
            cells[i] = t->cellAt(tc.cells[i].row, tc.cells[i].col);
    ++m_tableDepth;
    QHash<QString, QTextList*> outerLists;
    outerLists.swap(m_lists);
    for (int i = 0; i < tc.cells.size(); ++i) {
        const TableCell& c = tc.cells[i];
        QTextTableCell& cell = cells[i];
        if (!cell.isValid())
            continue;
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (XNode* tcPr = c.tc->child("w:tcPr"))
            readCellFormat(tcPr, cf);
        cell.setFormat(cf);
        payFormats();
        m_cur = cell.firstCursorPosition();
        m_needNew = false;
        blocks(c.tc, false);
    }
    m_lists.swap(outerLists);
    --m_tableDepth;
    m_cur.setPosition(t->lastPosition() + 1);
    m_needNew = false;
}

void Reader::block(XNode* k, bool topLevel)
{
    if (m_failed)
        return;
    if (k->tag == "w:p")
        paragraph(k, topLevel);
    else if (k->tag == "w:tbl")
        table(k, topLevel);
}

void Reader::blocks(XNode* parent, bool topLevel)
{
    eachContent(parent, [&](XNode* k) { block(k, topLevel); });
    if (topLevel)
        leaveFrame();
}

// A part past the element limit is refused before any of it reaches the
// document. Start tags bound the elements from above (entities are refused);
// only a part whose bound is past the limit is counted exactly, by a whole parse.
bool withinElementLimit(const QByteArray& xml, QString& error)
{
    if (startTags(xml) <= TxDocx::kMaxElements)
        return true;
    XDom whole;
    if (whole.parse(xml))
        return true;
    error = whole.overLimit ? TxLoadBudget::message(TxLoadBudget::Kind::Elements) : whole.error;
    return false;
}

// The body is read a paragraph or table at a time as the parser meets it; the
// section settings (the body's own, else the last paragraph's) stay for the caller.
bool Reader::readBody(XDom& dom, const QByteArray& xml, XNode** sectPr)
{
    if (!withinElementLimit(xml, error))
        return false;
    XNode* bodySect = nullptr;
    XNode* paraSect = nullptr;
    const bool parsed = dom.parse(xml, QStringLiteral("w:body"), [&](XNode* k) {
        if (k->tag == "w:sectPr") {
            if (bodySect)
                return XDom::Unit::Done;
            bodySect = k;
            return XDom::Unit::Keep;
        }
        eachContentOf(k, [&](XNode* c) { block(c, true); });
        if (m_failed)
            return XDom::Unit::Stop;
        if (k->tag == "w:p")
            if (XNode* pPr = k->child("w:pPr"))
                if (XNode* ps = pPr->child("w:sectPr")) {
                    paraSect = ps;
                    return XDom::Unit::Keep;
                }
        return XDom::Unit::Done;
    });
    if (!parsed) {
        if (!m_failed)
            error = dom.overLimit ? TxLoadBudget::message(TxLoadBudget::Kind::Elements) : dom.error;
        return false;
    }
    if (!dom.unitParent) {
        error = "no document body";
        return false;
    }
    leaveFrame();
    writeNotes();
    *sectPr = bodySect ? bodySect : paraSect;
    return !m_failed;
}

bool Reader::readPart(const QString& part, QTextDocument* doc, bool body, XNode** sectPr)
{
    QByteArray xml;
    if (!readXml(m_zip, m_media, part, xml)) {
        error = m_media.budget.spent() ? m_media.budget.message() : m_zip.error();
        return false;
    }
    m_part = part;
    m_rels = relsOf(m_zip, m_media, part);
    m_cur = QTextCursor(doc);
    m_formats = doc->allFormats().size();
    m_needNew = false;
    // one edit block without undo records for the whole read: merging cells and
    // inserting text neither update the layout step by step nor keep undo steps
    struct EditBlock {
        QTextCursor c;
        bool undo;
        explicit EditBlock(QTextDocument* d) : c(d), undo(d->isUndoRedoEnabled())
        {
            d->setUndoRedoEnabled(false);
            c.beginEditBlock();
        }
        ~EditBlock()
        {
            c.endEditBlock();
            c.document()->setUndoRedoEnabled(undo);
        }
    } editBlock(doc);
    auto dom = std::make_unique<XDom>();
    if (sectPr)
        *sectPr = nullptr;
    if (body) {
        XNode* s = nullptr;
        if (!readBody(*dom, xml, &s))
            return false;
        if (sectPr && s) {
            // keep the tree alive for the caller
            m_keep.push_back(std::move(dom));
            *sectPr = s;
        }
        return true;
    }
    if (!dom->parse(xml)) {
        error = dom->error;
        m_media.leaveOut(dom->overLimit, partKind, part);
        return false;
    }
    blocks(dom->root, false);
    return !m_failed;
}

// The package's main part, as its relationships name it.
QString mainPart(TxZipReader& zip, TxLoadBudget& budget)
{
    QString main = "word/document.xml";
    QByteArray rootRels;
    // the package's own part: what it holds is no document's text, so it is
    // paid for from the allowance of any input and grows nothing
    if (zip.read("_rels/.rels", rootRels) && budget.packageXml(rootRels.size())
        && budget.elements(startTags(rootRels))) {
        thread_local Recent<std::optional<QString>> recent;
        if (const std::optional<QString> named = recent.of(rootRels, mainPartOf))
            main = *named;
    }
    return main;
}

// The footnotes and endnotes the main part relates to, by their ids.
void readNotes(TxZipReader& zip, Media& media, const QString& main, Notes& footnotes, Notes& endnotes)
{
    const Rels mainRels = relsOf(zip, media, main);
    for (auto it = mainRels.target.cbegin(); it != mainRels.target.cend(); ++it) {
        if (mainRels.external.value(it.key()))
            continue;
        QString target = resolve(partFolder(main), it.value());
        for (Notes* n : {&footnotes, &endnotes}) {
            const char* type = n == &footnotes ? "/footnotes" : "/endnotes";
            if (!mainRels.type.value(it.key()).endsWith(QLatin1String(type)) || n->dom)
                continue;
            QByteArray xml;
            auto dom = std::make_unique<XDom>();
            if (!readXml(zip, media, target, xml))
                continue;
            if (!dom->parse(xml)) {
                media.leaveOut(dom->overLimit, n == &footnotes ? QStringLiteral("脚注") : QStringLiteral("文末脚注"),
                               target);
                continue;
            }
            for (XNode* k : dom->root->kids()) {
                QString type = k->attr("w:type");
                if (type.isEmpty() || type == "normal")
                    n->byId.insert(k->attr("w:id"), k);
            }
            n->part = target;
            n->dom = std::move(dom);
        }
    }
}

// The package's styles for the reader; its default font becomes the document's.
// The sheet's nodes serve the readers to the end, so the caller keeps it.
std::shared_ptr<const StyleSheet> readStyleSheet(TxZipReader& zip, Media& media, const QString& main, Reader& rd,
                                                 TxEngine& e)
{
    std::shared_ptr<const StyleSheet> sheet;
    QByteArray styleXml;
    const QString part = partFolder(main) + "styles.xml";
    if (readXml(zip, media, part, styleXml)) {
        thread_local Recent<std::shared_ptr<const StyleSheet>> recent;
        sheet = recent.of(styleXml, parseStyles);
        media.leaveOut(sheet->overLimit, QStringLiteral("スタイル"), part);
    }
    if (!sheet || !sheet->read)
        return sheet;
    rd.styles = sheet->styles;
    for (XNode* rPr : sheet->defaults) {
        QTextCharFormat f = rd.runFormat(rPr);
        QFont font = e.document()->defaultFont();
        if (!f.fontFamilies().toStringList().isEmpty())
            font.setFamily(f.fontFamilies().toStringList().first());
        if (f.fontPointSize() > 0)
            font.setPointSizeF(f.fontPointSize());
        e.document()->setDefaultFont(font);
    }
    return sheet;
}

// The header or footer kind a reference of the section stands for; 0 for one
// the engine has no place for, or that names no part.
int headerFooterKind(XNode* k, bool hdr, const Rels& rels)
{
    const QString type = k->attr("w:type");
    if (type == "even" || k->attr("mv:dup") == "1" || rels.target.value(k->attr("r:id")).isEmpty())
        return 0;
    return (hdr ? 1 : 4) * (type == "first" ? 2 : 1);
}

// A header or footer of the section: its part read into a document of its own.
void readHeaderFooter(int kind, XNode* k, const Rels& rels, TxZipReader& zip, Media& media, const QString& main,
                      const Reader& rd, TxEngine& e)
{
    const bool hdr = kind <= 2;
    const QString target = rels.target.value(k->attr("r:id"));
    auto* d = new TxDocument();
    TxEngine::setupDocument(d);
    Reader hr(e, zip, media);
    hr.styles = rd.styles;
    hr.partKind = hdr ? QStringLiteral("ヘッダー") : QStringLiteral("フッター");
    if (hr.readPart(resolve(partFolder(main), target), d, false, nullptr))
        e.setHeaderFooterDoc(kind, d);
    else
        delete d;
}

// The section's page size; a size out of reason keeps the engine's.
void readPageSize(XNode* k, TxEngine& e)
{
    TxPage pg = e.page();
    pg.width = k->has("mv:w") ? toNumber(k->attr("mv:w")) : toInt(k->attr("w:w"), 12240);
    pg.height = k->has("mv:h") ? toNumber(k->attr("mv:h")) : toInt(k->attr("w:h"), 15840);
    if (pg.width < 1440 || pg.width > 31680 * 2 || pg.height < 1440 || pg.height > 31680 * 2)
        pg = e.page();
    e.setPage(pg);
}

// The section's margins (ours exact in "mv:m"); margins that leave no page keep the engine's.
void readMargins(XNode* k, TxEngine& e)
{
    TxPage pg = e.page();
    QStringList m = k->attr("mv:m").split(',');
    if (m.size() == 4) {
        pg.left = toNumber(m[0]);
        pg.top = toNumber(m[1]);
        pg.right = toNumber(m[2]);
        pg.bottom = toNumber(m[3]);
    } else {
        pg.left = toInt(k->attr("w:left"), 1440);
        pg.top = toInt(k->attr("w:top"), 1440);
        pg.right = toInt(k->attr("w:right"), 1440);
        pg.bottom = toInt(k->attr("w:bottom"), 1440);
    }
    if (pg.left < 0 || pg.right < 0 || pg.top < 0 || pg.bottom < 0 || pg.left + pg.right >= pg.width
        || pg.top + pg.bottom >= pg.height)
        pg = e.page();
    e.setPage(pg);
}

void readSection(XNode* sect, TxZipReader& zip, Media& media, const QString& main, const Reader& rd, TxEngine& e)
{
    const Rels rels = relsOf(zip, media, main);
    // the last reference of a kind is the one that holds: each kind is read
    // once, however many references name it
    std::map<int, XNode*> lastOfKind;
    for (XNode* k : sect->kids()) {
        const bool hdr = k->tag == "w:headerReference", ftr = k->tag == "w:footerReference";
        if (hdr || ftr) {
            if (const int kind = headerFooterKind(k, hdr, rels))
                lastOfKind[kind] = k;
        } else if (k->tag == "w:pgSz") {
            readPageSize(k, e);
        } else if (k->tag == "w:pgMar") {
            readMargins(k, e);
        }
    }
    for (const auto& [kind, k] : lastOfKind)
        readHeaderFooter(kind, k, rels, zip, media, main, rd, e);
}

} // namespace

bool TxDocx::read(const QByteArray& package, TxEngine& e, QString* error, TxLoadBudget* spent)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    TxZipReader zip(package, kMaxPartBytes, kMaxPackageBytes);
    if (!zip.isOpen())
        return fail("not a .docx package: " + zip.error());
    Media media;
    const QString main = mainPart(zip, media.budget);
    if (media.budget.spent())
        return fail(media.budget.message());
    if (!zip.contains(main))
        return fail("no main document part");
    Reader rd(e, zip, media);
    Notes footnotes, endnotes;
    readNotes(zip, media, main, footnotes, endnotes);
    rd.footnotes = &footnotes;
    rd.endnotes = &endnotes;
    media.numberingPart = partFolder(main) + "numbering.xml";
    const std::shared_ptr<const StyleSheet> sheet = readStyleSheet(zip, media, main, rd, e);
    XNode* sect = nullptr;
    if (media.budget.spent())
        return fail(media.budget.message());
    if (!rd.readPart(main, e.document(), true, &sect))
        return fail(rd.error);
    if (sect)
        readSection(sect, zip, media, main, rd, e);
    if (media.budget.spent())
        return fail(media.budget.message());
    e.document()->clearUndoRedoStacks();
    if (spent)
        *spent = media.budget;
    if (error && !media.leftOut.isEmpty())
        *error = media.leftOut.join('\n');
    return true;
}

} // namespace ptext
