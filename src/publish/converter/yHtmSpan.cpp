// Presentation attributes into styles, wrappers that carry nothing removed, a
// paragraph's single span merged into it, paragraphs inside cells unwrapped.
#include "publish/converter/yHtm.h"

#include "core/zClt.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Simplifies the flat list of tag records aTag[1..nTag]. Nothing is erased from the list: a pass
// sets iDel to -1 and later FndTag calls step over that record, so a pass works on what earlier
// ones left. Checks by index, such as aTag[i - 1] or TagAt, still see marked records. Styles move
// outwards: from attributes into sCss, from a lone span into its paragraph, from paragraphs and
// spans into their cell.
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// A highlighted or titled span counts as two, so it is never merged away.
bool markedSpan(const TagRec& r) { return r.sCss.contains("background"_L1, CI) || r.sAtr.contains("title="_L1, CI); }
} // namespace

// Only a line with nothing in it is empty: "?", "€" or an emoji is page text.
bool yHtm::EmptyTxt(int i) const
{
    return i >= 1 && i <= nTag && aTag[i].sTag == "val"_L1 && TrimB(aTag[i].sTxt).isEmpty();
}

bool yHtm::TagAt(int i, const char* sNm) const { return i >= 1 && i <= nTag && aTag[i].sTag == QLatin1String(sNm); }

// Has to run before the cell passes: TdMixed reads alignment from sCss alone, so an align
// attribute still in sAtr would count as left.
void yHtm::AttrCss()
{
    for (int i = 1; i <= nTag; ++i) {
        TagRec& r = aTag[i];
        if (r.sTag == "div"_L1) {
            MovAttr(r.sAtr, r.sCss, "align", "text-align");
        } else if (r.sTag == "tr"_L1 || r.sTag == "td"_L1) {
            MovAttr(r.sAtr, r.sCss, "align", "text-align");
            MovAttr(r.sAtr, r.sCss, "valign", "vertical-align");
            MovAttr(r.sAtr, r.sCss, "bgcolor", "background-color");
        } else if (r.sTag == "ul"_L1 || r.sTag == "li"_L1) {
            MovAttr(r.sAtr, r.sCss, "type", "list-style-type");
        }
    }
}

void yHtm::DelSpnImg()
{
    for (int i = 2; i <= nTag - 1;) {
        if (aTag[i].sTag == "img"_L1 || aTag[i].sTag == "br"_L1) {
            if (aTag[i - 1].sTag == "span"_L1 && aTag[i + 1].sTag == "/span"_L1) {
                aTag[i - 1].iDel = -1;
                aTag[i + 1].iDel = -1;
            }
            // The record after a picture or break cannot match itself, since what stands before it
            // is no span, so it is skipped.
            i += 2;
        } else {
            ++i;
        }
    }
}

void yHtm::DelEmpty()
{
    for (int s = 0;;) {
        FndTag(s, "span"_L1);
        if (s < 0)
            break;
        int n = s;
        // An empty name makes FndTag stop at the next live record of whatever kind, so a span
        // whose content was marked earlier counts as empty too.
        FndTag(n, QString());
        if (n < 0)
            break;
        if (aTag[n].sTag == "/span"_L1) {
            aTag[s].iDel = -1;
            aTag[n].iDel = -1;
        }
        s = n;
    }
    for (int d = 0;;) {
        FndTag(d, "div"_L1);
        if (d < 0)
            break;
        if (TagAt(d + 1, "/div")) {
            aTag[d].iDel = aTag[d + 1].iDel = -1;
        } else if (EmptyTxt(d + 1) && TagAt(d + 2, "/div")) {
            aTag[d].iDel = aTag[d + 1].iDel = aTag[d + 2].iDel = -1;
        }
    }
    for (int a = 0;;) {
        FndTag(a, "a"_L1);
        if (a < 0)
            break;
        // Only sAtr decides: a style already moved to sCss does not keep the anchor. The text
        // inside it stays.
        if (!TrimB(aTag[a].sAtr).isEmpty())
            continue;
        aTag[a].iDel = -1;
        FndTag(a, "/a"_L1);
        if (a < 0)
            break;
        aTag[a].iDel = -1;
    }
}

void yHtm::DelSpnSp()
{
    for (int i = 2; i < nTag; ++i)
        if (aTag[i].iDel == 0 && aTag[i].sTxt == "&nbsp;"_L1 && aTag[i - 1].sTag == "span"_L1
            && aTag[i + 1].sTag == "/span"_L1)
            aTag[i - 1].iDel = aTag[i + 1].iDel = -1;
}

// The end span is looked for in this paragraph only: an earlier paragraph's end
// span is never taken away.
void yHtm::MrgDivSpn()
{
    for (int d = 0;;) {
        FndTag(d, "div"_L1);
        if (d < 0)
            return;
        // A plain span counts 1, a marked span 2 and a link 1; only a total of 1 that came from a
        // span is merged. Span, text, end span gives 1, but with a link inside it gives 2 and the
        // span stays.
        int nSpn = 0, iSpn = -1, iEnd = -1;
        for (int i = d;;) {
            FndTag(i, QString());
            if (i < 0 || aTag[i].sTag == "/div"_L1)
                break;
            const TagRec& r = aTag[i];
            if (r.sTag == "span"_L1) {
                nSpn += markedSpan(r) ? 2 : 1;
                iSpn = i;
            } else if (r.sTag == "a"_L1) {
                ++nSpn;
            } else if (r.sTag == "/span"_L1) {
                iEnd = i;
            }
        }
        if (nSpn == 1 && iSpn > 0 && iEnd > 0) {
            MrgCss(aTag[d].sCss, aTag[iSpn].sCss, 0);
            aTag[iSpn].iDel = aTag[iEnd].iDel = -1;
        }
    }
}

