#include "platform/text/TxView.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPaintEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace ptext {

TxView::TxView(TxEngine* engine, QWidget* parent) : QTextEdit(parent), m_engine(engine)
{
    setMouseTracking(true);
    setAcceptRichText(true);
    attach();
    connect(engine, &TxEngine::documentReplaced, this, &TxView::attach);
    connect(engine, &TxEngine::displayChanged, this, &TxView::applyDisplay);
    connect(engine, &TxEngine::selectionMoved, this, &TxView::pushCursor);
    connect(engine, &TxEngine::headerFooterActivated, this, &TxView::attach);
    connect(engine, &TxEngine::frameDeactivated, this, &TxView::attach);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TxView::pullCursor);
    connect(this, &QTextEdit::selectionChanged, this, &TxView::pullCursor);
    // The edit control sets the bars' ranges at 100 %; at another zoom they are
    // corrected at once, before the bars decide whether to show.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { takeRange(Qt::Vertical, max); });
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { takeRange(Qt::Horizontal, max); });
    takeVisibilityRequests();
}

// The edit control scrolls the caret into view in positions at 100 %, while
// the bars count zoomed pixels: its requests come here instead.
void TxView::takeVisibilityRequests()
{
    for (QObject* o : children()) {
        if (o->metaObject()->indexOfSignal("visibilityRequest(QRectF)") < 0)
            continue;
        disconnect(o, SIGNAL(visibilityRequest(QRectF)), this, nullptr);
        connect(o, SIGNAL(visibilityRequest(QRectF)), this, SLOT(showArea(QRectF)));
    }
}

// area is in the document at 100 %. At 100 % the edit control's own scrolling
// serves; at another zoom the bars move the least that shows the area.
void TxView::showArea(const QRectF& area)
{
    if (scale() == 1.0 && QMetaObject::invokeMethod(this, "_q_ensureVisible", Q_ARG(QRectF, area)))
        return;
    // the area is laid out, though the layout may not have reported that size yet
    const auto size = m_laidOut.find(document()->documentLayout());
    if (size != m_laidOut.end() && size->width() >= 0 && size->height() < area.bottom()) {
        size->setHeight(area.bottom());
        fitRanges();
    }
    const double z = scale();
    scrollToShow(horizontalScrollBar(), area.left() * z, area.right() * z, viewport()->width());
    scrollToShow(verticalScrollBar(), area.top() * z, area.bottom() * z, viewport()->height());
}

void TxView::scrollToShow(QScrollBar* bar, double from, double to, int visible)
{
    if (from < bar->value())
        bar->setValue(int(from));
    else if (to > bar->value() + visible)
        bar->setValue(int(std::ceil(to)) - visible);
}

void TxView::attach()
{
    QTextDocument* d = m_engine->activeDocument();
    if (d != m_shown) {
        follow(d->documentLayout());
        m_syncing = true;
        setDocument(d);
        m_shown = d;
        m_syncing = false;
    }
    pushCursor();
    applyDisplay();
}

void TxView::applyDisplay()
{
    setReadOnly(m_engine->editMode() != 0);
    setTextInteractionFlags(m_engine->editMode() != 0 ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                      : Qt::TextEditorInteraction);
    fitWidth();
    QTextOption opt = document()->defaultTextOption();
    QTextOption::Flags fl = opt.flags();
    // Blanks and tabs get their marks from paintBlankMarks: shown by the layout,
    // they split every line at each blank and a long page lays out far slower.
    fl.setFlag(QTextOption::ShowTabsAndSpaces, false);
    fl.setFlag(QTextOption::ShowLineAndParagraphSeparators, m_engine->controlChars());
    opt.setFlags(fl);
    document()->setDefaultTextOption(opt);
    fitRanges();
    viewport()->update();
}

// The text wraps at the page's text width in page view, else at the window's
// width; both measured at 100 %, the painting scales them by the zoom. The
// window's width always leaves room for the vertical bar, so that showing or
// hiding it never re-wraps the text (which could show or hide it again).
void TxView::fitWidth()
{
    TxPage pg = m_engine->page();
    if (m_engine->viewMode() != 2 && scale() == 1.0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const int width = m_engine->viewMode() == 2 ? int(twToPx(pg.width - pg.left - pg.right))
                                                : int((contentsRect().width() - bar) / scale()) - 2;
    const int wrap = std::max(50, width);
    if (lineWrapMode() != QTextEdit::FixedPixelWidth || lineWrapColumnOrWidth() != wrap) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(wrap);
    }
}

