// Tables: column widths into a list on the table record (the body writer makes
// the column group from it), one width on the table, each row the height of its
// first cell; tables that follow each other look like one; cells drop what they
// inherit from their row.
#include "publish/converter/yHtm.h"

#include "core/shared/Vb.h"
#include "core/zClt.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Rewrites table records in place, in three passes over aTag. CnvTbl gathers widths from the col
// tags or, without a column group, from the cells of the first row, and stores the list in the
// table record's sTxt. JoinTbl compares neighbouring top-level tables by index, and DelTdDup
// carries the latest row style along to thin out the cells after it.
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// The number between two markers of a style, rounded (0 when missing).
qint64 numBetween(const QString& sCss, const QString& sSt, const QString& sEd)
{
    const int p = int(sCss.indexOf(sSt, 0, CI));
    if (p < 0)
        return 0;
    return qint64(Vb::roundEven(Vb::val(zClt::inst().TsBtwn(sCss.mid(p), sSt, sEd))));
}
} // namespace

// The table's one width declaration; a style that already has it stays as it is.
void yHtm::SetTblW(TagRec& t, const QString& sW)
{
    QString s = TrimB(t.sCss);
    DelAttr(s, "width");
    if (s == ";"_L1)
        s.clear(); // a top-level table's empty style
    // Without the separator "color:red" and "width:100%;" would run together instead of giving
    // "color:red;width:100%;".
    if (!s.isEmpty() && !s.endsWith(';'))
        s += ';';
    if (!t.sCss.contains(sW, CI))
        t.sCss = s + sW;
}

void yHtm::CnvTbl()
{
    for (int t = 0;;) {
        FndTag(t, "table"_L1);
        if (t < 0)
            return;
        TagRec& rT = aTag[t];
        int nRow = 0, nCel = 0, iRow = 0;
        QString sLst;
        qint64 nTot = 0;
        bool bCg = false;
        // Closes the list: "96,192," becomes "96,192" and replaces the table record's own tag
        // text.
        auto endList = [&](const QString& sW) {
            if (sLst.endsWith(','))
                sLst.chop(1);
            SetTblW(rT, yTb == 1 ? QString("width:100%;") : sW);
            rT.sTxt = sLst;
            sLst.clear();
        };
        for (int i = t;;) {
            FndTag(i, QString());
            if (i < 0)
                break;
            TagRec& r = aTag[i];
            const QString& g = r.sTag;
            if (g == "colgroup"_L1) {
                bCg = true;
                r.iDel = -1;
            } else if (g == "col"_L1 || g == "/col"_L1) {
                // Our export closes each column so the tokenizer's depth stays true.
                r.iDel = -1;
                if (g == "col"_L1) {
                    const qint64 w = qint64(Vb::roundEven(Vb::val(zClt::inst().TsBtwn(r.sTxt, "\"", "\""))));
                    nTot += w;
                    sLst += QString::number(w) + ",";
                    ++nCel;
                }
            } else if (g == "/colgroup"_L1) {
                r.iDel = -1;
                // Column widths are pixels, 96 to the inch, and the table's is in points, 72 to
                // the inch: columns of 96 and 192 add up to 288 and give 216pt.
                endList("width:" + Vb::numText(double(nTot) * 72.0 / 96.0) + "pt;");
            } else if (g == "table"_L1) {
                // Jumps over the nested table; the outer search goes on right after t and so comes
                // to it later as a table of its own.
                FndTag(i, "/table"_L1);
                bCg = false;
                if (i < 0)
                    break;
            } else if (g == "tr"_L1) {
                iRow = i;
                ++nRow;
                nCel = 0;
            } else if (g == "td"_L1) {
                ++nCel;
                QString s = r.sCss;
                if (nCel == 1 && iRow > 0) {
                    // Height and width have to be read before DelAttr takes them out of s below. A
                    // missing or zero height adds nothing to the row.
                    const qint64 h = numBetween(s, "height:", "pt");
                    const QString sH = "height:" + QString::number(h) + "pt;";
                    if (h > 0 && !aTag[iRow].sCss.contains(sH, CI))
                        aTag[iRow].sCss = TrimB(aTag[iRow].sCss) + sH;
                }
                if (nRow == 1 && !bCg) {
                    // A cell with no width still adds a 0, so the list keeps one entry for each
                    // cell. Cells of 100 and 50 give "100,50" and, unless yTb is 1, a table of
                    // 150pt.
                    const qint64 w = numBetween(s, "width:", "pt");
                    nTot += w;
                    sLst += QString::number(w) + ",";
                }
                DelAttr(s, "width");
                DelAttr(s, "height");
                r.sCss = s;
            } else if (g == "/tr"_L1) {
                if (nRow == 1 && !bCg)
                    endList("width:" + QString::number(nTot) + "pt;");
            } else if (g == "/table"_L1) {
                break;
            }
        }
    }
}

void yHtm::JoinTbl()
{
    int nDep = 0, iPrev = 0, iEnd = 0;
    for (int i = 1; i < nTag; ++i) {
        if (aTag[i].sTag == "table"_L1) {
            ++nDep;
            // The last table's end tag must be the record just before this one; even a marked
            // record between them counts as a gap.
            if (nDep <= 1 && iPrev > 0 && ChkColW(aTag[iPrev].sAtr, aTag[i].sAtr) && i - iEnd == 1) {
                for (int k = i + 1; k <= nTag && aTag[k].sTag != "/tr"_L1; ++k) {
                    if (aTag[k].sTag != "td"_L1)
                        continue;
                    QString& s = aTag[k].sCss;
                    const int p = int(s.indexOf("border-top", 0, CI));
                    const int q = p < 0 ? -1 : int(s.indexOf("px", p + 10, CI));
                    // Only the number changes: "border-top: 1px solid" becomes "border-top: 0px
                    // solid". A style with no px after border-top is left alone.
                    if (q >= 0)
                        s = s.left(p) + "border-top: 0" + s.mid(q);
                }
            }
            if (nDep == 1)
                iPrev = i;
        } else if (aTag[i].sTag == "/table"_L1) {
            iEnd = i;
            --nDep;
        }
    }
}

void yHtm::DelTdDup()
{
    for (int t = 0;;) {
        FndTag(t, "table"_L1);
        if (t < 0)
            return;
        QString sRow;
        int i = t;
        for (;;) {
            FndTag(i, QString());
            if (i < 0 || aTag[i].sTag == "/table"_L1)
                break;
            // The two default declarations are appended to sRow with no separator, so a row style
            // has to be empty or end in a semicolon.
            if (aTag[i].sTag == "tr"_L1)
                sRow = aTag[i].sCss;
            else if (aTag[i].sTag == "td"_L1)
                DelCss(aTag[i].sCss, sRow + "text-align: left;vertical-align: top;");
        }
        if (i < 0)
            return;
        t = i;
    }
}
