// Menu states for the hosts, the style at the caret, and the toolbar refresh
// that follows every command and load.
#include "editor/uTxm.h"

#include "core/Frmt.h"
#include "core/UserTextFormat.h"
#include "platform/ui/TxBars.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QToolBar>

// Asked after every key: the length of the text, never the text of a large page.
bool uTxm::docPresent() const { return m_eng->textLength() > 0 || m_eng->currentObject() >= 1; }

// A heading: larger than body text, indented at least 61 twips, outside any list.
bool uTxm::inHeading() const
{
    // StyName has its own limit of 151 twips, so large text indented by 100 is a heading here but
    // is labelled as body text there. List setting 1 is the value outside a list.
    return m_eng->fontSize() > gUsFmt[3].size && m_eng->attr(ptext::TxAttr::IndentLeft) >= 61
        && m_eng->listSetting() == 1;
}

// Overwriting needs both an unsaved change and a document that is not empty.
void uTxm::ChkJbMn0(bool& bExDoc, bool& bOvrw) const
{
    bExDoc = docPresent();
    bOvrw = m_edited && bExDoc;
}

void uTxm::ChkJbMn1(bool& bUndo, bool& bRedo, bool& bCopy, bool& bPaste, bool& bExDoc, bool& bOvrw, bool& bTx,
                    bool& bPc, bool& bMt, bool& bLk, int& iRet) const
{
    bUndo = m_eng->undoCount() > 0;
    bRedo = m_eng->redoCount() > 0;
    bCopy = m_eng->canCopy();
    bPaste = m_eng->canPaste();
    ChkJbMn0(bExDoc, bOvrw);
    ChkClp(bTx, bPc, bMt, bLk, iRet);
}

// Clipboard kinds: text (plain, HTML or rich text), picture, metafile, and the
// program's own picture hand-over, which stands for the linked picture format.
void uTxm::ChkClp(bool& bTx, bool& bPc, bool& bMt, bool& bLk, int& iRet) const
{
    // Cleared before the clipboard is read, so the early return also leaves every output defined.
    bTx = bPc = bMt = bLk = false;
    iRet = 0;
    const QMimeData* md = QApplication::clipboard()->mimeData();
    if (!md)
        return;
    // The kinds do not exclude each other; txPaste takes a linked or plain picture before a
    // metafile when several are set.
    if (md->hasFormat(QString::fromLatin1(ptext::kPictureMime)))
        bLk = true;
    if (md->hasFormat(QStringLiteral("image/x-emf")) || md->hasFormat(QStringLiteral("image/emf"))
        || md->hasFormat(QStringLiteral("image/x-wmf")))
        bMt = true;
    if (md->hasImage())
        bPc = true;
    if (md->hasText() || md->hasHtml() || md->hasFormat(QStringLiteral("text/rtf"))) {
        bTx = true;
        iRet = 1;
    }
    // The result adds 1 for text and 2 for pictures of whatever kind: text with a metafile gives
    // 3, a picture alone 2, nothing known 0.
    if (bLk || bPc || bMt)
        iRet += 2;
}

// Asks for the field at the selection as it stands, then at its first character alone, then at its
// second. For a selection from 10 with length 5, that is 10 and then 11. Returns 0 when none of
// these finds a field.
int uTxm::iFldAtPos()
{
    // The probing moves the selection, and StyName does nothing while bBusy() holds.
    Busy busy(*this);
    int id = m_eng->fieldAtInput();
    const int s = m_eng->selStart(), l = m_eng->selLength();
    if (id == 0 && l >= 1) {
        m_eng->setSelection(s, 1);
        id = m_eng->fieldAtInput();
        if (id == 0 && l >= 2) {
            m_eng->setSelection(s + 1, 1);
            id = m_eng->fieldAtInput();
        }
        // Puts the user's selection back whether or not a field was found.
        m_eng->setSelection(s, l);
    }
    return id;
}

// For kind TG the target loses everything up to its first underscore, so "12_abc" becomes "abc";
// without an underscore it stays whole.
void uTxm::GtFldLnk(int f, QString& kind, QString& target) const
{
    Frmt::SpltLnkKy(m_eng->fieldData(f), kind, target);
    if (kind == QLatin1String("TG")) {
        const int u = int(target.indexOf(QLatin1Char('_')));
        if (u >= 0)
            target = target.mid(u + 1);
    }
}

void uTxm::ChkJbMn3(bool& bInHd, bool& bInTf, QString* vFdTyp)
{
    bInTf = m_curFrame != 0;
    // A null pointer skips the field search and its moves of the selection. Without a field the
    // caller gets an empty kind.
    if (vFdTyp) {
        const int id = iFldAtPos();
        QString kind, target;
        if (id != 0)
            GtFldLnk(id, kind, target);
        *vFdTyp = kind;
    }
    bInHd = inHeading();
}

