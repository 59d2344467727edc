// The records written back as the page body: one element per line, two blanks per
// nesting level, elements left open by the records closed where the next end tag
// needs it.
#include "publish/converter/yHtm.h"

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString CRLF = "\r\n";

int levelOf(const QString& sTag)
{
    const QString n = sTag.startsWith('/') ? sTag.mid(1) : sTag;
    if (n == "body" || n == "html")
        return 0;
    if (n == "table" || n == "div")
        return 1;
    if (n == "tr" || n == "ol" || n == "ul" || n == "h1" || n == "h3" || n == "h5")
        return 2;
    if (n == "td" || n == "li")
        return 3;
    if (n == "a" || n == "img" || n == "span")
        return 4;
    return -1;
}

QString blanks(int nLvl) { return QString(2 * qMax(0, nLvl), ' '); }
} // namespace

void yHtm::SetLvl()
{
    for (int i = 1; i <= nTag; ++i)
        if (aTag[i].iDel == 0)
            aTag[i].iLvl = levelOf(aTag[i].sTag);
}

void yHtm::PutBody(QString& sBdX)
{
    sBdX.clear();
    QString sStk = ".html";
    int nPrev = 0;
    QString sSpCls; // class of the open span on book pages
    for (int i = 1; i <= nTag; ++i) {
        const TagRec& r = aTag[i];
        if (r.iDel != 0)
            continue;
        if (r.sTag == "###") {
            PutFrm(sBdX, r);
            continue;
        }
        QString sT = r.sTxt;
        QString sN = r.sTag;
        sN.remove('/');
        if (iDtd == 4 && sN == "span")
            sSpCls = r.iKnd == 1 ? r.sCls : QString();

        if (sN == "col") {
            QString a = r.sAtr;
            if (a.endsWith('/'))
                a.chop(1);
            sT = "<col " + a + ">";
        } else if (sN == "img" || r.iKnd == 1) {
            if (sN != "img")
                sStk += "." + sN;
            sT = "<" + sN + " " + r.sAtr;
            if (!r.sCls.isEmpty())
                sT = TrimB(sT) + " class=\"" + r.sCls + "\"";
            sT = TrimB(sT) + ">";
            sT.replace("  ", " ");
        } else if (r.iKnd == -1) {
            CloseTo(sStk, sN, sBdX);
        }

        const bool bPic = iDtd == 4 && sN == "img";
        if (bPic) {
            if (!sSpCls.isEmpty())
                sBdX += CRLF + blanks(r.iLvl) + "</span>";
            sBdX += CRLF + blanks(r.iLvl) + "<div class=\"dipc\">";
        }
        // Every non-blank line is written: a one-character paragraph such as "€"
        // or "?" is part of the page.
        if (!TrimB(sT).isEmpty()) {
            if (r.iLvl >= 0)
                nPrev = r.iLvl;
            sBdX += CRLF + blanks(nPrev) + sT;
        }
        if (bPic) {
            sBdX += CRLF + blanks(r.iLvl) + "</div>";
            if (!sSpCls.isEmpty())
                sBdX += CRLF + blanks(r.iLvl) + "<span class=\"" + sSpCls + "\">";
        } else if (sN == "table" && r.iKnd == 1 && !r.sTxt.isEmpty() && !r.sTxt.startsWith('<')) {
            // The width list that the table pass left on the record; a table that
            // pass did not reach keeps its tag text and gets no column group.
            sBdX += CRLF + MakeColG(r.sTxt);
        }
    }
}

// Closes the open elements down to sNm: each one closed on the way is written
// directly, block elements followed by a line break.
void yHtm::CloseTo(QString& sStk, const QString& sNm, QString& sBdX)
{
    static const QString sBlk = ".h1.h3.h5.p.ol.ul.table.tr.td.div.body.html";
    while (!sStk.endsWith(sNm, CI)) {
        const int p = int(sStk.lastIndexOf('.'));
        if (p < 0)
            return;
        const QString n = sStk.mid(p + 1);
        sStk.truncate(p);
        sBdX += "</" + n + ">";
        if (sBlk.contains(n, CI))
            sBdX += CRLF;
        if (sStk.isEmpty())
            return;
    }
    const int p = int(sStk.lastIndexOf('.'));
    if (p >= 0)
        sStk.truncate(p);
}

void yHtm::DelSpnX(QString& sBdX)
{
    QStringList ln = sBdX.split(CRLF);
    auto core = [](const QString& s) { return TrimB(QString(s).remove(QChar(0x2177))); };
    const int n = int(ln.size());
    for (int k = 0; k < n; ++k) {
        if (TrimB(ln[k]).isEmpty()) {
            ln[k].clear();
            continue;
        }
        if (!ln[k].contains("<span") || k + 1 >= n)
            continue;
        if (ln[k + 1].contains("</span")) {
            ln[k].clear();
            ln[k + 1].clear();
            continue;
        }
        if (k + 2 >= n)
            break;
        const QString a = core(ln[k + 1]);
        const QString b = core(ln[k + 2]);
        if (!b.contains("</span"))
            continue;
        if (a.isEmpty()) {
            ln[k].clear();
            ln[k + 1].clear();
            ln[k + 2].clear();
        } else if (a == "<br>") {
            ln[k].clear();
            ln[k + 2].clear();
        }
    }
    sBdX.clear();
    for (const QString& s : ln)
        if (!TrimB(s).isEmpty())
            sBdX += s + CRLF;
}
