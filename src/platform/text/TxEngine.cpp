/*
 * Wraps a QTextDocument as an editor engine whose callers work with character positions, numeric
 * ids and twips instead of Qt's own types. Calls go to one active part: the main text, one text
 * frame in it, or a separate header or footer document; partStart and partEnd bound that part, and
 * positions are counted from its start. Most edits run through runEdit, which works on a copy of
 * the shared cursor m_cur and puts it back as a single undo step. Fields, pictures and frames have
 * no tables of their own: they are found by walking the document for ids stored as format
 * properties. Picture bytes are the exception, kept by id in m_images. Each edit reaches
 * dropDerived, which discards the cached page count and page layout before listeners hear of the
 * change.
 */
#include "platform/text/TxEngine.h"

#include "platform/text/TxDocument.h"
#include "platform/text/TxFontName.h"
#include "platform/text/TxImage.h"
#include "platform/text/TxPaged.h"
#include "platform/text/TxWalk.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace ptext {

namespace {
// The properties that make a run of characters a typed field. withoutField strips them and
// insertImageAt copies them, so a new field property has to be added here to be handled by both.
const int kFieldProps[] = {TxProp::FieldId, TxProp::FieldData, TxProp::FieldType, TxProp::FieldEdit};

// A cursor at the start of a table cell reports the cell's own format (with its
// background and spans) as its character format: typing must not take those.
QTextCharFormat plainChar(const QTextCharFormat& f)
{
    // Other formats pass through whole, so field marks and backgrounds survive here unless the
    // cursor reports a cell.
    if (f.objectType() != QTextFormat::TableCellObject)
        return f;
    // For a cell the result is built up from nothing: the font properties and the text colour are
    // copied, everything else is left behind.
    QTextCharFormat out;
    const QMap<int, QVariant> props = f.properties();
    for (auto it = props.begin(); it != props.end(); ++it)
        if (it.key() >= QTextFormat::FirstFontProperty && it.key() <= QTextFormat::LastFontProperty)
            out.setProperty(it.key(), it.value());
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        out.setForeground(f.foreground());
    return out;
}

// What makes a character format a picture: kept off any text written next to one.
bool isPictureFormat(const QTextCharFormat& f)
{
    return f.isImageFormat() || f.hasProperty(TxProp::PicId) || f.hasProperty(QTextFormat::ImageName);
}

// Takes its argument by value, so the caller's format is untouched. The object type has to go
// along with the image properties, because isImageFormat looks at the type and text written with
// it would still count as a picture.
QTextCharFormat withoutPicture(QTextCharFormat f)
{
    f.clearProperty(QTextFormat::ObjectType);
    f.clearProperty(QTextFormat::ObjectIndex);
    for (int p : {int(QTextFormat::ImageName), int(QTextFormat::ImageTitle), int(QTextFormat::ImageAltText),
                  int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality)})
        f.clearProperty(p);
    // Relies on the picture properties being numbered without a gap from PicId to PicHeightTw. One
    // numbered outside that range would stay on the text.
    for (int p = TxProp::PicId; p <= TxProp::PicHeightTw; ++p)
        f.clearProperty(p);
    return f;
}

// Gives the same look without field marks or link. Text written beside a field with this format
// does not become part of it, since membership is nothing but the FieldId on the characters.
QTextCharFormat withoutField(QTextCharFormat f)
{
    f = plainChar(f);
    for (int p : kFieldProps)
        f.clearProperty(p);
    f.clearProperty(QTextFormat::AnchorHref);
    f.setAnchor(false);
    return f;
}

// Rounds to the nearest twip instead of cutting off, so a pixel value that lands a hair under a
// whole twip after conversion does not come back one smaller.
int twOf(double px) { return int(std::lround(pxToTw(px))); }

// Maps one raw document character to the engine's text character.
QChar mapChar(QChar c)
{
    // One character in gives one character out. Callers depend on this: an index into the mapped
    // text is still an offset from the start of the raw slice.
    switch (c.unicode()) {
    // The paragraph separator and the two marks Qt puts around frames and table cells all read as
    // a line feed.
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
        return QChar(10);
    case 0x2028:
        return QChar(11);
    // Qt's placeholder for an inline object such as a picture. setSelText drops character 1 again,
    // so text read and written back loses its pictures.
    case 0xFFFC:
        return QChar(1);
    default:
        return c;
    }
}

// A frame other than a table: a text frame or a floating picture, laid out
// beside the flow rather than in its order.
bool hasFloatingFrame(QTextFrame* root)
{
    // QTextTable derives from QTextFrame, so tables turn up in the same list and have to be told
    // apart by the cast.
    QList<QTextFrame*> frames;
    collectFrames(root, frames);
    return std::any_of(frames.begin(), frames.end(), [](QTextFrame* f) { return !qobject_cast<QTextTable*>(f); });
}
} // namespace

QTextCharFormat TxEngine::typingFormat(const QTextCursor& c)
{
    // A cursor reports the format of the character before it. Next to a picture that is an image
    // format, and text inserted with it would be marked as an image.
    QTextCharFormat f = c.charFormat();
    if (!isPictureFormat(f))
        return plainChar(f);
    // beside a picture: the look of the paragraph's nearest text (before the
    // caret first), with what was set on the caret itself on top
    QTextBlock b = c.block();
    // The paragraph's own character format is the last resort, used when the paragraph holds
    // nothing but pictures.
    QTextCharFormat before, after = b.charFormat();
    bool hasBefore = false, hasAfter = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        QTextFragment fr = it.fragment();
        if (isPictureFormat(fr.charFormat()))
            continue;
        // Overwritten on each pass, so the last text fragment that starts before the caret wins.
        // With text at 0 to 5, a picture at 5, the caret at 6 and more text from 6, the fragment
        // at 0 gives the look.
        if (fr.position() < c.position()) {
            before = fr.charFormat();
            hasBefore = true;
        } else if (!hasAfter) {
            after = fr.charFormat();
            hasAfter = true;
        }
    }
    // The caret's own properties are merged second and so override those of the neighbouring text.
    QTextCharFormat out = withoutPicture(hasBefore ? before : after);
    out.merge(withoutPicture(f));
    return plainChar(out);
}

TxEngine::TxEngine(QObject* parent) : QObject(parent)
{
    // Connected before anyone outside can connect. Direct connections run in the order they were
    // made, so touch comes ahead of the slots of other listeners.
    connect(this, &TxEngine::changed, this, &TxEngine::touch);
    // The rest of the class uses m_doc without testing it, so the engine must have a document from
    // here on.
    resetDocument();
    // the clipboard belongs to the window thread: an engine that reads pages on
    // a worker neither makes it nor listens to it
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && onWindowThread())
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { m_clipboardHasContent = -1; });
}

// Header and footer documents have no QObject parent and must be deleted by hand. The main
// document is a child of the engine and goes with it.
TxEngine::~TxEngine() { qDeleteAll(m_hf); }

// The stored documents name the fonts of the original platform; they keep those
// names and show in the installed IPA fonts.
// Once per process, whichever thread makes the first engine.
static void substituteFonts()
{
    // The initialisation of a function-local static runs once even when several threads arrive
    // together. The value itself is only there to have something to initialise.
    [[maybe_unused]] static const bool done = [] {
        QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"), {"IPAPGothic", "IPAGothic"});
        QFont::insertSubstitutions(QString::fromUtf8("ＭＳ ゴシック"), {"IPAGothic"});
        QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐ明朝"), {"IPAPMincho", "IPAMincho"});
        QFont::insertSubstitutions(QString::fromUtf8("ＭＳ 明朝"), {"IPAMincho"});
        return true;
    }();
}

// Gives main, header and footer documents the same base settings. The default font set here is
// what fontName and fontSize fall back to for text that carries no font of its own.
void TxEngine::setupDocument(QTextDocument* d)
{
    substituteFonts();
    d->setUndoRedoEnabled(true);
    d->setDocumentMargin(2);
    QFont f(QString::fromUtf8("ＭＳ Ｐゴシック"));
    f.setPointSizeF(10);
    d->setDefaultFont(f);
}

bool TxEngine::onWindowThread() const
{
    // False as well when there is no application object, in which case dispose deletes at once and
    // does not wait for an event loop.
    return QCoreApplication::instance() && thread() == QCoreApplication::instance()->thread();
}

// A view may still show a replaced document until it follows the change, so on
// the window thread it goes once the events are through; a worker has no view
// and often no event loop to run a later delete.
void TxEngine::dispose(QTextDocument* d) const
{
    if (onWindowThread())
        d->deleteLater();
    else
        delete d;
}