// At a zoom other than 100 % the bars count in zoomed pixels of the document.
void TxView::fitRanges()
{
    if (scale() == 1.0 || m_fittingRanges)
        return;
    m_fittingRanges = true;
    const QSizeF doc = laidOutSize();
    verticalScrollBar()->setRange(0, std::max(0, int(doc.height() * scale()) - viewport()->height()));
    horizontalScrollBar()->setRange(0, std::max(0, int(doc.width() * scale()) - viewport()->width()));
    m_fittingRanges = false;
}

// The edit control's range comes from the size laid out so far and an estimate
// of the rest, as at 100 %; a range of 0 says only that the document fits.
void TxView::takeRange(Qt::Orientation o, int max)
{
    if (m_fittingRanges || scale() == 1.0)
        return;
    if (max > 0) {
        QSizeF& size = laidOutSize();
        if (o == Qt::Vertical)
            size.setHeight(max + viewport()->height());
        else
            size.setWidth(max + viewport()->width());
    }
    fitRanges();
}

// A long document is laid out bit by bit, and its layout reports each new size;
// asking it for the size would lay the whole document out at once.
void TxView::follow(QAbstractTextDocumentLayout* lay)
{
    if (m_laidOut.contains(lay))
        return;
    m_laidOut.insert(lay, QSizeF(-1, -1));
    connect(lay, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this, lay](const QSizeF& size) {
        m_laidOut[lay] = size;
        if (lay == document()->documentLayout())
            fitRanges();
    });
    connect(lay, &QObject::destroyed, this, [this, lay] { m_laidOut.remove(lay); });
}

// The shown document's size as far as known; a layout that has not reported
// yet is asked.
QSizeF& TxView::laidOutSize()
{
    QAbstractTextDocumentLayout* lay = document()->documentLayout();
    QSizeF& size = m_laidOut[lay];
    if (size.width() < 0)
        size = lay->documentSize();
    return size;
}

void TxView::resizeEvent(QResizeEvent* e)
{
    QTextEdit::resizeEvent(e);
    if (scale() != 1.0)
        fitWidth();
    fitRanges();
}

QPoint TxView::unzoom(const QPoint& p) const
{
    int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    return QPoint(int((p.x() + sx) / scale()) - sx, int((p.y() + sy) / scale()) - sy);
}

// At a zoom other than 100 % the document is painted scaled; the scroll bars
// keep counting in zoomed pixels.
void TxView::paintEvent(QPaintEvent* e)
{
    const double z = scale();
    const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    const QRectF clip((e->rect().left() + sx) / z, (e->rect().top() + sy) / z, e->rect().width() / z + 1,
                      e->rect().height() / z + 1);
    if (z == 1.0) {
        QTextEdit::paintEvent(e);
        if (m_engine->controlChars()) {
            QPainter p(viewport());
            p.translate(-sx, -sy);
            paintBlankMarks(p, clip);
        }
        return;
    }
    QPainter p(viewport());
    p.translate(-sx, -sy);
    p.scale(z, z);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette = palette();
    if (hasFocus() && !isReadOnly())
        ctx.cursorPosition = textCursor().position();
    if (textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = textCursor();
        sel.format.setBackground(palette().highlight());
        sel.format.setForeground(palette().highlightedText());
        ctx.selections.append(sel);
    }
    p.setClipRect(clip);
    document()->documentLayout()->draw(&p, ctx);
    if (m_engine->controlChars())
        paintBlankMarks(p, clip);
}

namespace {
// The mark a blank, a no-break space or a tab shows as; none for other characters.
QChar blankMark(QChar c)
{
    switch (c.unicode()) {
    case ' ':
        return QChar(0x00B7);
    case 0x00A0:
        return QChar(0x00B0);
    case '\t':
        return QChar(0x2192);
    default:
        return QChar();
    }
}
} // namespace

