// The editor reacting to its user: keys (the Enter, Delete and arrow rules of
// headings and body text), clicks in the text with the automatic styles, links
// followed on a click, tooltip fields, the picture menu, picture frames drawn
// with the mouse, new objects, and the title box's Enter.
#include "editor/uTxm.h"

#include "editordlg/TxMenus.h"

#include "core/Frmt.h"
#include "core/UserTextFormat.h"
#include "core/shared/Globals.h"
#include "core/zSvr.h"
#include "platform/text/TxDialogs.h"
#include "editordlg/sbTxm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <exception>

namespace {
using ptext::TxChar::Line;
using ptext::TxChar::Para;
// Gives 0 for a position before the text or at its end. Callers compare the result with Para and
// Line, so the end of the text counts as neither and has to be tested separately where it matters.
ushort charAfter(const QString& t, int p) { return p >= 0 && p < t.size() ? t[p].unicode() : 0; }
constexpr double kMinShape = 15; // the outline of a picture frame, twips
} // namespace

// The connections are not of the unique kind, so a second call would run each handler twice per
// signal. The view, the engine and the title box must exist before this is called.
void uTxm::wireView()
{
    connect(m_view, &ptext::TxView::keyDown, this, &uTxm::onKeyDown);
    connect(m_view, &ptext::TxView::keyUp, this, &uTxm::onKeyUp);
    connect(m_view, &ptext::TxView::textClicked, this, &uTxm::onTextClick);
    connect(m_view, &ptext::TxView::doubleClicked, this, &uTxm::onDoubleClick);
    connect(m_view, &ptext::TxView::fieldClicked, this, &uTxm::onFieldClick);
    connect(m_view, &ptext::TxView::fieldHover, this, &uTxm::onFieldHover);
    connect(m_view, &ptext::TxView::objectClicked, this, &uTxm::onObjectClick);
    connect(m_view, &ptext::TxView::mouseDown, this, &uTxm::onMouseDown);
    connect(m_view, &ptext::TxView::mouseMove, this, &uTxm::onMouseMove);
    connect(m_view, &ptext::TxView::mouseUp, this, &uTxm::onMouseUp);
    connect(m_eng, &ptext::TxEngine::objectCreated, this, &uTxm::onObjectCreated);
    m_title->installEventFilter(this);
}

// Watches the title box and consumes nothing itself: the event goes on to the base class, so the
// line edit still handles its Enter after onTitleEnter has run.
bool uTxm::eventFilter(QObject* o, QEvent* ev)
{
    if (o == m_title) {
        if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                onTitleEnter();
        } else if (ev->type() == QEvent::FocusIn && !bBusy() && m_ime == QLatin1String("ON")) {
            txIME(true);
        }
    }
    return QWidget::eventFilter(o, ev);
}

// ---- keys ---------------------------------------------------------------------------------

void uTxm::onKeyDown(int& key, int shift)
{
    // Ctrl+Z is the editor's undo, which takes back a whole command, never one
    // step of the engine's own.
    if (shift == 2 && key == Qt::Key_Z) {
        // key is passed by reference. Clearing it keeps the engine from handling the keystroke
        // too, on top of the command run here.
        key = 0;
        rtAct(TxCmd::Undo);
        return;
    }
    if (shift == 2 || m_eng->editMode() != 0)
        return; // Ctrl alone: the engine's own key; a read-only page takes no break
    ptext::TxEngine& e = *m_eng;
    if (key == 46) {
        // A selected range keeps the paragraph end that follows it.
        const QString sel = e.selText();
        // With "abc" and its paragraph end selected, the length drops from 4 to 3 and the next
        // paragraph does not join this one. A paragraph end selected alone has size 1 and stays
        // selected, so it can still be deleted. The key is left as it is, because the engine does
        // the deleting.
        if (sel.size() >= 2 && sel.back().unicode() == Para)
            e.setSelLength(e.selLength() - 1);
        return;
    }
    if (key != 13 || m_iTy < 0)
        return;
    const int p = e.selStart();
    bool inBody = false;
    {
        // bInBody() looks at the caret, so the caret steps back one character to test the text in
        // front of the break and then returns to p. Busy keeps the handlers that test bBusy()
        // quiet during the detour. At position 0 there is nothing in front and the caret stays.
        Busy busy(*this);
        e.setSelStart(p > 0 ? p - 1 : p);
        inBody = bInBody();
        e.setSelStart(p);
    }
    const bool withShift = shift == 1;
    const bool inField = e.fieldAtInput() != 0;
    if (!inBody) {
        // In a field, or with Shift, a heading's Enter is left to the engine: key keeps its value.
        if (inField || withShift)
            return;
        key = 0;
        const int st = iStyAt();
        const QString t = e.text();
        // Worked out before the break goes in, because t and p describe the old text. In a heading
        // "Title", Enter at 5 is at the end, so the new line gets style 3. Enter at 2 splits the
        // heading and both halves keep its style.
        const bool atEnd = p == t.size() || charAfter(t, p) == Para;
        e.setSelLength(0);
        e.setSelText(st >= 3 && gUsEnt ? QStringLiteral("\v") : QStringLiteral("\n"));
        // The break is a single character, so p + 1 is the start of the new line, where txSetSty
        // below has to find the caret.
        e.setSelStart(p + 1);
        if (st < 3 && atEnd)
            txSetSty(3, std::nullopt, true);
        RfrTlBar();
        return;
    }
    if (!gUsEnt)
        return;
    // From here on body text swaps the breaks: plain Enter inserts the vertical tab, Shift+Enter
    // the newline. Without gUsEnt the function has already returned and the engine treats Enter
    // its own way.
    key = 0;
    if (inField)
        txSetSty(3, std::nullopt, true);
    e.setSelText(withShift ? QStringLiteral("\n") : QStringLiteral("\v"));
}