void TxEngine::attachDocument(QTextDocument* d)
{
    // Only a document this engine is the parent of is remembered for disposal; one owned elsewhere
    // is simply let go.
    QTextDocument* old = m_doc && m_doc->parent() == this ? m_doc : nullptr;
    m_doc = d;
    touch();
    // Ownership passes to the engine here, which is also what makes the parent test above succeed
    // at the next replacement.
    d->setParent(this);
    connect(d, &QTextDocument::contentsChange, this, &TxEngine::onContentsChange);
    // contentsChange comes only once the document has a layout (a view or a page
    // count); contentsChanged comes always, so cached results follow every edit.
    connect(d, &QTextDocument::contentsChanged, this, &TxEngine::dropDerived);
    // The cursor and the current ids all refer to the old document, so they are reset before it is
    // disposed of. On a worker thread that disposal is immediate.
    m_cur = QTextCursor(d);
    m_activeFrame = 0;
    m_activeHf = 0;
    m_curField = 0;
    m_curObject = 0;
    m_pageCountCache = -1;
    m_paged.reset(); // it reads the old document: gone before that is
    if (old)
        dispose(old);
}

void TxEngine::resetDocument()
{
    // The new document is set up before it is attached, so the setup does not pass through the
    // engine's change handlers.
    auto* d = new TxDocument();
    setupDocument(d);
    attachDocument(d);
    dropHeaderFooters();
    m_images.clear();
    // The lookup tables hold buffer addresses and ids that mean nothing once m_images is empty, so
    // the two are always cleared together here.
    forgetSharedImages();
    m_lastId = 0;
    // Announces the replacement only. clear and setText emit changed themselves afterwards,
    // because swapping the document is not an edit of its contents.
    emit documentReplaced();
}

// Does not touch m_cur, so the cursor must not stand in one of these documents when this is
// called. resetDocument meets that by attaching the new main document first.
void TxEngine::dropHeaderFooters()
{
    for (QTextDocument* d : std::as_const(m_hf))
        dispose(d);
    m_hf.clear();
    m_activeHf = 0;
}

void TxEngine::clear()
{
    resetDocument();
    emit changed();
}

void TxEngine::onContentsChange(int, int, int)
{
    // Caches go before the signal, so a listener that asks for the page count in its slot does not
    // get the one from before the edit.
    dropDerived();
    emit changed();
}

// Reached from both contentsChange and contentsChanged, so it may run twice for one edit; the
// second run finds nothing left to drop and does no harm.
void TxEngine::dropDerived()
{
    touch();
    m_pageCountCache = -1;
    m_paged.reset();
}

bool TxEngine::isEmpty() const
{
    // A picture counts as content; blanks, paragraph ends and table marks do not. A table with
    // empty cells is therefore still empty, while a text frame makes the document non-empty even
    // without text. Headers and footers are not looked at.
    QString t = m_doc->toRawText();
    for (QChar c : t) {
        if (c == QChar(0xFFFC))
            return false;
        if (!c.isSpace() && c != QChar(0xFDD0) && c != QChar(0xFDD1))
            return false;
    }
    return frameIds().isEmpty();
}

// ---------------------------------------------------------------- parts ----

QTextDocument* TxEngine::activeDocument() const
{
    // A header or footer kind without a document falls back to the main text, so callers need no
    // test of their own.
    if (m_activeHf && m_hf.contains(m_activeHf))
        return m_hf.value(m_activeHf);
    return m_doc;
}

// A text frame bounds the part only while no header or footer is active. If the frame no longer
// exists, the part widens to the whole document.
int TxEngine::partStart() const
{
    if (m_activeFrame > 0 && !m_activeHf) {
        if (QTextFrame* f = frameById(m_activeFrame))
            return f->firstPosition();
    }
    return 0;
}

int TxEngine::partEnd() const
{
    if (m_activeFrame > 0 && !m_activeHf) {
        if (QTextFrame* f = frameById(m_activeFrame))
            return f->lastPosition();
    }
    // characterCount includes the final paragraph separator, which no cursor can pass. A document
    // holding "abc" counts 4, so the part ends at 3 and its length is 3.
    return activeDocument()->characterCount() - 1;
}

// Searches the main document even while a header or footer is active, since insertFrame makes
// frames nowhere else. The returned pointer belongs to the document and should not be kept across
// edits.
QTextFrame* TxEngine::frameById(int id) const
{
    // A frame without the property reads as id 0, so looking for 0 would match an unmarked frame,
    // the root included if it is in the list.
    if (id <= 0)
        return nullptr;
    QList<QTextFrame*> all;
    collectFrames(m_doc->rootFrame(), all);
    for (QTextFrame* f : all)
        if (!qobject_cast<QTextTable*>(f) && f->frameFormat().intProperty(TxProp::FrameId) == id)
            return f;
    return nullptr;
}

// Unlike frames, tables are looked up in the active document, so the same id may give a different
// answer after a header is activated.
QTextTable* TxEngine::tableById(int id) const
{
    if (id <= 0)
        return nullptr;
    QList<QTextFrame*> all;
    collectFrames(activeDocument()->rootFrame(), all);
    for (QTextFrame* f : all)
        if (auto* t = qobject_cast<QTextTable*>(f))
            if (t->format().intProperty(TxProp::TableId) == id)
                return t;
    return nullptr;
}

// Id 0 returns to the main text. An unknown id returns false and leaves the active part and cursor
// as they were. The signals come last, when partStart and the cursor already agree with the new
// part.
bool TxEngine::activateFrame(int id)
{
    if (id == 0) {
        int was = m_activeFrame;
        // Looked up so that the caret can be put just behind the frame being left. If it has been
        // deleted meanwhile, the caret goes to the start of the document.
        QTextFrame* f = frameById(was);
        m_activeFrame = 0;
        m_activeHf = 0;
        m_cur = QTextCursor(m_doc);
        if (f)
            m_cur.setPosition(std::min(f->lastPosition() + 1, m_doc->characterCount() - 1));
        if (was > 0)
            emit frameDeactivated();
        emit selectionMoved();
        return true;
    }
    QTextFrame* f = frameById(id);
    if (!f)
        return false;
    m_activeHf = 0;
    m_activeFrame = id;
    m_cur = QTextCursor(m_doc);
    m_cur.setPosition(f->firstPosition());
    emit frameActivated(id);
    emit selectionMoved();
    return true;
}

// Kind 0 goes back to the main text with the caret at its start. Another kind must already have a
// document, made by setHeaderFooterKinds or setHeaderFooterDoc.
bool TxEngine::activateHeaderFooter(int kind)
{
    if (kind == 0) {
        bool was = m_activeHf != 0;
        m_activeHf = 0;
        m_cur = QTextCursor(m_doc);
        if (was)
            emit headerFooterActivated(0);
        // Sent even when no header was active, because the cursor has been moved in either case.
        emit selectionMoved();
        return true;
    }
    if (!m_hf.contains(kind))
        return false;
    m_activeHf = kind;
    // A frame and a header are not active together; clearing the frame keeps later calls that test
    // it, such as insertFrame, consistent.
    m_activeFrame = 0;
    m_cur = QTextCursor(m_hf.value(kind));
    emit headerFooterActivated(kind);
    emit selectionMoved();
    return true;
}

// ------------------------------------------------------- text, selection ----

QString TxEngine::text() const
{
    // Pictures and table marks keep one character each, so indexes into the result can be passed
    // as positions to the other methods. plainText does not have this property.
    QTextDocument* d = activeDocument();
    QString raw = d->toRawText();
    int s = partStart(), e = partEnd();
    QString out = raw.mid(s, std::max(0, e - s));
    for (QChar& c : out)
        c = mapChar(c);
    // a paragraph end before a page-break paragraph reads as character 12
    for (QTextBlock b = d->findBlock(s); b.isValid() && b.position() <= e; b = b.next()) {
        // Index of the separator that ends the paragraph before b. With "ab" followed by a
        // page-break paragraph "c", that block starts at 3, so index 2 changes from 10 to 12. The
        // part's first paragraph gives -1 and is skipped.
        int p = b.position() - 1 - s;
        if (p >= 0 && p < out.size() && b.blockFormat().boolProperty(TxProp::PageBreak))
            out[p] = QChar(12);
    }
    return out;
}

// Tells which kind of break stands at a position, or None for ordinary characters and positions
// outside the part. Unlike text, it can tell a table or frame boundary from a paragraph end.
TxBreak TxEngine::breakAt(int pos) const
{
    if (pos < 0 || pos >= textLength())
        return TxBreak::None;
    QTextDocument* d = activeDocument();
    const int p = partStart() + pos;
    const QChar c = d->characterAt(p);
    if (c == QChar(0xFDD0) || c == QChar(0xFDD1))
        return TxBreak::Structure; // each cell starts with one
    if (c != QChar(0x2028) && c != QChar(0x2029))
        return TxBreak::None;
    // seen from the main text, the breaks of a text frame are the frame's own
    if (m_activeFrame == 0 && !m_activeHf)
        for (QTextFrame* f = d->frameAt(p); f && f != d->rootFrame(); f = f->parentFrame())
            if (!qobject_cast<QTextTable*>(f))
                return TxBreak::Structure;
    if (c == QChar(0x2028))
        return TxBreak::Line;
    // The page break is a property of the paragraph that follows, so the block after the separator
    // is asked, as text does.
    return d->findBlock(p + 1).blockFormat().boolProperty(TxProp::PageBreak) ? TxBreak::Page : TxBreak::Para;
}