// The marks of the blanks and tabs in the paragraphs that meet clip (document
// coordinates at 100 %), in each character's own font and colour.
void TxView::paintBlankMarks(QPainter& p, const QRectF& clip) const
{
    QAbstractTextDocumentLayout* lay = document()->documentLayout();
    QTextBlock b = document()->findBlock(std::max(0, lay->hitTest(clip.topLeft(), Qt::FuzzyHit)));
    // a paragraph before the hit may still reach into the area (a cell or frame beside it)
    for (int back = 0; back < 50 && b.previous().isValid(); ++back) {
        if (lay->blockBoundingRect(b.previous()).bottom() < clip.top())
            break;
        b = b.previous();
    }
    for (; b.isValid(); b = b.next()) {
        const QRectF r = lay->blockBoundingRect(b);
        if (r.top() > clip.bottom())
            break;
        if (r.intersects(clip))
            paintBlockMarks(p, b, r.topLeft());
    }
}

void TxView::paintBlockMarks(QPainter& p, const QTextBlock& b, const QPointF& at) const
{
    const QTextLayout* tl = b.layout();
    if (!tl)
        return;
    const QTextCursor sel = textCursor();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        const QString t = fr.text();
        const QTextCharFormat f = fr.charFormat();
        for (int i = 0; i < t.size(); ++i) {
            const QChar mark = blankMark(t.at(i));
            if (mark.isNull())
                continue;
            const int pos = fr.position() - b.position() + i;
            const QTextLine line = tl->lineForTextPosition(pos);
            if (!line.isValid())
                continue;
            const double x0 = line.cursorToX(pos), x1 = line.cursorToX(pos + 1);
            p.setFont(f.font());
            const int docPos = b.position() + pos;
            const bool selected = docPos >= sel.selectionStart() && docPos < sel.selectionEnd();
            p.setPen(selected                                          ? palette().color(QPalette::HighlightedText)
                         : f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                                       : palette().color(QPalette::Text));
            p.drawText(QRectF(at.x() + std::min(x0, x1), at.y() + line.y(), std::abs(x1 - x0), line.height()),
                       Qt::AlignCenter, QString(mark));
        }
    }
}

void TxView::pullCursor()
{
    if (m_syncing || textCursor().document() != m_engine->activeDocument())
        return;
    m_syncing = true;
    m_engine->setCursor(textCursor());
    m_syncing = false;
}

void TxView::pushCursor()
{
    if (m_syncing)
        return;
    QTextCursor c = m_engine->cursor();
    if (c.document() != document())
        return;
    m_syncing = true;
    setTextCursor(c);
    m_syncing = false;
}

int TxView::shiftOf(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int TxView::vbKey(int k)
{
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Escape:
        return 27;
    default:
        return k;
    }
}

QPointF TxView::toTwips(const QPoint& p) const
{
    return QPointF(pxToTw((p.x() + horizontalScrollBar()->value()) / scale()),
                   pxToTw((p.y() + verticalScrollBar()->value()) / scale()));
}

void TxView::keyPressEvent(QKeyEvent* e)
{
    int key = vbKey(e->key());
    emit keyDown(key, shiftOf(e->modifiers()));
    if (key == 0)
        return;
    // typing right after a typed field must not lengthen the field
    if (!e->text().isEmpty() && !textCursor().hasSelection()) {
        QTextCursor c = textCursor();
        QTextCharFormat f = c.charFormat();
        if (f.intProperty(TxProp::FieldId)) {
            QTextCursor next(document());
            next.setPosition(std::min(c.position() + 1, document()->characterCount() - 1));
            if (next.charFormat().intProperty(TxProp::FieldId) != f.intProperty(TxProp::FieldId)) {
                for (int p :
                     {int(TxProp::FieldId), int(TxProp::FieldData), int(TxProp::FieldType), int(TxProp::FieldEdit)})
                    f.clearProperty(p);
                f.setAnchor(false);
                c.setCharFormat(f);
                setTextCursor(c);
            }
        }
    }
    const QString t = e->text();
    bool inserts = (!t.isEmpty() && (t.at(0).isPrint() || t.at(0) == '\t')) || key == 13;
    typeAsText(inserts, [&] { QTextEdit::keyPressEvent(e); });
}

void TxView::inputMethodEvent(QInputMethodEvent* e)
{
    typeAsText(!e->commitString().isEmpty(), [&] { QTextEdit::inputMethodEvent(e); });
}

