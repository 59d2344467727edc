// The six paragraph styles of the user text formats, the field looks given
// through the same routine, and the colouring that keeps typed fields visible
// after a range was restyled.
#include "editor/uTxm.h"

#include "core/Frmt.h"
#include "core/UserTextFormat.h"
#include "platform/base/Prompt.h"

#include <QLineEdit>
#include <exception>

namespace {
using ptext::TxBreak;
// A paragraph end or line break the user made, or the edge of a table or text
// frame, which ends a paragraph as well but is never rewritten.
bool endsLine(TxBreak b) { return b == TxBreak::Para || b == TxBreak::Line || b == TxBreak::Structure; }
// Characters of text() that may stand for a break (a quick test before breakAt).
bool mayBreak(QChar c) { return c.unicode() >= ptext::TxChar::Para && c.unicode() <= ptext::TxChar::Page; }
// The look of a hyperlink, tag and tooltip field (style indices 6, 7, 8).
constexpr int kFieldColour[3] = {0xFF8080, 0x808000, 0x404080};
// User text format attributes 6 to 10 by their paragraph members.
constexpr int kIndentMembers[5] = {ptext::TxAttr::IndentLeft, ptext::TxAttr::SpaceBefore, ptext::TxAttr::SpaceAfter,
                                   ptext::TxAttr::IndentRight, ptext::TxAttr::IndentFirst};
} // namespace

void uTxm::jbStyle(const QVariant& vArg, bool&)
{
    const int n = vArg.toInt();
    if (std::abs(n) > 8)
        return;
    txSetSty(qint16(std::abs(n)), std::nullopt, n < 0);
}

void uTxm::SetBreak(ptext::TxEngine& e, int pos, TxBreak kind)
{
    const TxBreak now = e.breakAt(pos);
    if (now == kind || (now != TxBreak::Para && now != TxBreak::Line))
        return;
    e.setSelection(pos, 1);
    e.setSelText(kind == TxBreak::Para ? QStringLiteral("\n") : QStringLiteral("\v"));
}

void uTxm::txSetSty(qint16 iSty, std::optional<int> vCol, bool bAuto)
{
    ptext::TxEngine& e = *m_eng;
    const bool wasSup = m_sup;
    StBusy(true);
    const int s0 = e.selStart(), l0 = e.selLength();
    int r = iSty >= 6 ? 3 : iSty;
    bool apply = true;
    if (r < 3) {
        if (m_iTy < 1) {
            apply = false;
        } else if (e.listSetting() != 1) {
            if (!bAuto)
                Prompt::MsgBox(QStringLiteral("ﾘｽﾄを含む範囲に対しては､見出しのｽﾀｲﾙは設定できません"), Prompt::OkOnly);
            apply = false;
        }
    }
    if (apply) {
        m_view->hide();
        if (!bAuto) {
            bool split = false;
            txNrmBr(r < 3, split);
            if (r >= 3) {
                split = false;
            } else if (!split) {
                const int s = e.selStart();
                split = s < e.textLength() && !endsLine(e.breakAt(s));
            }
            if (r < 3 && split)
                txMkPara();
        }
        int col = 0;
        if (vCol) {
            col = *vCol;
        } else {
            int pg = 0, ln = 0;
            e.inputPosition(pg, ln, col);
        }
        e.setListSetting(1);
        const UserTextFormat& f = gUsFmt[size_t(r)];
        // Paragraph attributes 2 to 5: headings take their own, the rest the plain values.
        const int para[4] = {r >= 3 ? 0 : f.attr[1], r >= 3 ? 0 : f.attr[2], r >= 3 ? 0 : f.attr[3],
                             r >= 3 ? 7936 : f.attr[4]};
        for (int k = 0; k < 4; ++k)
            e.setAttr(ptext::TxAttr::Alignment + k, para[k]);
        // Indents and spacing only at the start of a line while typing; emphasis
        // and supplement keep the paragraph's own.
        if (e.listSetting() == 1 && !(bAuto && col != 0) && r < 4) {
            for (int k = 0; k < 5; ++k)
                e.setAttr(kIndentMembers[k], f.attr[size_t(k) + 5]);
            e.setLineSpacing(0, qRound(float(f.size) * 20.0f * gUsLsp));
        }
        // With an empty selection this sets the typing format at the caret only.
        e.setFontName(f.font);
        e.setFontSize(f.size);
        if (iSty < 6) {
            e.setTextColor(f.colour);
            e.setBold(f.attr[0] != 0);
            e.setBackColor(f.background);
            e.setUnderline(false);
        } else {
            e.setTextColor(kFieldColour[std::min(iSty - 6, 2)]);
            e.setBackColor(0xFFFFFF);
            e.setBold(false);
            e.setUnderline(true);
        }
        if (iSty < 6 && e.selLength() > 0)
            txClrFld(e.selStart(), e.selLength());
        m_curSty = qint16(r);
        m_view->show();
    }
    // Moving the caret would drop the typing format just set at it.
    if (e.selStart() != s0 || e.selLength() != l0)
        e.setSelection(s0, l0);
    m_view->setFocus();
    StBusy(wasSup);
    StyName();
}