// After the up (38) or down (40) arrow, an empty line directly below a heading is turned into body
// text. Empty means column 0 with a break right at the caret. At the very end of the text
// charAfter gives 0, so nothing happens there.
void uTxm::onKeyUp(int key, int)
{
    if (key != 38 && key != 40)
        return;
    ptext::TxEngine& e = *m_eng;
    int page = 0, line = 0, col = 0;
    e.inputPosition(page, line, col);
    if (col != 0)
        return;
    const int p = e.selStart();
    const ushort c = charAfter(e.text(), p);
    if ((c != Para && c != Line) || p <= 0)
        return;
    int st = 3;
    {
        // The style that decides is that of the character before the caret, so the caret moves
        // back one place to read it and then returns. This needs p > 0, which was checked above.
        Busy busy(*this);
        e.setSelStart(p - 1);
        st = iStyAt();
        e.setSelStart(p);
    }
    // Styles below 3 are the headings; 3 is the body style.
    if (st < 3)
        txSetSty(3, std::nullopt, true);
}

void uTxm::onTitleEnter()
{
    // The title is copied into the page only while the page is empty, so a second Enter in the
    // title box does not insert it again.
    if (bBusy() || !gUsDtp || m_eng->textLength() > 0)
        return;
    const QString t = m_title->text();
    Busy busy(*this);
    // The style has to come before the text: it sets the typing format that the inserted title
    // then takes on.
    txSetSty(0, std::nullopt, false);
    // The caret is at 0 already: moving it would drop the heading's typing format.
    if (m_eng->selStart() != 0)
        m_eng->setSelStart(0);
    m_eng->setSelText(t);
    RfrTlBar();
}

// ---- clicks ----------------------------------------------------------------------------------

void uTxm::onTextClick()
{
    // The press followed a link and the host may show another page now: the
    // rest of this click belongs to the page it left.
    if (m_followed)
        return;
    try {
        ptext::TxEngine& e = *m_eng;
        // A click that ends with a selection changes neither styles nor input mode, otherwise
        // selecting text by mouse would restyle it.
        if (e.selLength() >= 1)
            return;
        if (m_ime == QLatin1String("ON"))
            txIME(true);
        if (bBusy() || e.fieldAtInput() != 0)
            return;
        const bool inBody = bInBody();
        m_curSty = qint16(iStyAt());
        int page = 0, line = 0, col = 0;
        if (gUsDtp) {
            const QString t = e.text();
            const ushort c = charAfter(t, e.selStart());
            // A caret standing in front of an existing break keeps the style it has.
            if (c == Para || c == Line)
                return;
            e.inputPosition(page, line, col);
            if (page == 1 || col == 0) {
                if (line == 1) {
                    if (m_curSty != 0)
                        txSetSty(0, std::nullopt, true);
                } else if (!inBody && e.selStart() == t.size()) {
                    // Body style is applied at the very end of the document and only when the
                    // caret is not in body text yet. A click inside existing text leaves its style
                    // alone.
                    txSetSty(3, std::nullopt, true);
                }
            }
        } else {
            e.inputPosition(page, line, col);
            if (!(page == 1 && line == 1) && e.selStart() == e.selLength() && !inBody)
                txSetSty(3, std::nullopt, true);
        }
        RfrTlBar();
    } catch (const std::exception&) {
        // the click keeps what was done so far
    }
}

