// The text-frame commands (rtActTL): a page laid out as two or three frames, a
// preview that shows the numbers a template caller uses for fields, frames and
// table cells, and emptying, exporting frames.
#include "editor/uTxm.h"

#include "editordlg/sbTvw.h"
#include "platform/base/Prompt.h"

namespace {
constexpr int kCellLabelColor = 0x808040; // RGB(64, 128, 128)

// The tables of a document's text frames (the main text's table list holds them too).
QList<int> tablesInFrames(ptext::TxEngine& e)
{
    QList<int> ids;
    for (int f = e.nextObject(32, 0); f != 0; f = e.nextObject(32, f))
        if (e.activateFrame(f))
            ids << e.tableIds();
    e.activateFrame(0);
    return ids;
}
} // namespace

void uTxm::rtActTL(qint16 iJb)
{
    Busy busy(*this);
    switch (iJb) {
    case tfNumbers:
        txShwFdTf();
        break;
    case tfTwoFrames:
    case tfThreeFrames:
        txInitTF(iJb == tfTwoFrames ? 2 : 3);
        break;
    case tfEmpty:
    case tfEmptySave:
    case tfEmptyOpen:
        if (m_curFrame > 0 && m_eng->activateFrame(m_curFrame)) {
            m_eng->setText(QString());
            if (iJb == tfEmptySave) {
                QString none;
                txSaveAs(none, false);
            } else if (iJb == tfEmptyOpen) {
                txOpnFile(false, false);
            }
        }
        break;
    case tfEmptyAll:
        if (m_eng->activateFrame(0)) {
            QList<int> frames;
            for (int f = m_eng->nextObject(32, 0); f != 0; f = m_eng->nextObject(32, f))
                frames << f;
            for (int f : std::as_const(frames))
                if (m_eng->activateFrame(f))
                    m_eng->setText(QString());
            m_eng->activateFrame(0);
        }
        break;
    case tfOpenAll: {
        // A document file into every text frame, then back to where the caret was.
        const int pos = m_eng->selStart(), frame = m_curFrame;
        m_curFrame = -1;
        txOpnFile(false, false);
        m_curFrame = frame;
        m_eng->activateFrame(std::max(frame, 0));
        m_eng->setSelection(pos, 0);
        break;
    }
    default:
        break;
    }
}

// An empty page of one frame the size of half the page's text area (n = 2), or
// of a third with a second frame of the remaining two thirds below it (n = 3).
void uTxm::txInitTF(int n)
{
    ptext::TxEngine& e = *m_eng;
    if (!e.isEmpty()
        && Prompt::MsgBox(QStringLiteral("文書は初期化されますが良いですか"), Prompt::OkCancel) != Prompt::Ok)
        return;
    e.activateFrame(0);
    e.clear();
    const ptext::TxPage p = e.page();
    const int w = qRound(p.width - p.left - p.right);
    const int h = qRound(p.height / n - p.top - p.bottom);
    e.setSelection(0, 0);
    e.insertFrame(-1, 1, 0, 0, w, h, 1, 0, 0, 0, 0);
    if (n == 3)
        e.insertFrame(-1, 1, 0, 0, w, 2 * h + qRound(p.top + p.bottom), 1, 0, 0, 0, 0);
    bDcEdt(true);
}

// Labels every blank cell of the active text part's tables (but those in skip)
// with "table,row,column" in small teal type; iNo counts the tables.
void uTxm::txNumCel(ptext::TxEngine& e, int& iNo, const QList<int>& skip)
{
    for (int t : e.tableIds()) {
        if (skip.contains(t))
            continue;
        for (int r = 1; r <= e.rowCount(t); ++r) {
            for (int c = 1; c <= e.columnCount(t); ++c) {
                if (!e.cellText(t, r, c).trimmed().isEmpty())
                    continue;
                const QString label = QStringLiteral("%1,%2,%3").arg(iNo).arg(r).arg(c);
                e.setCellText(t, r, c, label);
                e.setSelection(e.cellStart(t, r, c) - 1, int(label.size()));
                e.setTextColor(kCellLabelColor);
                e.setFontSize(9);
            }
        }
        ++iNo;
    }
}

// Shows, in the page view, a copy of the page in which each fill-in field reads
// "FD:n", each frame starts with "TF:n" and blank cells carry their numbers; the
// page in the editor stays as it is.
void uTxm::txShwFdTf()
{
    ptext::TxEngine copy;
    copy.setPage(m_eng->page());
    if (!copy.load(m_eng->save(ptext::FmtSnapshot), ptext::FmtSnapshot))
        return;
    int n = 0;
    for (int id = copy.nextField(0); id != 0; id = copy.nextField(id))
        if (copy.fieldType(id) == 1)
            copy.setFieldText(id, QStringLiteral("FD:%1").arg(++n));
    int table = 1;
    const QList<int> framed = tablesInFrames(copy);
    txNumCel(copy, table, framed);
    n = 0;
    for (int f = copy.nextObject(32, 0); f != 0; f = copy.nextObject(32, f)) {
        if (!copy.activateFrame(f))
            continue;
        // The label goes in front, so that the frame's tables keep their cell labels.
        copy.setSelection(0, 0);
        copy.setSelText(QStringLiteral("TF:%1\n").arg(++n));
        txNumCel(copy, table, {});
    }
    copy.activateFrame(0);
    sbTvw::inst().cAct(&copy, QString(), QString());
}
