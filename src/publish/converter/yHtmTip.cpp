// Tooltip links become titled spans; list items absorb the paragraph and single
// span the export wraps around their text, and drop what their list declares.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QChar CR('\r');
const QChar DQ('"');
} // namespace

// Walks the anchors in tag order, with FndTag moving the index on and a negative index ending the
// walk. sTp holds entries of link text, a tab, the tip and a carriage return; a link without an
// entry there shows the text after #TP_ in its own href.
void yHtm::CnvTip(const QString& sTipCss, const QString& sTp)
{
    for (int a = 0;;) {
        FndTag(a, "a"_L1);
        if (a < 0)
            return;
        TagRec& rA = aTag[a];
        // An anchor closed at once has no text to show, so both its tags are marked, whether or
        // not it is a tooltip link.
        if (a + 1 <= nTag && aTag[a + 1].sTag == "/a"_L1) {
            rA.iDel = -1;
            aTag[a + 1].iDel = -1;
            continue;
        }
        const int t = int(rA.sAtr.indexOf("href=\"#TP_", 0, CI));
        if (t < 0)
            continue;
        // For this type no title is written: the anchor pair goes and the text between stays. rA
        // remains bound to the opening tag while a moves on.
        if (iDtd == 4) {
            rA.iDel = -1;
            FndTag(a, "/a"_L1);
            if (a < 0)
                return;
            aTag[a].iDel = -1;
            continue;
        }
        int v = a;
        FndTag(v, "val"_L1);
        if (v < 0)
            return;
        // Both texts come back to plain text first, so the title is escaped once.
        QString sLink = aTag[v].sTxt;
        T_Ent(sLink);
        // The searched prefix is 10 characters long: with href="#TP_abc" at t = 0, s is 10, q is
        // 13 and the tip is abc.
        const int s = t + 10;
        const int q = int(rA.sAtr.indexOf(DQ, s));
        QString sTip = q < 0 ? rA.sAtr.mid(s) : rA.sAtr.mid(s, q - s);
        T_Ent(sTip);
        const int p = int(sTp.indexOf(sLink + '\t', 0, CI));
        // An empty link text would match the first tab in sTp and take another entry's tip.
        if (p >= 0 && !sLink.isEmpty()) {
            const int b = p + int(sLink.size()) + 1;
            const int e = int(sTp.indexOf(CR, b));
            sTip = e < 0 ? sTp.mid(b) : sTp.mid(b, e - b);
        }
        rA.sTag = "span";
        rA.sTxt = "<span>";
        rA.sAtr = "title=\"" + Esc::text(sLink + " : " + sTip) + "\"";
        rA.sCss = sTipCss;
        a = v;
        FndTag(a, "/a"_L1);
        if (a < 0)
            return;
        aTag[a].sTag = "/span";
        aTag[a].sTxt = "</span>";
    }
}

void yHtm::CnvLi()
{
    for (int l = 0;;) {
        FndTag(l, "li"_L1);
        if (l < 0)
            return;
        TagRec& rL = aTag[l];
        // Links count as well as spans, so a span beside a link is not taken for the wrapper of
        // the whole item.
        int nSpn = 0;
        QString sSpCss;
        for (int i = l;;) {
            FndTag(i, QString());
            if (i < 0 || aTag[i].sTag == "/li"_L1)
                break;
            TagRec& r = aTag[i];
            if (r.sTag == "div"_L1) {
                r.iDel = -1;
                if (!r.sCss.isEmpty())
                    MrgCss(rL.sCss, r.sCss, 1);
            } else if (r.sTag == "/div"_L1) {
                r.iDel = -1;
            } else if (r.sTag == "span"_L1) {
                if (nSpn == 0)
                    sSpCss = r.sCss;
                ++nSpn;
            } else if (r.sTag == "a"_L1) {
                ++nSpn;
            }
        }
        // With two spans, or one span and a link, the count is 2 and the item keeps them, since
        // their style covers only part of its text.
        if (!sSpCss.isEmpty() && nSpn == 1) {
            MrgCss(rL.sCss, sSpCss, 1);
            for (int i = l;;) {
                FndTag(i, QString());
                if (i < 0 || aTag[i].sTag == "/li"_L1)
                    break;
                if (aTag[i].sTag == "span"_L1 || aTag[i].sTag == "/span"_L1)
                    aTag[i].iDel = -1;
            }
        }
    }
}

// Only the list's own items: an item of a later or nested list keeps its style.
void yHtm::DelUlDup()
{
    for (int u = 0;;) {
        FndTag(u, "ul"_L1);
        if (u < 0)
            return;
        const QString sUl = aTag[u].sCss;
        // Depth 1 is this list itself; an inner ul or ol raises it to 2 and its end tag brings it
        // back, so the walk ends at 0 on this list's own end tag.
        int nDep = 1;
        for (int i = u; nDep > 0;) {
            FndTag(i, QString());
            if (i < 0)
                break;
            const QString& g = aTag[i].sTag;
            if (g == "ul"_L1 || g == "ol"_L1)
                ++nDep;
            else if (g == "/ul"_L1 || g == "/ol"_L1)
                --nDep;
            else if (g == "li"_L1 && nDep == 1)
                DelCss(aTag[i].sCss, sUl);
        }
    }
}
