// Editing commands that take more than one engine call: new document, the
// character-format sample, tables, the font and colour dialogs, input method.
#include "editor/uTxm.h"

#include "core/UserTextFormat.h"
#include "platform/base/Prompt.h"
#include "editordlg/sbTxm.h"
#include "platform/text/TxDialogs.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>

bool uTxm::txNewDoc(int mode)
{
    if (m_edited) {
        // キャンセル, or a save the user asked for that fails, keeps the document as it is.
        if (m_iTy >= 0 && !leaveEdit())
            return false;
        bDcEdt(false);
    }
    if (mode == 1 && m_curFrame == 0) {
        Busy busy(*this);
        m_eng->clear();
        m_snap.clear();
        if (m_titleShown)
            m_title->clear();
    }
    StSize(false);
    m_view->show();
    m_curFile.clear();
    LdTxSet(mode);
    return true;
}

// ---- character-format sample ----------------------------------------------------------

void uTxm::txFmtCpy(int mode)
{
    const UserTextFormat& body = gUsFmt[3];
    if (mode == 0 || mode == 1) {
        m_eng->setSelLength(1);
        m_sample.color = m_eng->textColor();
        const int back = m_eng->backColor();
        m_sample.back = back < 0 ? 0xFFFFFF : back;
        if (mode == 1) {
            m_sample.font = m_eng->fontName();
            m_sample.size = m_eng->fontSize();
            m_sample.bold = m_eng->bold();
            m_sample.italic = m_eng->italic();
            m_sample.underline = m_eng->underline();
            m_sample.strike = m_eng->strike();
        } else {
            m_sample.font = body.font;
            m_sample.size = body.size;
            m_sample.bold = body.attr[0] == 1;
            m_sample.italic = m_sample.underline = m_sample.strike = false;
        }
        showSample();
    } else if (mode == 2) {
        m_eng->setTextColor(m_sample.color);
        // Inside a table a white sample keeps the cell's own background.
        if (m_eng->tableAtInput() == 0 || m_sample.back != 0xFFFFFF)
            m_eng->setBackColor(m_sample.back);
        if (!m_sample.font.isEmpty())
            m_eng->setFontName(m_sample.font);
        if (m_sample.size > 0)
            m_eng->setFontSize(m_sample.size);
        m_eng->setBold(m_sample.bold);
        m_eng->setItalic(m_sample.italic);
        m_eng->setUnderline(m_sample.underline);
        m_eng->setStrike(m_sample.strike);
    }
    m_view->setFocus();
}

void uTxm::showSample()
{
    QPalette pal = m_cmTfm->palette();
    pal.setColor(QPalette::ButtonText, ptext::winToColor(m_sample.color));
    pal.setColor(QPalette::Button, ptext::winToColor(m_sample.back));
    m_cmTfm->setPalette(pal);
    QFont f = m_cmTfm->font();
    if (!m_sample.font.isEmpty())
        f.setFamily(m_sample.font);
    f.setBold(m_sample.bold);
    f.setItalic(m_sample.italic);
    f.setUnderline(m_sample.underline);
    f.setStrikeOut(m_sample.strike);
    m_cmTfm->setFont(f);
}

// ---- tables ---------------------------------------------------------------------------------

void uTxm::txTblIns(const QString& what)
{
    if (what == QStringLiteral("表")) {
        dlgAct(TxDlg::Table);
    } else if (what == QStringLiteral("左") || what == QStringLiteral("右")) {
        m_eng->insertColumn(what == QStringLiteral("左") ? 1 : 2);
    } else if (what == QStringLiteral("上") || what == QStringLiteral("下")) {
        m_eng->insertRows(what == QStringLiteral("上") ? 1 : 2, 1);
    }
}

void uTxm::txTblSpl(const QString& what)
{
    if (what == QStringLiteral("上") || what == QStringLiteral("下"))
        m_eng->splitTable(what == QStringLiteral("上") ? 1 : 2);
}

void uTxm::txTblDel(const QString& what)
{
    if (what == QStringLiteral("表")) {
        txTblSel(what);
        m_eng->deleteSelectedRows();
    } else if (what == QStringLiteral("列")) {
        m_eng->deleteColumn();
    } else if (what == QStringLiteral("行")) {
        m_eng->deleteSelectedRows();
    }
}

void uTxm::txTblSel(const QString& what)
{
    const int t = m_eng->tableAtInput();
    if (t <= 0)
        return;
    const int row = m_eng->currentRow(), col = m_eng->currentColumn();
    // Positions of the engine are 0-based: a range ends right after the last
    // cell's text, inside the table (one more would leave it).
    auto cellEnd = [&](int r, int c) { return m_eng->cellStart(t, r, c) - 1 + m_eng->cellTextLength(t, r, c); };
    int start = 0, len = 0;
    if (what == QStringLiteral("表")) {
        start = m_eng->cellStart(t, 1, 1) - 1;
        len = cellEnd(m_eng->rowCount(t), m_eng->columnCount(t)) - start;
    } else if (what == QStringLiteral("行")) {
        start = m_eng->cellStart(t, row, 1) - 1;
        len = cellEnd(row, m_eng->columnCount(t)) - start;
    } else if (what == QStringLiteral("ｾﾙ")) {
        // The cell's text: one character more would reach into the next cell here.
        start = m_eng->cellStart(t, row, col) - 1;
        len = m_eng->cellTextLength(t, row, col);
    } else {
        return;
    }
    m_eng->setSelection(start, len);
}

// ---- dialogs of the engine's character format ------------------------------------------

void uTxm::jbFont(const QVariant&, bool& ok) { ok = ptext::TxDialogs::font(*m_eng, m_owner ? m_owner.data() : this); }

int uTxm::nClrDlg(const QString& sTtl)
{
    QColorDialog dlg(ptext::winToColor(m_lastColor), m_owner ? m_owner.data() : this);
    dlg.setWindowTitle(sTtl);
    if (Prompt::Exec(&dlg) != QDialog::Accepted)
        return -1;
    m_lastColor = ptext::colorToWin(dlg.selectedColor());
    return m_lastColor;
}

void uTxm::jbColor(const QVariant&, bool& ok)
{
    const int c = nClrDlg(QStringLiteral("文字色"));
    if (c < 0)
        return;
    m_eng->setTextColor(c);
    ok = true;
}

// The engine's paragraph, list and table dialogs: success when confirmed.
void uTxm::jbPara(const QVariant&, bool& ok)
{
    ok = ptext::TxDialogs::paragraph(*m_eng, m_owner ? m_owner.data() : this);
}

void uTxm::jbList(const QVariant&, bool& ok) { ok = ptext::TxDialogs::list(*m_eng, m_owner ? m_owner.data() : this); }

void uTxm::jbTblProp(const QVariant& vArg, bool& ok)
{
    txTblSel(vArg.toString());
    ok = ptext::TxDialogs::table(*m_eng, m_owner ? m_owner.data() : this);
}

// ---- input method ------------------------------------------------------------------------

// The platform's input method framework keeps its own on/off state per input
// context and offers no portable switch: the wanted state is kept, and the
// engine's view keeps input-method input enabled.
void uTxm::txIME(bool bIME) { m_imeOn = bIME; }
