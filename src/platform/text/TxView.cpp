#include "platform/text/TxView.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

namespace ptext {

TxView::TxView(TxEngine* engine, QWidget* parent) : QTextEdit(parent), m_engine(engine) {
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
}

void TxView::attach() {
  QTextDocument* d = m_engine->activeDocument();
  if (d != m_shown) {
    m_syncing = true;
    setDocument(d);
    m_shown = d;
    m_syncing = false;
  }
  pushCursor();
  applyDisplay();
}

void TxView::applyDisplay() {
  setReadOnly(m_engine->editMode() != 0);
  setTextInteractionFlags(m_engine->editMode() != 0 ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                    : Qt::TextEditorInteraction);
  TxPage pg = m_engine->page();
  if (m_engine->viewMode() == 2) {
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(int(twToPx(pg.width - pg.left - pg.right)));
  } else {
    setLineWrapMode(QTextEdit::WidgetWidth);
  }
  QTextOption opt = document()->defaultTextOption();
  QTextOption::Flags fl = opt.flags();
  fl.setFlag(QTextOption::ShowTabsAndSpaces, m_engine->controlChars());
  fl.setFlag(QTextOption::ShowLineAndParagraphSeparators, m_engine->controlChars());
  opt.setFlags(fl);
  document()->setDefaultTextOption(opt);
  viewport()->update();
}

void TxView::pullCursor() {
  if (m_syncing || textCursor().document() != m_engine->activeDocument()) return;
  m_syncing = true;
  m_engine->setCursor(textCursor());
  m_syncing = false;
}

void TxView::pushCursor() {
  if (m_syncing) return;
  QTextCursor c = m_engine->cursor();
  if (c.document() != document()) return;
  m_syncing = true;
  setTextCursor(c);
  m_syncing = false;
}

int TxView::shiftOf(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int TxView::vbKey(int k) {
  switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    default: return k;
  }
}

QPointF TxView::toTwips(const QPoint& p) const {
  return QPointF(pxToTw(p.x() + horizontalScrollBar()->value()), pxToTw(p.y() + verticalScrollBar()->value()));
}

void TxView::keyPressEvent(QKeyEvent* e) {
  int key = vbKey(e->key());
  emit keyDown(key, shiftOf(e->modifiers()));
  if (key == 0) return;
  // typing right after a typed field must not lengthen the field
  if (!e->text().isEmpty() && !textCursor().hasSelection()) {
    QTextCursor c = textCursor();
    QTextCharFormat f = c.charFormat();
    if (f.intProperty(TxProp::FieldId)) {
      QTextCursor next(document());
      next.setPosition(std::min(c.position() + 1, document()->characterCount() - 1));
      if (next.charFormat().intProperty(TxProp::FieldId) != f.intProperty(TxProp::FieldId)) {
        for (int p : {int(TxProp::FieldId), int(TxProp::FieldData), int(TxProp::FieldType), int(TxProp::FieldEdit)})
          f.clearProperty(p);
        f.setAnchor(false);
        c.setCharFormat(f);
        setTextCursor(c);
      }
    }
  }
  QTextEdit::keyPressEvent(e);
}

void TxView::keyReleaseEvent(QKeyEvent* e) {
  emit keyUp(vbKey(e->key()), shiftOf(e->modifiers()));
  QTextEdit::keyReleaseEvent(e);
}

QPoint TxView::scrollPositionTw() const {
  return QPoint(int(pxToTw(horizontalScrollBar()->value())), int(pxToTw(verticalScrollBar()->value())));
}

int TxView::fieldAtPoint(const QPoint& pos) const {
  QTextCursor c = cursorForPosition(pos);
  QTextCursor after(document());
  after.setPosition(std::min(c.position() + 1, document()->characterCount() - 1));
  return after.charFormat().intProperty(TxProp::FieldId);
}

int TxView::objectAtPoint(const QPoint& pos) const {
  int p = document()->documentLayout()->hitTest(pos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
  if (p < 0) return 0;
  QTextCursor c(document());
  c.setPosition(p + 1);
  return c.charFormat().isImageFormat() ? c.charFormat().intProperty(TxProp::PicId) : 0;
}

void TxView::mousePressEvent(QMouseEvent* e) {
  QPointF t = toTwips(e->pos());
  emit mouseDown(e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4, shiftOf(e->modifiers()), t.x(), t.y());
  QTextEdit::mousePressEvent(e);
  if (e->button() != Qt::LeftButton) return;
  if (int obj = objectAtPoint(e->pos())) {
    m_engine->setCurrentObject(obj);
    emit objectClicked(obj);
    return;
  }
  if (int f = fieldAtPoint(e->pos())) emit fieldClicked(f);
  emit textClicked();
}

void TxView::mouseMoveEvent(QMouseEvent* e) {
  QPointF t = toTwips(e->pos());
  emit mouseMove(e->buttons() & Qt::LeftButton ? 1 : e->buttons() & Qt::RightButton ? 2 : 0, shiftOf(e->modifiers()), t.x(), t.y());
  if (int f = fieldAtPoint(e->pos())) emit fieldHover(f);
  QTextEdit::mouseMoveEvent(e);
}

void TxView::mouseReleaseEvent(QMouseEvent* e) {
  QPointF t = toTwips(e->pos());
  emit mouseUp(e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4, shiftOf(e->modifiers()), t.x(), t.y());
  QTextEdit::mouseReleaseEvent(e);
}

void TxView::mouseDoubleClickEvent(QMouseEvent* e) {
  QTextEdit::mouseDoubleClickEvent(e);
  emit doubleClicked();
}

// Paste and drag-and-drop go through the engine, so pictures keep their
// settings and fields their data.
QMimeData* TxView::createMimeDataFromSelection() const { return m_engine->mimeOfSelection(); }

bool TxView::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void TxView::insertFromMimeData(const QMimeData* source) {
  pullCursor();
  m_engine->insertMime(source);
}

}  // namespace ptext