void uTxm::txNrmBr(bool bHead, bool& bSplit)
{
    ptext::TxEngine& e = *m_eng;
    const int n = e.textLength();
    if (n == 0)
        return;
    const int s = e.selStart(), l = e.selLength();
    if (bHead) {
        const TxBreak b = s == 0 ? TxBreak::Para : e.breakAt(s - 1);
        const TxBreak last = l > 0 ? e.breakAt(s + l - 1) : TxBreak::None;
        const TxBreak a = s + l >= n ? TxBreak::Line : e.breakAt(s + l);
        if (b == TxBreak::Line)
            SetBreak(e, s - 1, TxBreak::Para);
        else if (!endsLine(b) && b != TxBreak::Page)
            bSplit = true;
        if (!bSplit) {
            if (!endsLine(last) && !endsLine(a)) {
                if (s == 0 && l == n) {
                    e.setSelection(n, 0);
                    e.setSelText(QStringLiteral("\n"));
                }
            } else if (!endsLine(last) && a == TxBreak::Line) {
                SetBreak(e, s + l, TxBreak::Para);
            } else if (last == TxBreak::Line) {
                SetBreak(e, s + l - 1, TxBreak::Para);
            }
        }
        e.setSelection(s, l);
    }
    // The range becomes one paragraph; list paragraphs keep their breaks.
    const QString t = e.text();
    const int end = s + l - (e.breakAt(s + l - 1) == TxBreak::Para ? 1 : 0);
    for (int i = s; i < end; ++i) {
        if (t[i].unicode() != ptext::TxChar::Para || e.breakAt(i) != TxBreak::Para)
            continue;
        e.setSelection(i, 1);
        if (e.listSetting() == 1)
            SetBreak(e, i, TxBreak::Line);
    }
    e.setSelection(s, l);
}

// Makes the caret's line a paragraph of its own and selects its text. A page
// break, or the edge of a table or frame, already ends a paragraph here, so a
// heading beside one needs no break of its own on that side.
void uTxm::txMkPara()
{
    ptext::TxEngine& e = *m_eng;
    const QString t = e.text();
    const int n = int(t.size());
    const int p = std::min(e.selStart(), n);
    int before = -1;
    for (int i = p - 1; i >= 0 && before < 0; --i)
        if (mayBreak(t[i]) && e.breakAt(i) != TxBreak::None)
            before = i;
    if (before >= 0 && e.breakAt(before) == TxBreak::Line)
        SetBreak(e, before, TxBreak::Para);
    int after = -1;
    for (int i = p; i < n && after < 0; ++i)
        if (mayBreak(t[i]) && e.breakAt(i) != TxBreak::None)
            after = i;
    if (after < 0) {
        e.setSelection(n, 0);
        e.setSelText(QStringLiteral("\n"));
        after = n;
    } else if (e.breakAt(after) == TxBreak::Line) {
        SetBreak(e, after, TxBreak::Para);
    }
    // The break itself stays out: selected, it would carry the next paragraph
    // into the paragraph formatting.
    e.setSelection(before + 1, after - before - 1);
}

void uTxm::txClrFld(int nStart, int nLen)
{
    ptext::TxEngine& e = *m_eng;
    const int s = e.selStart(), l = e.selLength();
    const UserTextFormat& body = gUsFmt[3];
    for (int id = e.nextField(0); id != 0; id = e.nextField(id)) {
        try {
            const ptext::TxField f = e.field(id);
            // 1-based inclusive field span against the 0-based range.
            const bool taken = nStart < 0 || (f.start - 1 <= nStart + nLen - 1 && f.end - 1 >= nStart);
            if (!taken || f.type == 0)
                continue;
            e.setCurrentField(id);
            QString kind, target;
            Frmt::SpltLnkKy(f.data, kind, target);
            const int colour = kind == QLatin1String("TG") ? kFieldColour[1]
                : kind == QLatin1String("TP")              ? kFieldColour[2]
                                                           : kFieldColour[0];
            e.setSelection(f.start - 1, f.end - f.start + 1);
            e.setFontName(body.font);
            e.setFontSize(body.size);
            e.setTextColor(colour);
            e.setBold(false);
            e.setStrike(false);
            e.setUnderline(true);
        } catch (const std::exception&) {
            // a field the engine cannot format keeps its look
        }
    }
    e.setSelection(s, l);
}
