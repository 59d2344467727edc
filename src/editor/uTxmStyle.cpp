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
constexpr ushort kPara = 10, kLine = 11, kPage = 12;
bool isBreak(ushort c) { return c == kPara || c == kLine; }
ushort charAt(const QString& t, int i) { return i >= 0 && i < t.size() ? t[i].unicode() : 0; }
// The look of a hyperlink, tag and tooltip field (style indices 6, 7, 8).
constexpr int kFieldColour[3] = {0xFF8080, 0x808000, 0x404080};
// User text format attributes 6 to 10 by their paragraph members.
constexpr int kIndentMembers[5] = {ptext::TxAttr::IndentLeft, ptext::TxAttr::SpaceBefore, ptext::TxAttr::SpaceAfter,
                                   ptext::TxAttr::IndentRight, ptext::TxAttr::IndentFirst};
}

void uTxm::jbStyle(const QVariant& vArg, bool&)
{
    const int n = vArg.toInt();
    if (std::abs(n) > 8)
        return;
    txSetSty(qint16(std::abs(n)), std::nullopt, n < 0);
}

// Replaces the one character at pos by a break ("\n" paragraph, "\v" line).
static void replaceAt(ptext::TxEngine& e, int pos, const char* br)
{
    e.setSelection(pos, 1);
    e.setSelText(QString::fromLatin1(br));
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
                split = s < e.textLength() && !isBreak(charAt(e.text(), s));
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
                e.setAttr(kIndentMembers[k], f.attr[size_t(5 + k)]);
            e.setLineSpacing(0, int(float(f.size) * 20.0f * gUsLsp + 0.5f));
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
    if (e.textLength() == 0)
        return;
    const int s = e.selStart(), l = e.selLength();
    if (bHead) {
        const QString t = e.text();
        const int n = int(t.size());
        const ushort b = s == 0 ? kPara : charAt(t, s - 1);
        const ushort last = l > 0 ? charAt(t, s + l - 1) : 0;
        const ushort a = s + l >= n ? kLine : charAt(t, s + l);
        if (b == kLine)
            replaceAt(e, s - 1, "\n");
        else if (b != kPara && b != kPage)
            bSplit = true;
        if (!bSplit) {
            if (!isBreak(last) && !isBreak(a)) {
                if (s == 0 && l == n) {
                    e.setSelection(n, 0);
                    e.setSelText(QStringLiteral("\n"));
                }
            } else if (!isBreak(last) && a == kLine) {
                replaceAt(e, s + l, "\n");
            } else if (last == kLine) {
                replaceAt(e, s + l - 1, "\n");
            }
        }
        e.setSelection(s, l);
    }
    // The range becomes one paragraph; list paragraphs keep their breaks.
    QString sel = e.text().mid(s, l);
    if (sel.endsWith(QChar(kPara)))
        sel.chop(1);
    for (int i = 0; i < sel.size(); ++i) {
        if (sel[i].unicode() != kPara)
            continue;
        e.setSelection(s + i, 1);
        if (e.listSetting() == 1)
            e.setSelText(QStringLiteral("\v"));
    }
    e.setSelection(s, l);
}

// Makes the caret's line a paragraph of its own and selects its text. A page
// break already ends a paragraph here, so a heading beside one needs no break of
// its own on that side.
void uTxm::txMkPara()
{
    ptext::TxEngine& e = *m_eng;
    const QString t = e.text();
    const int n = int(t.size());
    const int p = std::min(e.selStart(), n);
    int before = -1;
    for (int i = p - 1; i >= 0 && before < 0; --i)
        if (isBreak(charAt(t, i)) || charAt(t, i) == kPage)
            before = i;
    if (before >= 0 && charAt(t, before) == kLine)
        replaceAt(e, before, "\n");
    int after = -1;
    for (int i = p; i < n && after < 0; ++i)
        if (isBreak(charAt(t, i)) || charAt(t, i) == kPage)
            after = i;
    if (after < 0) {
        e.setSelection(n, 0);
        e.setSelText(QStringLiteral("\n"));
        after = n;
    } else if (charAt(t, after) == kLine) {
        replaceAt(e, after, "\n");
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
            const int colour = kind == QLatin1String("TG")   ? kFieldColour[1]
                               : kind == QLatin1String("TP") ? kFieldColour[2]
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