// Never negative, and the upper limit breakAt checks against.
int TxEngine::textLength() const { return std::max(0, partEnd() - partStart()); }

// Gives the main document's text without text frames and pictures, whichever part is active. Since
// characters are left out, its indexes are not document positions.
QString TxEngine::plainText() const
{
    QString out;
    QTextDocument* d = m_doc;
    QList<QTextFrame*> frames;
    collectFrames(d->rootFrame(), frames);
    // the text frames' spans in document order, met by one walk along the blocks
    QList<std::pair<int, int>> spans;
    for (QTextFrame* f : frames)
        if (!qobject_cast<QTextTable*>(f))
            spans.append({f->firstPosition(), f->lastPosition()});
    qsizetype next = 0;
    int framedTo = -1; // the furthest end of the spans begun so far
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const int pos = b.position();
        // Takes in the spans that begin at or before this block. With a frame spanning 5 to 9 and
        // blocks at 0, 5 and 10, the block at 5 is skipped and the one at 10 is kept. Taking the
        // maximum keeps a short nested frame from ending the outer one early.
        for (; next < spans.size() && spans[next].first <= pos; ++next)
            framedTo = std::max(framedTo, spans[next].second);
        if (pos <= framedTo)
            continue;
        QString t = b.text();
        t.replace(QChar(0x2028), QChar(11));
        t.remove(QChar(0xFFFC));
        out += t;
        if (b.next().isValid())
            out += QChar(10);
    }
    return out;
}

void TxEngine::setCursor(const QTextCursor& c)
{
    // A cursor into another document would make every part-relative position wrong, so it is
    // ignored.
    if (c.document() != activeDocument())
        return;
    m_cur = c;
}

// Turns a part-relative start and length into a cursor that cannot leave the part. A negative
// length means up to the part's end. In a part from 10 to 20, start 8 and length 5 give 18 to 20,
// the end being cut from 23.
QTextCursor TxEngine::partCursor(int start, int len) const
{
    QTextCursor c(activeDocument());
    int s = partStart(), e = partEnd();
    int a = std::clamp(s + start, s, e);
    int b = len < 0 ? e : std::clamp(a + len, s, e);
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    return c;
}

int TxEngine::selStart() const { return fromDoc(m_cur.selectionStart()); }
int TxEngine::selLength() const { return m_cur.selectionEnd() - m_cur.selectionStart(); }

// Collapses the selection, so a caller that sets both has to set the start first and the length
// after it.
void TxEngine::setSelStart(int pos)
{
    m_cur = partCursor(pos, 0);
    emit selectionMoved();
}

void TxEngine::setSelLength(int len)
{
    m_cur = partCursor(selStart(), len);
    emit selectionMoved();
}

void TxEngine::setSelection(int start, int len)
{
    // The selection's moving end is put last, so the caret stands behind the selected text.
    QTextCursor c = partCursor(start, len);
    // Putting the caret where it already is keeps the typing format set there
    // (the body look after a field, a colour chosen for the next characters).
    const bool same = !c.hasSelection() && !m_cur.hasSelection() && c.document() == m_cur.document()
        && c.position() == m_cur.position();
    if (!same)
        m_cur = c;
    emit selectionMoved();
}

QString TxEngine::selText() const
{
    // Cut from text, not from the cursor, so that breaks and pictures read as the same character
    // codes there and here.
    QString t = text();
    return t.mid(selStart(), selLength());
}

// Everything fn does becomes one undo step. It must work through its argument: m_cur is
// overwritten with the edited copy afterwards, so a change made to m_cur inside fn would be lost.
void TxEngine::runEdit(const std::function<void(QTextCursor&)>& fn)
{
    QTextCursor c = m_cur;
    c.beginEditBlock();
    fn(c);
    c.endEditBlock();
    m_cur = c;
    emit selectionMoved();
}

// Replaces the selection, turning line feeds, carriage returns and character 12 into new
// paragraphs and character 11 into a line break inside one. "a", CR, LF, "b" gives two paragraphs,
// not three.
void TxEngine::setSelText(const QString& text)
{
    runEdit([&](QTextCursor& c) {
        c.removeSelectedText();
        // Characters are gathered and inserted a stretch at a time. The format is asked for at
        // each flush, so text put inside a field keeps the field's marks.
        QString run;
        auto flush = [&] {
            if (!run.isEmpty())
                c.insertText(run, typingFormat(c));
            run.clear();
        };
        for (int i = 0; i < text.size(); ++i) {
            QChar ch = text[i];
            // The carriage return of a CR LF pair is skipped; the line feed that follows makes the
            // one paragraph.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if (ch == '\n' || ch == '\r' || ch == QChar(12)) {
                flush();
                // The new paragraph takes over the current one's format, so the page break is
                // written on each split, on or off. Otherwise every paragraph after a page-break
                // one would start a page too. The property is what text reads back, the policy is
                // Qt's own setting.
                QTextBlockFormat bf = c.blockFormat();
                bf.setProperty(TxProp::PageBreak, ch == QChar(12));
                bf.setPageBreakPolicy(ch == QChar(12) ? QTextFormat::PageBreak_AlwaysBefore
                                                      : QTextFormat::PageBreak_Auto);
                // The field marks are taken off because a field is only followed within one
                // paragraph; the text after the split must not carry its id.
                c.insertBlock(bf, withoutField(typingFormat(c)));
            } else if (ch == QChar(11)) {
                run += QChar(0x2028);
            } else if (ch != QChar(1)) {
                run += ch;
            }
        }
        flush();
    });
}

void TxEngine::setText(const QString& t)
{
    // Emptying the main text is a full reset: pictures, headers, footers and the undo history go
    // as well. In a frame or header, the empty text only replaces that part's contents and can be
    // undone.
    if (m_activeFrame == 0 && m_activeHf == 0 && t.isEmpty()) {
        resetDocument();
        emit changed();
        return;
    }
    m_cur = partCursor(0, -1);
    setSelText(t);
}

void TxEngine::inputPosition(int& page, int& line, int& column) const
{
    QTextDocument* d = activeDocument();
    int pos = m_cur.position();
    QTextBlock b = d->findBlock(pos);
    // These values stand if the caret has no valid paragraph. Page and line count from 1, the
    // column from 0.
    page = 1;
    line = 1;
    column = 0;
    if (!b.isValid())
        return;
    QAbstractTextDocumentLayout* lay = d->documentLayout();
    QRectF br = lay->blockBoundingRect(b);
    QTextLayout* tl = b.layout();
    // The line as laid out, not the paragraph: in a wrapped paragraph the column starts again at 0
    // on each visual line.
    QTextLine ln = tl ? tl->lineForTextPosition(pos - b.position()) : QTextLine();
    if (ln.isValid())
        column = pos - b.position() - ln.textStart();
    double y = br.top() + (ln.isValid() ? ln.y() : 0);
    // At least one pixel, so margins that use up the whole page height cannot lead to a division
    // by zero.
    double pageH = std::max(1.0, twToPx(m_page.height - m_page.top - m_page.bottom));
    // The layout is treated as one tall strip cut into equal pages. At a page height of 1000 and a
    // line top of 2300, the caret is on page 3, whose top is 2000.
    page = int(y / pageH) + 1;
    const double pageTop = (page - 1) * pageH;
    // Lines from the page's top to the caret, the caret's paragraph and those
    // before it. Paragraphs of the main flow stand one below another, so the
    // walk back ends at the first of them that ends above the page; a text frame
    // or floating picture may stand anywhere, so with one every paragraph counts.
    const bool ordered = !hasFloatingFrame(d->rootFrame());
    int n = 0;
    for (QTextBlock it = b; it.isValid(); it = it.previous()) {
        const QRectF r = lay->blockBoundingRect(it);
        if (r.bottom() < pageTop) {
            if (ordered && !r.isNull() && d->frameAt(it.position()) == d->rootFrame())
                break;
            continue;
        }
        QTextLayout* l = it.layout();
        for (int i = 0; l && i < l->lineCount(); ++i) {
            double ly = r.top() + l->lineAt(i).y();
            // Half a pixel of slack absorbs rounding in the layout's coordinates. The caret's own
            // line fails the second test and is added by the n + 1 below.
            if (ly >= pageTop - 0.5 && ly < y - 0.5)
                ++n;
        }
    }
    line = n + 1;
}