// Empty paragraphs go first: one left inside a cell would have its end tag turned into a line
// break by TdUnwrap.
void yHtm::CnvTdDiv()
{
    // Paragraphs with no text at all.
    for (int d = 0;;) {
        FndTag(d, "div"_L1);
        if (d < 0)
            break;
        QString sAcc;
        int i = d;
        for (;;) {
            FndTag(i, QString());
            if (i < 0 || aTag[i].sTag == "/div"_L1)
                break;
            if (aTag[i].sTag == "val"_L1)
                sAcc += TrimB(aTag[i].sTxt);
            else
                sAcc = "*";
        }
        // A tag inside, such as a picture, has set sAcc to "*" and so keeps the paragraph. With no
        // end tag i is -1 and nothing is marked.
        if (i > 0 && sAcc.isEmpty())
            aTag[d].iDel = aTag[i].iDel = -1;
    }
    for (int t = 0;;) {
        FndTag(t, "td"_L1);
        if (t < 0)
            return;
        int nSpn = 0;
        const int iEnd = TdMixed(t, nSpn);
        if (iEnd < 0)
            continue;
        TdUnwrap(t, nSpn);
    }
}

// Inspects a cell: -1 when its paragraphs differ in alignment or carry a margin,
// so they must stay; otherwise the index where the inspection stopped.
int yHtm::TdMixed(int t, int& nSpn) const
{
    QString sAlPrev, sSpPrev;
    int i = t;
    for (;;) {
        FndTag(i, QString());
        if (i < 0 || aTag[i].sTag == "/td"_L1)
            return i < 0 ? nTag : i;
        const TagRec& r = aTag[i];
        if (r.sTag == "div"_L1) {
            // A paragraph without text-align counts as left, so one such paragraph followed by a
            // centred one makes the cell mixed.
            const QString sAl =
                r.sCss.contains("text-align", CI) ? zClt::inst().TsBtwn(r.sCss, "text-align:", ";") : QString("left");
            if ((!sAlPrev.isEmpty() && sAlPrev != sAl) || r.sCss.contains("margin"))
                return -1;
            sAlPrev = sAl;
        } else if (r.sTag == "span"_L1) {
            if (markedSpan(r)) {
                nSpn += 2;
            } else {
                // Neighbouring spans of one style count once: styles A, A give 1 and A, B give 2.
                // TdUnwrap dissolves spans only at 1.
                if (r.sCss != sSpPrev)
                    ++nSpn;
                sSpPrev = r.sCss;
            }
        }
    }
}

void yHtm::TdUnwrap(int t, int nSpn)
{
    // A working copy, stored only at the end tag; a cell without one keeps its own style.
    QString sC = aTag[t].sCss;
    for (int i = t;;) {
        FndTag(i, QString());
        if (i < 0)
            return;
        TagRec& r = aTag[i];
        if (r.sTag == "div"_L1) {
            r.iDel = -1;
            if (!r.sCss.isEmpty())
                MrgCss(sC, r.sCss, 1);
        } else if (r.sTag == "span"_L1 && nSpn == 1) {
            r.iDel = -1;
            if (!r.sCss.isEmpty())
                MrgCss(sC, r.sCss, 0);
        } else if (r.sTag == "/div"_L1) {
            // The opening div is gone, so its end becomes a br record of kind 0, as FillRec gives
            // a br. An img two records back, as in img, /span, /div, gets two breaks.
            r.sTag = "br";
            r.iKnd = 0;
            r.sTxt = TagAt(i - 2, "img") ? "<br><br>" : "<br>";
        } else if (r.sTag == "/span"_L1 && nSpn == 1) {
            r.iDel = -1;
        } else if (r.sTag == "/td"_L1) {
            for (const char* d : {"padding-left: 1px;", "padding-right: 1px;", "margin-bottom: 4pt;"})
                sC.remove(d);
            sC.replace("  ", " ");
            aTag[t].sCss = TrimB(sC);
            return;
        }
    }
}

void yHtm::DelSpnTr()
{
    for (int i = 1; i <= nTag; ++i) {
        TagRec& r = aTag[i];
        if (r.iDel != 0 || r.iKnd == -1)
            continue;
        if (r.sTag == "span"_L1 && TrimB(r.sCss).isEmpty() && TrimB(r.sAtr).isEmpty()) {
            r.iDel = -1;
            int k = i + 1;
            while (k <= nTag && aTag[k].sTag != "/span"_L1)
                ++k;
            if (k <= nTag) {
                aTag[k].iDel = -1;
                i = k;
            }
        } else if (r.sTag == "body"_L1) {
            // FillRec has already given the body's style, less its background colour, to the
            // top-level elements, so the tag can go bare.
            r.sAtr.clear();
            r.sCss.clear();
        } else if (r.sTag == "tr"_L1) {
            r.sCss.remove("text-align:left;");
            r.sCss.remove("vertical-align:top;");
        }
    }
}