void uTxm::ChkJbMn5(bool& bShwGrd, bool& bInsTb, bool& bInsCL, bool& bInsRw, bool& bDelCL, bool& bDelRw, bool& bSlcTb,
                    bool& bSplTb, bool& bInHd, bool& bInTf, QString* vFdTyp)
{
    ChkJbMn3(bInHd, bInTf, vFdTyp);
    // Table commands are all off in a text frame or a heading, whatever the engine would allow
    // there.
    if (bInTf || bInHd) {
        bShwGrd = bInsTb = bInsCL = bInsRw = bDelCL = bDelRw = bSlcTb = bSplTb = false;
        return;
    }
    bShwGrd = m_eng->gridLines();
    bInsTb = m_eng->canInsertTable();
    bInsCL = m_eng->canInsertColumn();
    bInsRw = m_eng->canInsertRow();
    bDelCL = m_eng->canDeleteColumn();
    bDelRw = m_eng->canDeleteRow();
    bSlcTb = m_eng->tableAtInput() > 0;
    bSplTb = m_eng->canSplitTable();
}

void uTxm::ChkJbMn6(bool& bInTf) const { bInTf = m_curFrame != 0; }

// ---- the look at the caret ---------------------------------------------------------------

bool uTxm::bInBody() const
{
    // Editors with a negative type count as body text everywhere; the others must match font, left
    // indent and size of format 3.
    if (m_iTy < 0)
        return true;
    const UserTextFormat& b = gUsFmt[3];
    return m_eng->fontName() == b.font && m_eng->attr(ptext::TxAttr::IndentLeft) == b.attr[5]
        && m_eng->fontSize() == b.size;
}

// Returns an index into gUsFmt: 0 to 2 for text indented by 150 twips or more, 3 to 5 for the
// rest. The first match wins; with no match the result is 2 or 3. txPaste relies on this split and
// applies style 3 to a result below 3.
int uTxm::iStyAt() const
{
    const int m = m_eng->attr(ptext::TxAttr::IndentLeft);
    auto matches = [this](int k) {
        const UserTextFormat& f = gUsFmt[size_t(k)];
        return m_eng->fontName() == f.font && m_eng->textColor() == f.colour && m_eng->bold() == (f.attr[0] != 0)
            && m_eng->fontSize() == f.size;
    };
    if (m < 150) {
        for (int k : {3, 4, 5})
            if (matches(k))
                return k;
        return 3;
    }
    for (int k : {0, 1})
        if (matches(k))
            return k;
    return 2;
}

void uTxm::StyName()
{
    if (bBusy())
        return;
    QString s;
    // A field goes before the heading test, so a field inside a heading reads as "Field".
    if (m_eng->fieldAtInput() != 0) {
        s = QStringLiteral("Field");
    } else if (m_eng->listSetting() == 1 && m_eng->attr(ptext::TxAttr::IndentLeft) >= 151
               && m_eng->fontSize() > gUsFmt[3].size) {
        // Only the size tells the levels apart; a size above body text that fits neither format 0
        // nor format 1 is the third level.
        s = m_eng->fontSize() == gUsFmt[0].size   ? QStringLiteral("見出１(頁見出)")
            : m_eng->fontSize() == gUsFmt[1].size ? QStringLiteral("見出２")
                                                  : QStringLiteral("見出３");
    } else {
        s = QStringLiteral("本文");
    }
    m_pnStatus->setText(s);
}

// ---- toolbar refresh -------------------------------------------------------------------------

void uTxm::RfrTlBar()
{
    const bool present = docPresent();
    const bool inHd = inHeading();
    // The slots are read by number below, so their order must hold. Undo also counts a snapshot
    // flagged for use, because txUndo can restore it without an engine step. The last two slots
    // serve only the comparison.
    const std::array<bool, 7> now = {m_eng->canCopy(),
                                     m_eng->canPaste(),
                                     m_eng->undoCount() != 0 || (m_snapFlag && !m_snap.isEmpty()),
                                     m_eng->redoCount() > 0,
                                     m_edited && present,
                                     present,
                                     inHd};
    // Has its own cache, so the button sets are switched only when the caret enters or leaves a
    // heading.
    if (m_hdCache != inHd) {
        // In a heading the button bar's font and paragraph buttons stop acting.
        inHd ? m_vButton->setButtonSets(0, 0) : m_vButton->setButtonSets(2011, 12);
        m_hdCache = inHd;
    }
    // Runs after every command, so the actions are left alone unless one of the seven states
    // changed.
    if (m_tlCache == now)
        return;
    // Finds an action by its object name; the result is used unchecked, so the toolbar must hold
    // each key named below.
    auto act = [this](const char* key) { return m_tlBar->findChild<QAction*>(QString::fromLatin1(key)); };
    act("New")->setVisible(false);
    act("Open")->setVisible(false);
    act("Save")->setVisible(m_iTy >= 0);
    act("Save")->setEnabled(now[4]);
    for (const char* k : {"Print", "Preview", "Find"})
        act(k)->setEnabled(present);
    act("Cut")->setEnabled(now[0]);
    act("Copy")->setEnabled(now[0]);
    act("Paste")->setEnabled(now[1]);
    act("Undo")->setEnabled(now[2]);
    act("Redo")->setEnabled(now[3]);
    // A button whose command has no handler yet stays disabled, never silent.
    for (QAction* a : m_tlBar->actions())
        if (!JobBuilt(ToolCode(a->objectName())))
            a->setEnabled(false);
    // Stored last, once the buttons match it. The loop above must follow the enabling lines, or
    // they would switch commands without a handler on again.
    m_tlCache = now;
}