// Selects the hit and returns its part-relative start, or returns -1 and leaves the selection
// alone. A negative start means to go on from the current selection.
int TxEngine::find(const QString& what, int start, int options)
{
    if (what.isEmpty())
        return -1;
    QTextDocument::FindFlags fl;
    if (options & FindCase)
        fl |= QTextDocument::FindCaseSensitively;
    bool back = options & FindBackward;
    if (back)
        fl |= QTextDocument::FindBackward;
    QTextCursor from(activeDocument());
    // Searching on from the far side of the selection keeps a repeated call from finding the same
    // hit again.
    if (start < 0)
        from.setPosition(back ? m_cur.selectionStart() : m_cur.selectionEnd());
    else
        from.setPosition(std::clamp(toDoc(start), partStart(), partEnd()));
    QTextCursor hit = activeDocument()->find(what, from, fl);
    // The search covers the whole document in one direction. A first hit beyond the active part's
    // edge means the part itself has none left.
    if (hit.isNull() || hit.selectionStart() < partStart() || hit.selectionEnd() > partEnd())
        return -1;
    m_cur = hit;
    emit selectionMoved();
    return fromDoc(hit.selectionStart());
}

// ------------------------------------------------------- undo, clipboard ----

bool TxEngine::canUndo() const { return activeDocument()->isUndoAvailable(); }
bool TxEngine::canRedo() const { return activeDocument()->isRedoAvailable(); }
// Each document keeps its own undo history, so these answers change when a header or footer is
// activated.
int TxEngine::undoCount() const { return activeDocument()->availableUndoSteps(); }
int TxEngine::redoCount() const { return activeDocument()->availableRedoSteps(); }

void TxEngine::undo()
{
    // Given the cursor, Qt moves it to the place of the undone change, so the caret follows
    // without further work.
    activeDocument()->undo(&m_cur);
    emit selectionMoved();
}

void TxEngine::redo()
{
    activeDocument()->redo(&m_cur);
    emit selectionMoved();
}

// -------------------------------------------------------- character format ----

QTextCharFormat TxEngine::charAtSel() const
{
    if (!m_cur.hasSelection())
        return typingFormat(m_cur);
    QTextCursor c(activeDocument());
    // A cursor reports the character before it, so one step past the start reads the first
    // selected character. That character speaks for a selection of mixed formats.
    c.setPosition(m_cur.selectionStart() + 1);
    return c.charFormat();
}

// With a selection this is an undoable edit. With only a caret the document is unchanged: the
// format is kept in m_cur for what is typed next, and lasts until the cursor is replaced.
void TxEngine::mergeChar(const QTextCharFormat& f)
{
    if (m_cur.hasSelection()) {
        runEdit([&](QTextCursor& c) { c.mergeCharFormat(f); });
    } else {
        // Choosing a format at a bare caret also leaves the field it stands in, since the field
        // marks are taken off the typing format.
        QTextCharFormat cur = withoutField(typingFormat(m_cur));
        cur.merge(f);
        m_cur.setCharFormat(cur);
    }
}

QString TxEngine::fontName() const
{
    QTextCharFormat f = charAtSel();
    QStringList fam = f.fontFamilies().toStringList();
    if (!fam.isEmpty())
        return fam.first();
    return activeDocument()->defaultFont().family();
}

void TxEngine::setFontName(const QString& name)
{
    QTextCharFormat f;
    // The qualified name is needed: inside the class, the plain one finds this method and hides
    // the free function.
    ptext::setFontName(f, name);
    mergeChar(f);
}

double TxEngine::fontSize() const
{
    // A format without a point size reports 0, which selects the document's default.
    double s = charAtSel().fontPointSize();
    return s > 0 ? s : activeDocument()->defaultFont().pointSizeF();
}

void TxEngine::setFontSize(double pt)
{
    if (pt <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(pt);
    mergeChar(f);
}

// Any weight from demi-bold up counts as bold, while setBold only ever writes Bold or Normal.
bool TxEngine::bold() const { return charAtSel().fontWeight() >= QFont::DemiBold; }
void TxEngine::setBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeChar(f);
}
bool TxEngine::italic() const { return charAtSel().fontItalic(); }
void TxEngine::setItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeChar(f);
}
bool TxEngine::underline() const { return charAtSel().fontUnderline(); }
void TxEngine::setUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeChar(f);
}
bool TxEngine::strike() const { return charAtSel().fontStrikeOut(); }
void TxEngine::setStrike(bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeChar(f);
}

int TxEngine::textColor() const
{
    QTextCharFormat f = charAtSel();
    // Text without a colour of its own reports 0, which cannot be told from a colour of value 0.
    // backColor uses -1 for that case.
    return f.hasProperty(QTextFormat::ForegroundBrush) ? colorToWin(f.foreground().color()) : 0;
}
void TxEngine::setTextColor(int c)
{
    QTextCharFormat f;
    f.setForeground(winToColor(c));
    mergeChar(f);
}
int TxEngine::backColor() const
{
    QTextCharFormat f = charAtSel();
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush
        ? colorToWin(f.background().color())
        : -1;
}
// A negative colour takes the background away: from the typing format when there is only a caret,
// otherwise from the selected characters.
void TxEngine::setBackColor(int c)
{
    if (c < 0 && !m_cur.hasSelection()) {
        QTextCharFormat f = withoutField(typingFormat(m_cur));
        f.clearBackground();
        m_cur.setCharFormat(f);
        return;
    }
    if (c < 0) {
        // a merge cannot remove a property: set each character's format without it
        runEdit([&](QTextCursor& cur) {
            int a = cur.selectionStart(), b = cur.selectionEnd();
            // One character at a time, since neighbours may differ in font or field and must keep
            // that. The format of character p is read at p + 1. Setting formats moves no text, so
            // a and b stay valid, and the surrounding edit block makes it one undo step.
            for (int p = a; p < b;) {
                QTextCursor one(activeDocument());
                one.setPosition(p + 1);
                QTextCharFormat f = one.charFormat();
                f.clearBackground();
                one.setPosition(p);
                one.setPosition(p + 1, QTextCursor::KeepAnchor);
                one.setCharFormat(f);
                ++p;
            }
        });
        return;
    }
    QTextCharFormat f;
    f.setBackground(winToColor(c));
    mergeChar(f);
}

// -------------------------------------------------------- paragraph format ----

QTextBlockFormat TxEngine::blockAtSel() const
{
    // The paragraph at the selection's start answers for all selected ones, and what the getters
    // report may not hold for the rest.
    QTextCursor c(activeDocument());
    c.setPosition(m_cur.selectionStart());
    return c.blockFormat();
}

// Changes only the properties present in f, in every paragraph the selection touches. This lets
// setAttr set one value without disturbing the others.
void TxEngine::mergeBlock(const QTextBlockFormat& f)
{
    runEdit([&](QTextCursor& c) { c.mergeBlockFormat(f); });
}

int TxEngine::attr(int member) const
{
    QTextBlockFormat b = blockAtSel();
    switch (member) {
    case TxAttr::Bold:
        return bold() ? 1 : 0;
    case TxAttr::Alignment: {
        Qt::Alignment a = b.alignment();
        // The codes are 0 left, 1 right, 2 centred and 3 justified, the same order as the table in
        // setAttr; the two have to be changed together.
        if (a & Qt::AlignRight)
            return 1;
        if (a & Qt::AlignHCenter)
            return 2;
        if (a & Qt::AlignJustify)
            return 3;
        return 0;
    }
    case TxAttr::IndentLeft:
        // Margins and indents are held in pixels for Qt's layout and given out in twips.
        return twOf(b.leftMargin());
    case TxAttr::IndentFirst:
        return twOf(b.textIndent());
    case TxAttr::IndentRight:
        return twOf(b.rightMargin());
    case TxAttr::SpaceBefore:
        return twOf(b.topMargin());
    case TxAttr::SpaceAfter:
        return twOf(b.bottomMargin());
    case TxAttr::Frame17:
        // This and the four numbered properties below are stored and returned as they are; no Qt
        // format value is derived from them here.
        return b.intProperty(TxProp::Attr17);
    case TxAttr::Frame18:
        return b.intProperty(TxProp::Attr18);
    case TxAttr::Frame19:
        return b.intProperty(TxProp::Attr19);
    case TxAttr::Kept48:
        return b.intProperty(TxProp::Attr48);
    case TxAttr::Kept53:
        return b.intProperty(TxProp::Attr53);
    case TxAttr::ListSetting:
        return listSetting();
    default:
        return 0;
    }
}