// The caption of a link field: its text without pictures and line breaks.
void uTxm::onFieldClick(int f)
{
    QString caption = m_eng->fieldText(f);
    caption.remove(QChar(1)).remove(QChar(Line));
    caption = caption.trimmed();
    // A link made of a picture alone has no caption left and is not followed here. A double click
    // still follows it, since onDoubleClick does not ask for a caption.
    if (caption.isEmpty())
        return;
    QString kind, target;
    GtFldLnk(f, kind, target);
    if (!target.isEmpty() && kind != QLatin1String("TP")) {
        // Set before the signal, because the host may change the page while handling it.
        // onTextClick then sees the flag and stops, and the next press in onMouseDown clears it.
        m_followed = true;
        emit eClckLink(kind, caption, target);
    }
}

void uTxm::onDoubleClick()
{
    const int f = iFldAtPos();
    if (f == 0)
        return;
    QString kind, target;
    GtFldLnk(f, kind, target);
    if (kind == QLatin1String("TP"))
        return;
    QString caption = target;
    bool whole = false;
    const qlonglong page = target.toLongLong(&whole);
    // Only a target that is a whole number is looked up for its document name. "12" asks for
    // document 12, while "3_12" does not convert and keeps the target itself as caption. If the
    // query finds nothing, the caption is empty.
    if (kind == QLatin1String("TG") && whole && zSvr::inst().bOpen()) {
        QVariant v;
        zSvr::inst().R_GtVaL(QStringLiteral("Select szDoc From msDoc Where noDoc=?"), v, target, {page});
        caption = v.toString();
    }
    emit eClckLink(kind, caption, target);
}

// A tooltip field shows its text in the tip panel below the field; the second
// mouse move after that hides it.
void uTxm::onFieldHover(int f)
{
    if (bBusy() && m_tipCount != 0)
        return;
    if (m_eng->fieldType(f) != 2)
        return;
    m_eng->setCurrentField(f);
    const QString data = m_eng->fieldData(f);
    if (!data.startsWith(QLatin1String("TP")))
        return;
    const QPoint at = m_eng->fieldPosition(f);
    const QPoint scroll = m_view->scrollPositionTw();
    const double z = m_eng->zoom() / 100.0;
    // Field position and scroll offset are both in twips at 100 %, so they are subtracted first
    // and the zoom is applied afterwards. The 1000 twips push the panel below the field. With y
    // 3000, scroll 1000 and zoom 200 this gives (3000 - 1000 + 1000) * 2 = 6000 twips, which are
    // then turned into pixels.
    const QPoint px(int(ptext::twToPx((at.x() - scroll.x()) * z)),
                    int(ptext::twToPx((at.y() - scroll.y() + 1000) * z)));
    // mid(3) drops "TP" and the character after it, leaving the tip's text.
    m_pnTip->setText(QLatin1Char(' ') + data.mid(3) + QLatin1Char(' '));
    m_pnTip->adjustSize();
    m_pnTip->move(m_view->mapTo(this, m_view->viewport()->mapTo(m_view, px)));
    m_pnTip->show();
    m_pnTip->raise();
    m_pnTip->repaint();
    // The first mouse move lowers this to 1, the second finds 1, hides the panel and lowers it to
    // 0.
    m_tipCount = 2;
}

// ---- mouse: context menu, picture frames, tips -------------------------------------------------