// Typing takes the caret's character format, which beside a picture is the
// picture's own: the caret gets the engine's typing format first. A selection
// cannot carry one, so it goes first, in the same undo step as the typing.
void TxView::typeAsText(bool inserts, const std::function<void()>& type)
{
    QTextCursor c = textCursor();
    if (!inserts || isReadOnly() || TxEngine::typingFormat(c) == c.charFormat()) {
        type();
        return;
    }
    c.beginEditBlock();
    c.removeSelectedText();
    c.setCharFormat(TxEngine::typingFormat(c));
    setTextCursor(c);
    type();
    c.endEditBlock();
}

void TxView::keyReleaseEvent(QKeyEvent* e)
{
    emit keyUp(vbKey(e->key()), shiftOf(e->modifiers()));
    QTextEdit::keyReleaseEvent(e);
}

// The bars count zoomed pixels; the document's twips are those at 100 %.
QPoint TxView::scrollPositionTw() const
{
    const double s = scale();
    return QPoint(int(pxToTw(horizontalScrollBar()->value() / s)), int(pxToTw(verticalScrollBar()->value() / s)));
}

// The format of the character under the point; an empty format where the point
// is on no character (below the text, right of a line's end).
QTextCharFormat TxView::charUnder(const QPoint& pos) const
{
    const int p = document()->documentLayout()->hitTest(
        unzoom(pos) + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (p < 0)
        return {};
    QTextCursor c(document());
    c.setPosition(std::min(p + 1, document()->characterCount() - 1));
    return c.charFormat();
}

int TxView::fieldAtPoint(const QPoint& pos) const { return charUnder(pos).intProperty(TxProp::FieldId); }

int TxView::objectAtPoint(const QPoint& pos) const
{
    const QTextCharFormat f = charUnder(pos);
    return f.isImageFormat() ? f.intProperty(TxProp::PicId) : 0;
}

// The edit control works in positions at 100 %.
QMouseEvent TxView::zoomed(QMouseEvent* e) const
{
    QPointF pos = scale() == 1.0 ? e->position() : QPointF(unzoom(e->pos()));
    return QMouseEvent(e->type(), pos, e->globalPosition(), e->button(), e->buttons(), e->modifiers());
}

void TxView::mousePressEvent(QMouseEvent* e)
{
    QPointF t = toTwips(e->pos());
    emit mouseDown(e->button() == Qt::LeftButton        ? 1
                       : e->button() == Qt::RightButton ? 2
                                                        : 4,
                   shiftOf(e->modifiers()), t.x(), t.y());
    QMouseEvent m = zoomed(e);
    QTextEdit::mousePressEvent(&m);
    if (e->button() != Qt::LeftButton)
        return;
    if (int obj = objectAtPoint(e->pos())) {
        m_engine->setCurrentObject(obj);
        emit objectClicked(obj);
        return;
    }
    if (int f = fieldAtPoint(e->pos()))
        emit fieldClicked(f);
    emit textClicked();
}

void TxView::mouseMoveEvent(QMouseEvent* e)
{
    QPointF t = toTwips(e->pos());
    emit mouseMove(e->buttons() & Qt::LeftButton        ? 1
                       : e->buttons() & Qt::RightButton ? 2
                                                        : 0,
                   shiftOf(e->modifiers()), t.x(), t.y());
    if (int f = fieldAtPoint(e->pos()))
        emit fieldHover(f);
    QMouseEvent m = zoomed(e);
    QTextEdit::mouseMoveEvent(&m);
}

void TxView::mouseReleaseEvent(QMouseEvent* e)
{
    QPointF t = toTwips(e->pos());
    emit mouseUp(e->button() == Qt::LeftButton        ? 1
                     : e->button() == Qt::RightButton ? 2
                                                      : 4,
                 shiftOf(e->modifiers()), t.x(), t.y());
    QMouseEvent m = zoomed(e);
    QTextEdit::mouseReleaseEvent(&m);
}

void TxView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QMouseEvent m = zoomed(e);
    QTextEdit::mouseDoubleClickEvent(&m);
    emit doubleClicked();
}

// Paste and drag-and-drop go through the engine, so pictures keep their
// settings and fields their data.
QMimeData* TxView::createMimeDataFromSelection() const { return m_engine->mimeOfSelection(); }

bool TxView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void TxView::insertFromMimeData(const QMimeData* source)
{
    pullCursor();
    m_engine->insertMime(source);
}

} // namespace ptext