void TxEngine::setAttr(int member, int v)
{
    QTextBlockFormat f;
    switch (member) {
    // Bold belongs to characters and the list setting to lists, so both go their own way and
    // return before mergeBlock.
    case TxAttr::Bold:
        setBold(v != 0);
        return;
    case TxAttr::Alignment: {
        static const Qt::Alignment map[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
        // Out-of-range codes are pulled in, so 7 is treated as justified. AlignAbsolute keeps left
        // and right from being swapped in right-to-left paragraphs.
        f.setAlignment(map[std::clamp(v, 0, 3)] | Qt::AlignAbsolute);
        break;
    }
    case TxAttr::IndentLeft:
        f.setLeftMargin(twToPx(v));
        break;
    case TxAttr::IndentFirst:
        f.setTextIndent(twToPx(v));
        break;
    case TxAttr::IndentRight:
        f.setRightMargin(twToPx(v));
        break;
    case TxAttr::SpaceBefore:
        f.setTopMargin(twToPx(v));
        break;
    case TxAttr::SpaceAfter:
        f.setBottomMargin(twToPx(v));
        break;
    case TxAttr::Frame17:
        f.setProperty(TxProp::Attr17, v);
        break;
    case TxAttr::Frame18:
        f.setProperty(TxProp::Attr18, v);
        break;
    case TxAttr::Frame19:
        f.setProperty(TxProp::Attr19, v);
        break;
    case TxAttr::Kept48:
        f.setProperty(TxProp::Attr48, v);
        break;
    case TxAttr::Kept53:
        f.setProperty(TxProp::Attr53, v);
        break;
    case TxAttr::ListSetting:
        setListSetting(v);
        return;
    default:
        return;
    }
    mergeBlock(f);
}

int TxEngine::lineSpacingRule() const { return blockAtSel().intProperty(TxProp::LineRule); }
int TxEngine::lineSpacing() const { return blockAtSel().intProperty(TxProp::LineValue); }

void TxEngine::setLineSpacing(int rule, int value)
{
    QTextBlockFormat f;
    // Rule and value are stored as given because the getters read these, and the line height set
    // below cannot be turned back into them.
    f.setProperty(TxProp::LineRule, rule);
    f.setProperty(TxProp::LineValue, value);
    // A value of zero or less means single spacing. Under rule 1 the value is a percentage, so 150
    // is one and a half lines; under other rules it is twips, used as a minimum height.
    if (value <= 0)
        f.setLineHeight(100, QTextBlockFormat::SingleHeight);
    else if (rule == 1)
        f.setLineHeight(value, QTextBlockFormat::ProportionalHeight);
    else
        f.setLineHeight(twToPx(value), QTextBlockFormat::MinimumHeight);
    mergeBlock(f);
}

// 1 for a paragraph in no list, 3 for a numbered or lettered one, 2 for any other style.
// setListSetting takes the same numbers.
static int listKind(const QTextBlock& b)
{
    QTextList* l = b.textList();
    if (!l)
        return 1;
    QTextListFormat::Style s = l->format().style();
    return (s == QTextListFormat::ListDecimal || s == QTextListFormat::ListLowerAlpha
            || s == QTextListFormat::ListUpperAlpha || s == QTextListFormat::ListLowerRoman
            || s == QTextListFormat::ListUpperRoman)
        ? 3
        : 2;
}

// Returns the kind shared by all selected paragraphs, or 0 when they differ.
int TxEngine::listSetting() const
{
    QTextDocument* d = activeDocument();
    QTextBlock b = d->findBlock(m_cur.selectionStart());
    QTextBlock last = d->findBlock(m_cur.selectionEnd());
    int k = listKind(b);
    // The end is the block after the last one. At the end of the document that block is invalid,
    // and the isValid test stops the loop.
    for (; b.isValid() && b != last.next(); b = b.next())
        if (listKind(b) != k)
            return 0;
    return k;
}

void TxEngine::setListSetting(int setting)
{
    runEdit([&](QTextCursor& c) {
        QTextDocument* d = activeDocument();
        QTextBlock b = d->findBlock(c.selectionStart());
        QTextBlock last = d->findBlock(c.selectionEnd());
        // leaving a list, Qt moves the list's indent onto the paragraph: take it back
        auto leave = [](QTextBlock blk) {
            QTextList* l = blk.textList();
            if (!l)
                return;
            // The list has to be left first: the indent to be cleared is put on the paragraph by
            // this removal.
            l->remove(blk);
            QTextCursor bc(blk);
            QTextBlockFormat bf = bc.blockFormat();
            bf.setIndent(0);
            bc.setBlockFormat(bf);
        };
        // Both 0 and 1 mean no list, so passing back the 0 that listSetting gives for a mixed
        // selection removes the lists.
        if (setting <= 1) {
            for (; b.isValid() && b != last.next(); b = b.next())
                leave(b);
            return;
        }
        QTextListFormat lf;
        lf.setStyle(setting == 3 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        lf.setIndent(1);
        // blocks of another kind of list leave it and start a list of their own
        for (QTextBlock it = b; it.isValid() && it != last.next(); it = it.next())
            if (it.textList() && listKind(it) != setting)
                leave(it);
        // If the first paragraph still has a list here, it is of the wanted kind. Paragraphs
        // without one join it, which continues its numbering; a new list would start again.
        if (QTextList* l = b.textList()) {
            for (QTextBlock it = b.next(); it.isValid() && it != last.next(); it = it.next())
                if (!it.textList())
                    l->add(it);
            return;
        }
        c.createList(lf);
    });
}

// ------------------------------------------------------------ typed fields ----

bool TxEngine::fieldRange(int id, int& from, int& to) const
{
    // Unmarked text reads as field id 0, so 0 must be refused before the walk.
    if (id <= 0)
        return false;
    QTextDocument* d = activeDocument();
    from = -1;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            bool mine = fr.charFormat().intProperty(TxProp::FieldId) == id;
            // One field may be several fragments, for instance when part of it is bold; touching
            // fragments with the same id are joined. Fragments 10 to 12 and 12 to 14 give from 10
            // and to 14, the end being one past the last character.
            if (mine) {
                if (from < 0)
                    from = fr.position();
                to = fr.position() + fr.length();
            } else if (from >= 0) {
                return true;
            }
        }
        // A field does not go on into the next paragraph. Only the first run counts, so a copy of
        // the same id further on is not seen by the methods that use this range.
        if (from >= 0)
            return true;
    }
    return from >= 0;
}

QList<int> TxEngine::fieldIds() const
{
    QList<int> ids;
    QSet<int> seen;
    QTextDocument* d = activeDocument();
    int s = partStart(), e = partEnd();
    for (QTextBlock b = d->findBlock(s); b.isValid() && b.position() <= e; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            int id = it.fragment().charFormat().intProperty(TxProp::FieldId);
            // Lists each id once, in order of first appearance. The comparison with the last id
            // settles the usual case, several fragments of one field, without a set lookup.
            if (id > 0 && (ids.isEmpty() || ids.last() != id) && !seen.contains(id)) {
                seen.insert(id);
                ids << id;
            }
        }
    }
    return ids;
}

// What field(id) gives for every id of fieldIds(), from one walk of the
// document: a page's passes over its fields cost one walk, not one a field.
QList<TxField> TxEngine::fields() const
{
    QList<TxField> out;
    const QList<int> ids = fieldIds();
    if (ids.isEmpty())
        return out;
    // each id's first run of fragments, as fieldRange finds it
    struct Run {
        int from, to;
        QTextCharFormat format;
    };
    QHash<int, Run> runs;
    QTextDocument* d = activeDocument();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        // The id of the run being extended, or 0. It starts anew with each paragraph, and a later
        // run of a known id never opens, which matches what fieldRange finds.
        int open = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat cf = fr.charFormat();
            const int id = cf.intProperty(TxProp::FieldId);
            if (id > 0 && id == open) {
                runs[id].to = fr.position() + fr.length();
                continue;
            }
            open = 0;
            if (id > 0 && !runs.contains(id)) {
                runs.insert(id, {fr.position(), fr.position() + fr.length(), cf});
                open = id;
            }
        }
    }
    // The raw text is built once and then sliced for each field.
    const QString raw = d->toRawText();
    out.reserve(ids.size());
    for (int id : ids) {
        const Run r = runs.value(id);
        TxField f;
        f.id = id;
        // Start and end count characters from 1, both inclusive. Where fromDoc gives 10 and 14 for
        // the run's ends, the field reports 11 to 14. field gives the same numbers.
        f.start = fromDoc(r.from) + 1;
        f.end = fromDoc(r.to);
        f.text = raw.mid(r.from, r.to - r.from);
        for (QChar& ch : f.text)
            ch = mapChar(ch);
        f.data = r.format.stringProperty(TxProp::FieldData);
        f.type = r.format.intProperty(TxProp::FieldType);
        f.editAttr = r.format.intProperty(TxProp::FieldEdit);
        out << f;
    }
    return out;
}

int TxEngine::nextField(int after) const
{
    QList<int> ids = fieldIds();
    // Zero starts the walk. It also ends it: an empty list, an unknown id and the last field all
    // give 0.
    if (after <= 0)
        return ids.value(0);
    int i = ids.indexOf(after);
    return i < 0 ? 0 : ids.value(i + 1);
}

int TxEngine::fieldAt(int pos) const
{
    int p = toDoc(pos);
    if (p < partStart() || p >= partEnd())
        return 0;
    QTextCursor c(activeDocument());
    c.setPosition(p + 1);
    return c.charFormat().intProperty(TxProp::FieldId);
}

int TxEngine::fieldAtInput() const
{
    // Looks at the character before the caret, so a caret right behind a field's last character is
    // still in it, while one right before its first is not.
    int p = fromDoc(m_cur.position());
    return p > 0 ? fieldAt(p - 1) : 0;
}