void uTxm::placeShape()
{
    const double z = m_eng->zoom() / 100.0;
    const QPoint scroll(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    // m_shape is in page twips at 100 %, the marker in pixels of the visible area. Zoom is applied
    // first and the scroll bars, which count in pixels, are subtracted last: a left edge of 100
    // pixels at zoom 200 with 50 scrolled lands at 150. Each side is at least one pixel, so the
    // marker never vanishes at a small zoom.
    const QRect r(
        int(ptext::twToPx(m_shape.left()) * z) - scroll.x(), int(ptext::twToPx(m_shape.top()) * z) - scroll.y(),
        std::max(1, int(ptext::twToPx(m_shape.width()) * z)), std::max(1, int(ptext::twToPx(m_shape.height()) * z)));
    m_marker->setGeometry(r);
}

void uTxm::onMouseDown(int b, int, double x, double y)
{
    // Cleared even while busy, so that a link followed earlier cannot make onTextClick drop this
    // new click.
    m_followed = false;
    if (bBusy())
        return;
    if (b == 2) {
        PopRtfMn();
    } else if (b == 1 && m_frameMode) {
        m_shape = QRectF(x, y, kMinShape, kMinShape);
        placeShape();
        m_marker->show();
    }
}

void uTxm::onMouseMove(int b, int, double x, double y)
{
    if (bBusy())
        return;
    if (b == 1 && m_frameMode) {
        // The corner where the button went down stays fixed and the frame grows right and down
        // only. From 1000, a mouse at 1400 gives a width of 400, while one at 900 would give -100
        // and is held at kMinShape.
        m_shape.setWidth(std::max(kMinShape, double(qRound(x - m_shape.left()))));
        m_shape.setHeight(std::max(kMinShape, double(qRound(y - m_shape.top()))));
        placeShape();
    } else if (m_tipCount != 0) {
        if (m_tipCount == 1) {
            m_view->raise();
            m_pnTip->hide();
        }
        --m_tipCount;
    }
}

void uTxm::onMouseUp(int b, int, double, double)
{
    if (bBusy() || b != 1 || !m_frameMode)
        return;
    m_eng->setSelLength(0);
    float w = 0, h = 0;
    // The view reports the mouse in twips of the page at 100 %: the size is the
    // picture's size whatever the zoom.
    if (m_shape.width() > kMinShape && m_shape.height() > kMinShape) {
        // Both sides must have grown beyond the starting outline. A plain click, or a line drawn
        // flat, leaves w and h at 0 and inserts no picture.
        w = float(m_shape.width());
        h = float(m_shape.height());
    }
    // The size is already kept in w and h. Frame mode is ended before txPicSz runs, so the picture
    // is inserted with the mouse back in its normal mode.
    m_shape = QRectF(0, 0, kMinShape, kMinShape);
    m_marker->hide();
    m_eng->setMouseDrawMode(0);
    m_frameMode = false;
    if (w > 0 && h > 0)
        txPicSz(w, h);
}

// Arms the drawing of one frame. onMouseUp disarms it again, also when the drawn frame was too
// small to count.
void uTxm::txPicFrm()
{
    m_eng->setMouseDrawMode(2);
    m_frameMode = true;
}

// ---- objects --------------------------------------------------------------------------------

int uTxm::iObjTyp() const
{
    const int o = m_eng->currentObject();
    if (o <= 0)
        return 0;
    return m_eng->objectKind(o);
}

// Finds the field around the caret and link fields at most 3 characters away on either side. Field
// bounds count from 1, so caret 0 is taken as 1. At position 10, a field 8..12 is the own one,
// 5..8 the previous and 12..20 the next. The results are not reset here, so the caller passes
// zeros and empty strings. The engine's current field is moved along the way.
void uTxm::FndLnkNb(int& iPrv, QString& sPrvKd, int& iOwn, QString& sOwnKd, int& iNxt, QString& sNxtKd)
{
    ptext::TxEngine& e = *m_eng;
    int pos = e.selStart();
    if (pos == 0)
        pos = 1;
    for (int f = e.nextField(0); f != 0; f = e.nextField(f)) {
        e.setCurrentField(f);
        const int a = e.fieldStart(f), z = e.fieldEnd(f);
        QString kind, target;
        GtFldLnk(f, kind, target);
        const bool link = kind == QLatin1String("LK") || kind == QLatin1String("TG");
        if (a <= pos && pos <= z) {
            iOwn = f;
            sOwnKd = kind;
        } else if (pos - z >= 1 && pos - z <= 3) {
            // A neighbour that is neither LK nor TG reports its kind but 0 as its number, so no
            // copy item is offered for it.
            iPrv = link ? f : 0;
            sPrvKd = kind;
        } else if (a - pos >= 1 && a - pos <= 3) {
            iNxt = link ? f : 0;
            sNxtKd = kind;
        }
    }
}

void uTxm::SetObjMn(bool bPic, int iPrv, const QString& sPrvKd, int, const QString& sKd, int iNxt,
                    const QString& sNxtKd)
{
    ensureMenuHost();
    m_sb->iOndx = -1;
    // -1 is an object that is no picture, 1 a picture in an LK field, 2 one in a TG field, and 0 a
    // picture in neither. The items 6 to 13 are shown by this value, and with -1 all of them are
    // hidden.
    const int k = !bPic ? -1 : sKd == QLatin1String("LK") ? 1 : sKd == QLatin1String("TG") ? 2 : 0;
    if (!bPic)
        iPrv = iNxt = 0;
    auto show = [this](int i, bool on) {
        if (QAction* a = m_sb->item(sbTxm::mnObjct, i))
            a->setVisible(on);
    };
    show(6, k == 0 || k == 1);
    show(7, k == 0);
    show(8, k == 1);
    show(9, k == 1);
    show(10, k == 0 || k == 2);
    show(11, k == 0);
    show(12, k == 2);
    show(13, k == 2);
    auto copyCaption = [](const char* side, const QString& kd) {
        return QString::fromUtf8(side) + (kd == QLatin1String("LK") ? QStringLiteral("ﾘﾝｸ") : QStringLiteral("ﾀｸﾞ"))
            + QStringLiteral("を複写");
    };
    show(18, iPrv != 0);
    if (iPrv != 0)
        m_sb->item(sbTxm::mnObjct, 18)->setText(copyCaption("直前の", sPrvKd));
    show(19, iNxt != 0);
    if (iNxt != 0)
        m_sb->item(sbTxm::mnObjct, 19)->setText(copyCaption("直後の", sNxtKd));
    show(20, iPrv != 0 || iNxt != 0);
}

void uTxm::SetRtfMn()
{
    ensureMenuHost();
    bool bUndo, bRedo, bCopy, bPaste, bExDoc, bOvrw, bTx, bPc, bMt, bLk;
    int iRet = 0;
    ChkJbMn1(bUndo, bRedo, bCopy, bPaste, bExDoc, bOvrw, bTx, bPc, bMt, bLk, iRet);
    bool bShwGrd, bInsTb, bInsCL, bInsRw, bDelCL, bDelRw, bSlcTb, bSplTb, bInHd, bInTf;
    QString fd;
    ChkJbMn5(bShwGrd, bInsTb, bInsCL, bInsRw, bDelCL, bDelRw, bSlcTb, bSplTb, bInHd, bInTf, &fd);
    // A header or footer state counts only for page types from 1 up.
    if (m_iTy < 1)
        bInHd = false;
    MenuState s;
    s.undo = bUndo;
    s.redo = bRedo;
    s.copy = bCopy;
    s.paste = bPaste;
    s.pc = bPc;
    s.mt = bMt;
    s.lk = bLk;
    s.tx = bTx;
    s.exDoc = bExDoc;
    s.ovrw = bOvrw;
    s.inHd = bInHd;
    s.inTf = bInTf;
    s.inField = !fd.isEmpty();
    s.field = fd;
    s.insTb = bInsTb;
    s.insCL = bInsCL;
    s.insRw = bInsRw;
    s.delCL = bDelCL;
    s.delRw = bDelRw;
    s.slcTb = bSlcTb;
    s.splTb = bSplTb;
    // Another page's document is inserted by the host (eRtAct); every other
    // command must be built here.
    m_sb->SetRtfStates(s, [](qint32 c) { return c == TxCmd::InsOtherPage || JobBuilt(c); });
    const int hf = m_eng->headerFooterKinds();
    const std::pair<sbTxm::Arr, int> marks[4] = {
        {sbTxm::mnHeader, 0}, {sbTxm::mnHeader, 1}, {sbTxm::mnFooter, 0}, {sbTxm::mnFooter, 1}};
    // The order of marks is the bit order of headerFooterKinds(). A value of 5, bits 0 and 2,
    // checks the first header item and the first footer item.
    for (int k = 0; k < 4; ++k)
        if (QAction* x = m_sb->item(marks[k].first, marks[k].second)) {
            x->setCheckable(true);
            x->setChecked(hf & (1 << k));
        }
}

void uTxm::PopRtfMn()
{
    ensureMenuHost();
    RfrTlBar();
    SetRtfMn();
    // Cleared before the menu opens, so that closing it without a choice reads as 0 and runs
    // nothing. The choice is copied and cleared again before its command starts.
    m_sb->iRJb = 0;
    m_sb->vOpt = QVariant();
    m_sb->Popup(m_sb->mnRtf(), QCursor::pos());
    qint32 c = m_sb->iRJb;
    const QVariant opt = m_sb->vOpt;
    m_sb->iRJb = 0;
    // RunFieldMenu gets the choice first; rtAct runs only what it did not take.
    if (c != 0 && !RunFieldMenu(c, opt))
        rtAct(c, opt);
}

void uTxm::onObjectClick(int o)
{
    if (bBusy())
        return;
    ptext::TxEngine& e = *m_eng;
    // The picture is copied for the menu's copy, edit and move without first
    // emptying the clipboard: a failed copy must not lose what the user copied.
    const int kind = iObjTyp();
    if (kind != 2 && kind != 4 && kind != 16 && kind != 32) {
        PopRtfMn();
        RfrTlBar();
        return;
    }
    m_view->setFocus();
    e.clipboardAction(2);
    int iPrv = 0, iOwn = 0, iNxt = 0;
    QString sPrvKd, sOwnKd, sNxtKd;
    // Neighbouring links are looked up for pictures alone. For the other kinds the numbers stay 0,
    // which also keeps the delete below from removing a field.
    if (kind == 2)
        FndLnkNb(iPrv, sPrvKd, iOwn, sOwnKd, iNxt, sNxtKd);
    SetObjMn(kind == 2, iPrv, sPrvKd, iOwn, sOwnKd, iNxt, sNxtKd);
    m_sb->Popup(m_sb->mnObj(), QCursor::pos());
    const int i = m_sb->iOndx;
    m_sb->iOndx = -1;
    if (i < 0) {
        RfrTlBar();
        return;
    }
    {
        // Begins only after a choice was made, so a dismissed menu changes nothing in the
        // document.
        Busy busy(*this);
        txSnap(false);
        e.setCurrentObject(o);
        if (i == 0 || i == 1)
            m_view->setFocus();
        try {
            switch (i) {
            case 0:
                e.clipboardAction(1);
                break;
            case 3:
                txEdtPic(o);
                break;
            case 5:
                e.deleteObject(o);
                // A picture inside a link takes the link field with it, otherwise an empty field
                // would stay behind in the text.
                if (iOwn > 0) {
                    e.removeField(iOwn, true);
                    bDcEdt(true);
                }
                break;
            case 7:
            case 8:
            case 9:
            case 11:
            case 12:
            case 13:
            case 15:
            case 16:
            case 18:
            case 19:
                RunPicLinkItem(i, iPrv, sPrvKd, iOwn, iNxt, sNxtKd);
                break;
            case 21:
                ptext::TxDialogs::object(e, m_owner ? m_owner.data() : this);
                bDcEdt(true);
                // An anchored picture never ends up glued to the text.
                if (e.currentObject() != 0 && e.objectMember(e.currentObject(), 60) > 0)
                    setGaps(e.currentObject(), 320, true);
                break;
            default:
                break;
            }
        } catch (const std::exception&) {
            // the menu's edits ignore errors
        }
    }
    // Runs after the Busy block has ended, so the toolbar is refreshed in the normal state.
    RfrTlBar();
}

void uTxm::onObjectCreated(int o)
{
    try {
        // Done before the busy test, so code that inserts an object under Busy also finds it as
        // the current one.
        m_eng->setCurrentObject(o);
        if (bBusy())
            return;
        if (m_curFrame < 1) {
            if (m_eng->objectMember(o, 60) > 0)
                setGaps(o, 100, false);
            txChg();
        } else {
            m_eng->deleteObject(o); // no objects inside text frames
        }
    } catch (const std::exception&) {
    }
}

// Sets the four gaps of an anchored picture; onlyZero leaves gaps that are set.
void uTxm::setGaps(int o, int tw, bool onlyZero)
{
    // p is a copy, and the gaps take effect only when setPicture writes it back. With tw 320 and
    // onlyZero, gaps of 0, 50, 0, 0 become 320, 50, 320, 320.
    ptext::TxPicture p = m_eng->picture(o);
    for (int* g : {&p.gapL, &p.gapT, &p.gapR, &p.gapB})
        if (!onlyZero || *g == 0)
            *g = tw;
    m_eng->setPicture(o, p);
}
