// Reformat (paragraphs of one look joined by line breaks, trailing blanks and
// breaks tidied) and the left indent by characters.
#include "editor/uTxm.h"
#include "platform/base/Esc.h"

#include "core/UserTextFormat.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"

#include <array>
#include <cmath>

namespace {
using ptext::TxBreak;
constexpr ushort kBlank = 32;

// A blank, or a paragraph end or line break the user made (the edges of tables
// and text frames read as paragraph ends but are neither).
bool isWhite(const ptext::TxEngine& e, const QString& t, int i)
{
    if (t[i].unicode() == kBlank)
        return true;
    const TxBreak b = e.breakAt(i);
    return b == TxBreak::Para || b == TxBreak::Line;
}

// The first break of the kind at or after from, skipping the edges of tables
// and frames; -1 when there is none.
int nextBreak(const ptext::TxEngine& e, const QString& t, TxBreak kind, int from)
{
    const QChar ch(kind == TxBreak::Para ? ptext::TxChar::Para : ptext::TxChar::Line);
    for (int i = int(t.indexOf(ch, from)); i >= 0; i = int(t.indexOf(ch, i + 1)))
        if (e.breakAt(i) == kind)
            return i;
    return -1;
}

// The paragraph members compared before two paragraphs are joined.
std::array<int, 4> joinLook(const ptext::TxEngine& e)
{
    using namespace ptext::TxAttr;
    return {e.attr(SpaceBefore), e.attr(SpaceAfter), e.attr(IndentLeft), e.attr(Alignment)};
}
} // namespace

void uTxm::jbReformat(const QVariant&, bool&)
{
    m_eng->setSelLength(0);
    txMrgPara();
    txTrimEnd();
    txClrFld(-1, 0);
}

void uTxm::jbIndent(const QVariant& vArg, bool& ok) { txIndent(vArg, ok); }

void uTxm::txMrgPara()
{
    ptext::TxEngine& e = *m_eng;
    m_view->hide();
    if (e.selLength() == 0) {
        const QString t = e.text();
        const int n = int(t.size());
        for (int i = 0; i < n; ++i) {
            if (e.breakAt(i) != TxBreak::Para)
                continue;
            const int p = i + 1; // 1-based position of the paragraph end
            if (n - p < 2)
                break;
            if (p < 3 || e.listSetting() != 1)
                continue;
            e.setSelStart(p - 1);
            const auto before = joinLook(e);
            e.setSelStart(p + 1);
            if (joinLook(e) == before)
                SetBreak(e, p - 1, TxBreak::Line);
        }
    } else {
        const int s = e.selStart(), l = e.selLength();
        const QString t = e.selText();
        e.setSelLength(0);
        for (int i = 0; i < t.size(); ++i) {
            if (e.breakAt(s + i) != TxBreak::Para)
                continue;
            const int p = i + 1;
            if (s + p < 3)
                continue;
            e.setSelStart(s + p - 1);
            if (e.listSetting() != 1)
                continue;
            e.setSelStart(s + p + 1);
            if (e.listSetting() != 1)
                continue;
            SetBreak(e, s + p - 1, TxBreak::Line);
        }
        e.setSelection(s, l);
    }
    m_view->show();
}

void uTxm::txTrimEnd()
{
    using namespace ptext::TxAttr;
    ptext::TxEngine& e = *m_eng;
    m_view->hide();
    // The end of the document keeps at most one blank or break, and the paragraph
    // format of the character that stays last.
    for (;;) {
        const QString t = e.text();
        const int n = int(t.size());
        if (n < 2 || !isWhite(e, t, n - 1) || !isWhite(e, t, n - 2))
            break;
        e.setSelection(n - 2, 1);
        const int m78 = e.attr(SpaceBefore), m75 = e.attr(IndentLeft), m79 = e.attr(SpaceAfter);
        const int m53 = e.attr(Kept53), m48 = e.attr(Kept48);
        e.setSelection(n - 1, 1);
        e.setSelText(QString());
        if (e.textLength() >= n)
            break;
        e.setAttr(SpaceBefore, m78);
        e.setAttr(IndentLeft, m75);
        e.setAttr(SpaceAfter, m79);
        if (m53 != 0)
            e.setAttr(Kept53, m53);
        if (m48 != 0)
            e.setAttr(Kept48, m48);
    }
    // Blanks before paragraph ends, then before line breaks.
    for (TxBreak br : {TxBreak::Para, TxBreak::Line}) {
        int from = 0;
        for (;;) {
            const QString t = e.text();
            const int i = nextBreak(e, t, br, from);
            if (i <= 0)
                break;
            if (t[i - 1].unicode() == kBlank) {
                e.setSelection(i - 1, 1);
                e.setSelText(QString());
                from = i - 1;
            } else {
                from = i + 1;
            }
        }
    }
    e.setSelection(e.textLength(), 0);
    m_view->show();
}

void uTxm::txIndent(const QVariant& vArg, bool& ok)
{
    using namespace ptext::TxAttr;
    ptext::TxEngine& e = *m_eng;
    ok = false;
    const UserTextFormat& body = gUsFmt[3];
    if (e.fontSize() > body.size && e.attr(IndentLeft) > 0) {
        Prompt::MsgBox(QStringLiteral("見出し部には、設定できません (Htmではｽﾀｲﾙｼｰﾄで設定します)"), Prompt::OkOnly);
        return;
    }
    QString sel = e.selText();
    if (sel.isEmpty()) {
        Prompt::MsgBox(QStringLiteral("範囲が指定されていません"), Prompt::OkOnly);
        return;
    }
    const QChar para(ptext::TxChar::Para);
    if (sel.startsWith(para))
        sel.remove(0, 1);
    if (sel.endsWith(para))
        sel.chop(1);
    if (sel.contains(para)) {
        if (m_iTy >= 2) {
            Prompt::MsgBox(QStringLiteral("複数の段落にまたがっています"), Prompt::OkOnly);
            return;
        }
        txMrgPara();
    }
    const double one = double(body.size) * 20; // one character of indent, twips
    double indent = 0;
    if (vArg.toString() == QLatin1String("1")) {
        bool answered = false;
        const QString cur = QString::number(e.attr(IndentLeft) / one);
        const QString s = Prompt::InputBox(QStringLiteral("左ｲﾝﾃﾞﾝﾄの文字数を指定して下さい"),
                                           QStringLiteral("字下げ(字上げ)"), cur, &answered);
        if (!answered)
            return;
        // Only a number whose indent fits the paragraph format is applied.
        bool isNum = false;
        const double chars = Esc::narrow(s.trimmed()).toDouble(&isNum);
        indent = std::round(chars * one);
        if (!isNum || !std::isfinite(indent) || std::abs(indent) > 32767) {
            Prompt::MsgBox(QStringLiteral("字下げの文字数には数値を指定して下さい"), Prompt::OkOnly);
            return;
        }
    } else {
        indent = e.attr(IndentLeft) + one;
    }
    m_view->hide();
    bool split = false;
    txNrmBr(true, split);
    e.setAttr(IndentLeft, int(indent));
    m_view->show();
    ok = true;
}