bool TxEngine::setCurrentField(int id)
{
    int a, b;
    // Id 0 is refused like an unknown one, so the current field cannot be cleared this way.
    if (!fieldRange(id, a, b))
        return false;
    m_curField = id;
    return true;
}

TxField TxEngine::field(int id) const
{
    TxField f;
    int a, b;
    if (!fieldRange(id, a, b))
        return f;
    QTextCursor c(activeDocument());
    // One past the start, to read the first character's format. Data, type and edit attribute come
    // from there, even if the run has several fragments.
    c.setPosition(a + 1);
    QTextCharFormat cf = c.charFormat();
    f.id = id;
    f.start = fromDoc(a) + 1;
    f.end = fromDoc(b);
    QString raw = activeDocument()->toRawText().mid(a, b - a);
    for (QChar& ch : raw)
        ch = mapChar(ch);
    f.text = raw;
    f.data = cf.stringProperty(TxProp::FieldData);
    f.type = cf.intProperty(TxProp::FieldType);
    f.editAttr = cf.intProperty(TxProp::FieldEdit);
    return f;
}

int TxEngine::insertField(const QString& text)
{
    // A field exists only as properties on its characters, so without text there would be nothing
    // to carry it.
    if (text.isEmpty())
        return 0;
    int id = newId();
    runEdit([&](QTextCursor& c) {
        c.removeSelectedText();
        // Without the marks of a surrounding field, so the new field starts clean and the text
        // typed after it belongs to neither.
        QTextCharFormat base = withoutField(typingFormat(c));
        QTextCharFormat f = base;
        f.setProperty(TxProp::FieldId, id);
        f.setProperty(TxProp::FieldData, QString());
        f.setProperty(TxProp::FieldType, 0);
        f.setProperty(TxProp::FieldEdit, 0);
        QString t = text;
        // Line breaks are kept as Qt's line separator. Paragraph breaks are dropped, because a
        // field split over two paragraphs would only be found up to the first end.
        t.replace(QChar(11), QChar(0x2028)).remove(QChar(10)).remove(QChar(13));
        c.insertText(t, f);
        // The caret now stands behind the field's last character and would take over its format;
        // this sets the body look for what is typed next.
        c.setCharFormat(base);
    });
    m_curField = id;
    return id;
}

static void mergeRange(QTextDocument* d, int a, int b, const QTextCharFormat& f)
{
    QTextCursor c(d);
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    c.mergeCharFormat(f);
}

bool TxEngine::setFieldText(int id, const QString& text)
{
    int a, b;
    if (!fieldRange(id, a, b))
        return false;
    QTextCursor c(activeDocument());
    c.setPosition(a + 1);
    // The first character's format is applied to the whole new text, so a field of mixed looks
    // becomes uniform. Its id, data and type are carried over in the same format.
    QTextCharFormat f = c.charFormat();
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    QString t = text;
    t.replace(QChar(11), QChar(0x2028)).remove(QChar(10)).remove(QChar(13));
    c.beginEditBlock();
    c.removeSelectedText();
    if (t.isEmpty())
        t = QString(); // an emptied field disappears with its text
    c.insertText(t, f);
    c.endEditBlock();
    return true;
}

bool TxEngine::setFieldData(int id, const QString& data)
{
    int a, b;
    if (!fieldRange(id, a, b))
        return false;
    QTextCharFormat f;
    f.setProperty(TxProp::FieldData, data);
    // Merged over the whole run, so all fragments carry the same data while each keeps its own
    // look.
    mergeRange(activeDocument(), a, b, f);
    return true;
}

bool TxEngine::setFieldType(int id, int type)
{
    int a, b;
    if (!fieldRange(id, a, b))
        return false;
    QTextCharFormat f;
    f.setProperty(TxProp::FieldType, type);
    mergeRange(activeDocument(), a, b, f);
    return true;
}

bool TxEngine::setFieldEditAttr(int id, int v)
{
    int a, b;
    if (!fieldRange(id, a, b))
        return false;
    QTextCharFormat f;
    f.setProperty(TxProp::FieldEdit, v);
    mergeRange(activeDocument(), a, b, f);
    return true;
}

bool TxEngine::removeField(int id, bool withText)
{
    int a, b;
    if (!fieldRange(id, a, b))
        return false;
    QTextCursor c(activeDocument());
    c.beginEditBlock();
    if (withText) {
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    } else {
        // The text stays and loses only its marks. Each character's format is rewritten by itself,
        // because a merge cannot take properties away and the looks may differ.
        for (int p = a; p < b; ++p) {
            QTextCursor one(activeDocument());
            one.setPosition(p + 1);
            QTextCharFormat f = withoutField(one.charFormat());
            one.setPosition(p);
            one.setPosition(p + 1, QTextCursor::KeepAnchor);
            one.setCharFormat(f);
        }
    }
    c.endEditBlock();
    if (m_curField == id)
        m_curField = 0;
    return true;
}

// Each field's first run of text, as fieldRange finds it, all found in one
// walk and removed from the last, so that no removal moves another's place.
void TxEngine::removeFieldsWithText(const QList<int>& ids)
{
    QSet<int> left(ids.cbegin(), ids.cend());
    QList<std::pair<int, int>> runs; // document positions, in document order
    QTextDocument* d = activeDocument();
    for (QTextBlock b = d->begin(); b.isValid() && !left.isEmpty(); b = b.next()) {
        int open = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int id = fr.charFormat().intProperty(TxProp::FieldId);
            if (id > 0 && id == open) {
                runs.last().second = fr.position() + fr.length();
                continue;
            }
            // remove succeeds only the first time an id is met, so later runs carrying the same id
            // stay in the text.
            open = left.remove(id) ? id : 0;
            if (open)
                runs.append({fr.position(), fr.position() + fr.length()});
        }
    }
    QTextCursor c(d);
    c.beginEditBlock();
    // With runs 5 to 8 and 12 to 15, removing the second first leaves 5 to 8 valid. The other way
    // round it would have moved to 9 to 12.
    for (auto r = runs.crbegin(); r != runs.crend(); ++r) {
        c.setPosition(r->first);
        c.setPosition(r->second, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
    if (ids.contains(m_curField))
        m_curField = 0;
}

// Twips from the origin of the active document's layout. A missing field gives a null point, the
// same value as a field at the very origin.
QPoint TxEngine::fieldPosition(int id) const
{
    int a, b;
    if (!fieldRange(id, a, b))
        return {};
    QTextDocument* d = activeDocument();
    QTextBlock blk = d->findBlock(a);
    QRectF br = d->documentLayout()->blockBoundingRect(blk);
    QTextLayout* lay = blk.layout();
    QTextLine line = lay ? lay->lineForTextPosition(a - blk.position()) : QTextLine();
    // Without a laid-out line, the paragraph's top left corner has to do.
    if (!line.isValid())
        return QPoint(int(pxToTw(br.left())), int(pxToTw(br.top())));
    return QPoint(int(std::lround(pxToTw(br.left() + line.cursorToX(a - blk.position())))),
                  int(std::lround(pxToTw(br.top() + line.y()))));
}

// ------------------------------------------------------------- pictures ----

// Pictures with the same bytes share one decoded image: a package that
// refers to one picture many times holds its pixels once.
// A picture whose bytes an earlier one holds shares its decoded image. The
// reader hands every reference of one media part the same buffer, so the
// buffer finds it at once; other bytes are hashed once, as a paste's are.
QImage TxEngine::imageSharedWith(int id, const QByteArray& bytes) const
{
    // An index entry is only a hint: hashes can collide, so the bytes must be confirmed equal. The
    // checks run from cheap to costly, with size first, then the same buffer, then the full
    // comparison.
    const auto sameAs = [&](int other) {
        const auto it = m_images.constFind(other);
        return other != id && it != m_images.cend() && it->size() == bytes.size()
            && (it->constData() == bytes.constData() || *it == bytes);
    };
    int other = m_imageByBuffer.value(bytes.constData());
    if (!sameAs(other))
        other = m_imageByContent.value(qHash(bytes));
    if (!sameAs(other))
        return {};
    // May be null even for a matching picture; registerImage then decodes the bytes itself.
    return m_doc->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(other))).value<QImage>();
}

void TxEngine::forgetSharedImages()
{
    m_imageByBuffer.clear();
    m_imageByContent.clear();
}

void TxEngine::registerImage(int id, const QByteArray& bytes)
{
    // Must come before the tables are updated. Afterwards the buffer's entry would name this very
    // id, which sameAs refuses, and the picture would be decoded again.
    QImage img = imageSharedWith(id, bytes);
    m_images.insert(id, bytes);
    touch();
    if (img.isNull())
        img = TxImage::decode(bytes);
    // A buffer already known has its contents indexed, so the hash is worked out only for new
    // ones.
    if (!m_imageByBuffer.contains(bytes.constData()))
        m_imageByContent.insert(qHash(bytes), id);
    m_imageByBuffer.insert(bytes.constData(), id);
    m_doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(id)), img);
    // Each document resolves pic: names from its own resources, so the headers and footers need
    // the image too. Those added later receive it in setHeaderFooterDoc.
    for (QTextDocument* d : std::as_const(m_hf))
        d->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(id)), img);
    noteId(id);
}

// Common path of the three picture inserts. Returns the new id, or 0 with m_error set when the
// bytes give no size. Id, position mode, size and format are filled in here; other settings come
// from base.
int TxEngine::insertImageAt(const QByteArray& bytes, int pos, int scaleX, int scaleY, bool anchored,
                            const TxPicture* base)
{
    QSize px = TxImage::pixelSize(bytes);
    if (px.isEmpty()) {
        m_error = tr("画像を読み込めません");
        return 0;
    }
    int id = newId();
    // Registered before the edit, so the image is already there when the document lays out the new
    // character.
    registerImage(id, bytes);
    TxPicture p = base ? *base : TxPicture();
    p.id = id;
    p.positionMode = anchored ? 1 : 0;
    // 15 twips to a pixel, as at 96 dots per inch. A picture 200 pixels wide at 50 percent becomes
    // 200 * 15 * 50 / 100 = 1500 twips.
    p.widthTw = int(std::lround(px.width() * 15.0 * scaleX / 100.0));
    p.heightTw = int(std::lround(px.height() * 15.0 * scaleY / 100.0));
    p.imageFormat = TxImage::formatOf(bytes);
    QTextImageFormat f = TxImage::toFormat(p);
    runEdit([&](QTextCursor& c) {
        // A given position leaves the selected text alone; a negative one replaces the selection.
        // The cursor may be exchanged inside the edit block because the block belongs to the
        // document, and partCursor stays in the active one.
        if (pos >= 0)
            c = partCursor(pos, 0);
        c.removeSelectedText();
        // a picture placed inside a typed field becomes part of it
        int before = fieldAt(fromDoc(c.position()) - 1), after = fieldAt(fromDoc(c.position()));
        // Both neighbours must carry the same id. At the edge of a field, or between two fields,
        // the picture stays outside.
        if (before && before == after) {
            QTextCursor in(activeDocument());
            in.setPosition(c.position());
            QTextCharFormat cf = in.charFormat();
            for (int prop : kFieldProps)
                f.setProperty(prop, cf.property(prop));
        }
        // Read before the insertion, after which the caret would report the picture's own format.
        QTextCharFormat text = typingFormat(c);
        c.insertImage(f);
        c.setCharFormat(text); // what is typed next is text again
    });
    m_curObject = id;
    emit objectCreated(id);
    return id;
}

int TxEngine::insertPicture(const QString& path, int pos, int scaleX, int scaleY)
{
    QByteArray bytes = TxImage::readFile(path, &m_error);
    if (bytes.isEmpty())
        return 0;
    TxPicture base;
    base.fileName = path;
    return insertImageAt(bytes, pos, scaleX, scaleY, false, &base);
}

int TxEngine::insertPictureData(const QByteArray& bytes, int pos, int scaleX, int scaleY)
{
    return insertImageAt(bytes, pos, scaleX, scaleY, false, nullptr);
}

int TxEngine::insertAnchoredPicture(const QString& path, int pos, int align, int, int, int scaleX, int scaleY, int flow,
                                    int gapL, int gapT, int gapR, int gapB)
{
    QByteArray bytes = TxImage::readFile(path, &m_error);
    if (bytes.isEmpty())
        return 0;
    TxPicture base;
    base.fileName = path;
    // The settings travel in base; insertImageAt copies it and then sets the anchored position
    // mode.
    base.align = align;
    base.textFlow = flow;
    base.gapL = gapL;
    base.gapT = gapT;
    base.gapR = gapR;
    base.gapB = gapB;
    return insertImageAt(bytes, pos, scaleX, scaleY, true, &base);
}

// Finds a picture in the active document and returns a cursor selecting just its one character, or
// a null cursor. Callers can then read, reformat or remove the picture directly.
QTextCursor TxEngine::objectCursor(int id) const
{
    QTextDocument* d = activeDocument();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            if (fr.charFormat().isImageFormat()) {
                int n = fr.length();
                // A fragment may hold more than one character, so each is selected and tested by
                // itself.
                for (int i = 0; i < n; ++i) {
                    QTextCursor c(d);
                    c.setPosition(fr.position() + i);
                    c.setPosition(fr.position() + i + 1, QTextCursor::KeepAnchor);
                    if (c.charFormat().intProperty(TxProp::PicId) == id)
                        return c;
                }
            }
        }
    return QTextCursor();
}

TxPicture TxEngine::picture(int id) const
{
    QTextCursor c = objectCursor(id);
    if (c.isNull())
        return TxPicture();
    TxPicture p = TxImage::fromFormat(c.charFormat().toImageFormat());
    // Pixel size and image format are read from the stored bytes, not from the character's format.
    QSize px = TxImage::pixelSize(m_images.value(id));
    p.pixelWidth = px.width();
    p.pixelHeight = px.height();
    p.imageFormat = TxImage::formatOf(m_images.value(id));
    return p;
}

bool TxEngine::setPicture(int id, const TxPicture& s)
{
    QTextCursor c = objectCursor(id);
    if (c.isNull())
        return false;
    TxPicture p = s;
    // The id is forced, so settings copied from another picture cannot change which picture this
    // is.
    p.id = id;
    c.setCharFormat(TxImage::toFormat(p));
    return true;
}

void TxEngine::editPictures(const std::function<bool(TxPicture&)>& change)
{
    QList<int> at; // the pictures' places, found first: a change splits fragments
    QTextDocument* d = activeDocument();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fr.charFormat().isImageFormat())
                for (int i = 0; i < fr.length(); ++i)
                    at << fr.position() + i;
        }
    // one edit for all: those that follow the document hear of it once
    QTextCursor c(d);
    c.beginEditBlock();
    for (const int pos : std::as_const(at)) {
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = c.charFormat();
        TxPicture p = TxImage::fromFormat(f.toImageFormat());
        // The callback decides by its return value whether the picture is written back.
        // Reformatting does not change the text's length, so the places gathered above stay valid
        // throughout.
        if (f.intProperty(TxProp::PicId) > 0 && change(p))
            c.setCharFormat(TxImage::toFormat(p));
    }
    c.endEditBlock();
}

QList<int> TxEngine::pictureIds() const
{
    QList<int> ids;
    QTextDocument* d = activeDocument();
    // Limited to the active part, in document order. From the main text, pictures inside text
    // frames are listed as well, since the range covers the whole document.
    int s = partStart(), e = partEnd();
    for (QTextBlock b = d->findBlock(s); b.isValid() && b.position() <= e; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fr = it.fragment();
            if (!fr.charFormat().isImageFormat())
                continue;
            for (const QTextImageFormat& im : fragmentImages(b, fr))
                if (int id = im.intProperty(TxProp::PicId); id > 0)
                    ids << id;
        }
    return ids;
}

int TxEngine::nextObject(int kind, int after) const
{
    // Kind 32 walks the text frames, any other kind the pictures. As in nextField, 0 both starts
    // and ends the walk.
    QList<int> ids = kind == 32 ? frameIds() : pictureIds();
    if (after <= 0)
        return ids.value(0);
    int i = ids.indexOf(after);
    return i < 0 ? 0 : ids.value(i + 1);
}

int TxEngine::objectKind(int id) const
{
    if (id <= 0)
        return 0;
    // Frames are tested first, so if a frame and a picture had the same id, the frame would win
    // here and in deleteObject.
    if (frameById(id))
        return 32;
    if (!objectCursor(id).isNull())
        return 2;
    return 0;
}

bool TxEngine::setCurrentObject(int id)
{
    if (id != 0 && objectKind(id) == 0)
        return false;
    m_curObject = id;
    return true;
}

bool TxEngine::deleteObject(int id)
{
    if (QTextFrame* f = frameById(id)) {
        QTextCursor c(m_doc);
        // The frame is left first, so that the active part and m_cur do not refer to something
        // about to be removed.
        if (m_activeFrame == id)
            activateFrame(0);
        // One position further out on each side takes in the marks that open and close the frame.
        // With contents from 6 to 10, the selection is 5 to 11; selecting only the contents would
        // empty the frame but leave it standing.
        c.setPosition(f->firstPosition() - 1);
        c.setPosition(f->lastPosition() + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    } else {
        QTextCursor c = objectCursor(id);
        if (c.isNull())
            return false;
        c.removeSelectedText();
    }
    if (m_curObject == id)
        m_curObject = 0;
    return true;
}

int TxEngine::objectMember(int id, int member) const
{
    if (QTextFrame* f = frameById(id)) {
        // Member 60 is the position mode, which for a frame is always 1; member 61 is the text
        // flow.
        return member == 60 ? 1 : member == 61 ? f->frameFormat().intProperty(TxProp::FrameFlow) : 0;
    }
    TxPicture p = picture(id);
    return member == 60 ? p.positionMode : member == 61 ? p.textFlow : 0;
}

bool TxEngine::setObjectMember(int id, int member, int value)
{
    if (frameById(id)) {
        // Setting a frame's position mode reports success and changes nothing; members other than
        // 60 and 61 fail.
        if (member != 61)
            return member == 60;
        // The whole frame is read, changed and written back, because setFrame replaces the full
        // format.
        TxFrame fr = frame(id);
        fr.textFlow = value;
        return setFrame(id, fr);
    }
    TxPicture p = picture(id);
    if (p.id == 0)
        return false;
    if (member == 60)
        p.positionMode = value;
    else if (member == 61)
        p.textFlow = value;
    else
        return false;
    return setPicture(id, p);
}

// ------------------------------------------------------------ text frames ----

QTextFrameFormat TxEngine::frameFormatFor(const TxFrame& s)
{
    // The format carries two sets of values: those Qt lays the frame out by, and the originals in
    // TxProp, which frame reads back. The first set alone would not do, since rounding and the
    // single margin lose information.
    QTextFrameFormat ff;
    ff.setWidth(QTextLength(QTextLength::FixedLength, twToPx(s.widthTw)));
    ff.setHeight(QTextLength(QTextLength::FixedLength, twToPx(s.heightTw)));
    ff.setBorder(0.5);
    ff.setPadding(3);
    // The frame floats only with flow 2 or 3 and align 1 or 2. Any other combination stays in the
    // text flow.
    bool wrap = s.textFlow == 2 || s.textFlow == 3;
    ff.setPosition(!wrap              ? QTextFrameFormat::InFlow
                       : s.align == 2 ? QTextFrameFormat::FloatRight
                       : s.align == 1 ? QTextFrameFormat::FloatLeft
                                      : QTextFrameFormat::InFlow);
    // One margin serves all four sides, and the largest gap wins: gaps of 100, 50, 200 and 0 give
    // 200 twips all round.
    ff.setMargin(twToPx(std::max({s.gapL, s.gapT, s.gapR, s.gapB})));
    if (s.background >= 0)
        ff.setBackground(winToColor(s.background));
    ff.setProperty(TxProp::FrameId, s.id);
    ff.setProperty(TxProp::FrameFlow, s.textFlow);
    ff.setProperty(TxProp::FrameAlign, s.align);
    ff.setProperty(TxProp::FrameGapL, s.gapL);
    ff.setProperty(TxProp::FrameGapT, s.gapT);
    ff.setProperty(TxProp::FrameGapR, s.gapR);
    ff.setProperty(TxProp::FrameGapB, s.gapB);
    ff.setProperty(TxProp::FrameWidthTw, s.widthTw);
    ff.setProperty(TxProp::FrameHeightTw, s.heightTw);
    ff.setProperty(TxProp::FrameOffX, s.offX);
    ff.setProperty(TxProp::FrameOffY, s.offY);
    return ff;
}

int TxEngine::insertFrame(int pos, int align, int offX, int offY, int width, int height, int flow, int gapL, int gapT,
                          int gapR, int gapB)
{
    if (m_activeHf || m_activeFrame > 0)
        return 0; // frames live in the main text only
    TxFrame s;
    s.id = newId();
    s.align = align;
    s.offX = offX;
    s.offY = offY;
    s.widthTw = width;
    s.heightTw = height;
    s.textFlow = flow;
    s.gapL = gapL;
    s.gapT = gapT;
    s.gapR = gapR;
    s.gapB = gapB;
    QTextFrame* made = nullptr;
    runEdit([&](QTextCursor& c) {
        if (pos >= 0)
            c = partCursor(pos, 0);
        c.removeSelectedText();
        made = c.insertFrame(frameFormatFor(s));
        // The caret goes behind the frame, so typing goes on in the main text. The frame becomes
        // the current object but is not activated.
        c.setPosition(made->lastPosition() + 1);
    });
    m_curObject = s.id;
    return made ? s.id : 0;
}

TxFrame TxEngine::frame(int id) const
{
    TxFrame s;
    QTextFrame* f = frameById(id);
    if (!f)
        return TxFrame{0};
    QTextFrameFormat ff = f->frameFormat();
    s.id = id;
    s.widthTw = ff.intProperty(TxProp::FrameWidthTw);
    s.heightTw = ff.intProperty(TxProp::FrameHeightTw);
    s.align = ff.intProperty(TxProp::FrameAlign);
    s.textFlow = ff.intProperty(TxProp::FrameFlow);
    s.offX = ff.intProperty(TxProp::FrameOffX);
    s.offY = ff.intProperty(TxProp::FrameOffY);
    s.gapL = ff.intProperty(TxProp::FrameGapL);
    s.gapT = ff.intProperty(TxProp::FrameGapT);
    s.gapR = ff.intProperty(TxProp::FrameGapR);
    s.gapB = ff.intProperty(TxProp::FrameGapB);
    // -1 stands for no background, which frameFormatFor skips, so a frame read and written back
    // does not gain one.
    s.background = ff.hasProperty(QTextFormat::BackgroundBrush) ? colorToWin(ff.background().color()) : -1;
    return s;
}

bool TxEngine::setFrame(int id, const TxFrame& s)
{
    QTextFrame* f = frameById(id);
    if (!f)
        return false;
    TxFrame t = s;
    t.id = id;
    // Replaces the frame's format as a whole. A caller who wants to change one value should start
    // from what frame returns.
    f->setFrameFormat(frameFormatFor(t));
    return true;
}

// Always from the main document, whichever part is active. Frames without an id are passed over,
// as no other method could address them.
QList<int> TxEngine::frameIds() const
{
    QList<QTextFrame*> all;
    collectFrames(m_doc->rootFrame(), all);
    QList<int> ids;
    for (QTextFrame* f : all)
        if (!qobject_cast<QTextTable*>(f))
            if (int id = f->frameFormat().intProperty(TxProp::FrameId))
                ids << id;
    return ids;
}

// ----------------------------------------------------- headers, footers ----

int TxEngine::headerFooterKinds() const
{
    // The keys setHeaderFooterKinds uses are single bits, so combining them gives a set in the
    // form that method accepts.
    int bits = 0;
    for (auto it = m_hf.begin(); it != m_hf.end(); ++it)
        bits |= it.key();
    return bits;
}

// Puts a document in place for one kind, or removes it when d is null. The engine owns d from here
// on and disposes of it when it is replaced.
void TxEngine::setHeaderFooterDoc(int kind, QTextDocument* d)
{
    touch();
    if (QTextDocument* old = m_hf.take(kind)) {
        // An active header is left before its document goes, which moves m_cur back into the main
        // text.
        if (m_activeHf == kind)
            activateHeaderFooter(0);
        dispose(old);
    }
    if (!d)
        return;
    // Ownership is kept through m_hf instead of a QObject parent, which is why the destructor and
    // dropHeaderFooters delete these documents explicitly.
    d->setParent(nullptr);
    // Hands over the pictures registered so far under the same names. Later ones come through
    // registerImage.
    for (auto it = m_images.begin(); it != m_images.end(); ++it)
        d->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(it.key())),
                       m_doc->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(it.key()))));
    connect(d, &QTextDocument::contentsChanged, this, [this] {
        touch();
        emit changed();
    });
    m_hf.insert(kind, d);
}

void TxEngine::setHeaderFooterKinds(int bits)
{
    // One bit for each kind. A kind that is wanted and already there keeps its document and
    // contents; only the differences are made or removed.
    for (int k : {1, 2, 4, 8}) {
        bool want = bits & k;
        if (want && !m_hf.contains(k)) {
            auto* d = new TxDocument();
            setupDocument(d);
            setHeaderFooterDoc(k, d);
        } else if (!want && m_hf.contains(k)) {
            setHeaderFooterDoc(k, nullptr);
        }
    }
    // Adding or removing a document raises no contents signal, so the page results are dropped
    // here by hand, ahead of the single changed signal.
    m_pageCountCache = -1;
    m_paged.reset();
    emit changed();
}

// ------------------------------------------------------------- display ----

void TxEngine::setViewMode(int m)
{
    // The display settings from here on are not part of the document: they emit displayChanged
    // only and leave contents and undo history alone.
    m_viewMode = m;
    emit displayChanged();
}
void TxEngine::setZoom(int percent)
{
    // Kept between 10 and 400 percent, so 5 becomes 10 and 900 becomes 400.
    m_zoom = std::clamp(percent, 10, 400);
    emit displayChanged();
}
void TxEngine::setEditMode(int m)
{
    m_editMode = m;
    emit displayChanged();
}
void TxEngine::setControlChars(bool on)
{
    m_controlChars = on;
    emit displayChanged();
}
void TxEngine::setGridLines(bool on)
{
    m_gridLines = on;
    emit displayChanged();
}

void TxEngine::setPage(const TxPage& p)
{
    m_page = p;
    touch();
    // Page size and margins decide where pages end, so the results worked out for the old page are
    // dropped before views are told. inputPosition reads m_page directly and needs no reset.
    m_pageCountCache = -1;
    m_paged.reset();
    emit displayChanged();
}

} // namespace ptext
